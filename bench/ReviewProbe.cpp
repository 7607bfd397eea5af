// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-review-probe SOURCE RESULT LABELS: opens the real review window on a recording, waits
// for its overview, then reviews it the way a user would (steps through repairs, zooms out,
// scrolls, unticks some) and exits. Prints how long the overview took against the recording's
// length. review_memory.sh runs it under /usr/bin/time for its peak memory.

#include "review/Labels.h"
#include "review/WavAudio.h"
#include "ui/review/DetailView.h"
#include "ui/review/OverviewStrip.h"
#include "ui/review/ReviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "Usage: tamrel-review-probe SOURCE RESULT LABELS\n");
        return 64;
    }
    const auto audio = review::WavAudio::Open(argv[1]);
    if (!audio) {
        std::fprintf(stderr, "tamrel-review-probe: can't read %s\n", argv[1]);
        return 1;
    }
    std::ifstream in(argv[3]);
    std::stringstream labels;
    labels << in.rdbuf();
    const auto parsed =
        review::ParseLabels(labels.str(), audio->SampleRate(), audio->Format().channels);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tamrel-review-probe: %s\n", parsed.error.c_str());
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    QString error;
    auto window = ui::ReviewWindow::Open(std::make_shared<review::ReviewSession>(
                                             review::ReviewedJob{argv[1], argv[2], parsed.repairs}),
                                         QMediaDevices::defaultAudioOutput(),
                                         &error);
    if (!window) {
        std::fprintf(stderr, "tamrel-review-probe: %s\n", qPrintable(error));
        return 1;
    }
    window->resize(1200, 700);
    window->show();
    auto* strip = window->findChild<ui::OverviewStrip*>("OverviewStrip1");
    while (!strip->HasEnvelope()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    const double seconds = clock.elapsed() / 1000.0;
    const double length = static_cast<double>(audio->FrameCount()) / audio->SampleRate();
    std::printf("overview: %.2f s for %.0f s of audio, %.0fx real time\n",
                seconds,
                length,
                length / seconds);

    auto* view = window->findChild<ui::DetailView*>("DetailView1");
    auto* list = window->findChild<QTableView*>("RepairList");
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(window.get(), Qt::Key_N);
        if (i % 10 == 0) {
            QTest::keyClick(list, Qt::Key_K);
        }
        view->repaint();
        QApplication::processEvents();
    }
    // The widest view, scrolled across the whole recording.
    view->SetView(0, 1e9);
    for (int i = 0; i <= 40; ++i) {
        view->SetView(i / 40.0 * audio->FrameCount(), view->FramesPerPixel());
        view->repaint();
        strip->repaint();
        QApplication::processEvents();
    }
    std::printf("reviewed %zu repairs\n", parsed.repairs.size());
    return 0;
}
