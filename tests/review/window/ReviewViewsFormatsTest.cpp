// SPDX-License-Identifier: GPL-3.0-or-later
// The review window's overview strip and detail view draw every layout a job processes: 24-bit
// samples exactly as the 16-bit samples they are 256 times, and a mono file as one channel over
// the whole height, with nothing drawn for a right channel it does not have, and listed as
// "Mono", its exported labels naming the channel "mono" as the tool's labels do.

#include "review/Labels.h"
#include "review/Overview.h"
#include "review/ReviewSession.h"
#include "review/WavAudio.h"
#include "tests/support/WavBuilder.h"
#include "ui/review/DetailView.h"
#include "ui/review/OverviewStrip.h"
#include "ui/review/RepairTableModel.h"
#include "ui/review/ReviewWindow.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

constexpr std::size_t kFrames = 20000;
const QColor kLeftColour(20, 80, 200);
const QColor kRightColour(0, 130, 60);
const QColor kSeparator(200, 200, 200);

// A loud sine on the left, a quieter one on the right, with a click in each.
std::string WriteRecording(const QTemporaryDir& dir, const char* name, int channels, int bytes)
{
    std::vector<std::int32_t> samples;
    const std::int32_t scale = bytes == 3 ? 256 : 1;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i);
        samples.push_back(scale *
                          static_cast<std::int32_t>(std::lround(29000.0 * std::sin(t * 0.01))));
        if (channels == 2) {
            samples.push_back(scale *
                              static_cast<std::int32_t>(std::lround(9000.0 * std::sin(t * 0.013))));
        }
    }
    samples[static_cast<std::size_t>(channels) * 5000] = scale * -30000;
    const auto c = static_cast<std::uint16_t>(channels);
    const std::string path = dir.filePath(name).toStdString();
    testing_support::WavBuilder()
        .Riff()
        .Format(1,
                c,
                44100,
                static_cast<std::uint16_t>(c * bytes),
                static_cast<std::uint16_t>(8 * bytes))
        .SampleData(samples, static_cast<unsigned>(bytes))
        .WriteTo(path);
    return path;
}

QImage DetailOf(const std::string& path, double framesPerPixel)
{
    ui::DetailView view;
    view.resize(600, 200);
    view.SetRecording(review::WavAudio::Open(path), review::WavAudio::Open(path), nullptr);
    view.SetView(4800.0, framesPerPixel);
    return view.grab().toImage();
}

QImage OverviewOf(const std::string& path, int channels)
{
    ui::OverviewStrip strip;
    strip.resize(600, 80);
    strip.SetRecording(kFrames, channels, nullptr);
    strip.SetEnvelope(*review::ComputeOverview(path, review::kOverviewColumns));
    strip.SetVisibleRange(0.0, 0.0);
    return strip.grab().toImage();
}

bool HasColourInRows(const QImage& image, const QColor& colour, int fromRow, int toRow)
{
    for (int y = fromRow; y < toRow; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class ReviewViewsFormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void TwentyFourBitDrawsAsItsSixteenBits_data();
    void TwentyFourBitDrawsAsItsSixteenBits();
    void MonoIsOneChannelOverTheWholeHeight_data();
    void MonoIsOneChannelOverTheWholeHeight();
    void MonoRepairsAreListedAsMono();
    void MonoLabelsAreExportedAsMono();

private:
    QTemporaryDir dir_;
};

void ReviewViewsFormatsTest::TwentyFourBitDrawsAsItsSixteenBits_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("framesPerPixel");
    QTest::newRow("stereo, columns") << 2 << 8.0;
    QTest::newRow("stereo, samples joined by lines") << 2 << 0.5;
    QTest::newRow("mono, columns") << 1 << 8.0;
    QTest::newRow("mono, samples joined by lines") << 1 << 0.5;
}

void ReviewViewsFormatsTest::TwentyFourBitDrawsAsItsSixteenBits()
{
    QFETCH(int, channels);
    QFETCH(double, framesPerPixel);
    const std::string sixteen = WriteRecording(dir_, "sixteen.wav", channels, 2);
    const std::string twentyFour = WriteRecording(dir_, "twentyfour.wav", channels, 3);
    const QImage expected = DetailOf(sixteen, framesPerPixel);
    QVERIFY(HasColourInRows(expected, kLeftColour, 0, expected.height()));
    QCOMPARE(DetailOf(twentyFour, framesPerPixel), expected);
    QCOMPARE(OverviewOf(twentyFour, channels), OverviewOf(sixteen, channels));
}

void ReviewViewsFormatsTest::MonoIsOneChannelOverTheWholeHeight_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("16-bit") << 2;
    QTest::newRow("24-bit") << 3;
}

void ReviewViewsFormatsTest::MonoIsOneChannelOverTheWholeHeight()
{
    QFETCH(int, bytes);
    const std::string mono = WriteRecording(dir_, "mono.wav", 1, bytes);
    const std::string stereo = WriteRecording(dir_, "stereo.wav", 2, bytes);

    // The left channel's loud swings reach the bottom tenth of the view only when its lane is
    // the whole height; a stereo view draws the right channel there, and a line between lanes.
    const QImage detail = DetailOf(mono, 8.0);
    const int h = detail.height();
    QVERIFY(HasColourInRows(detail, kLeftColour, h - h / 10, h));
    QVERIFY(HasColourInRows(detail, kLeftColour, 0, h / 10));
    QVERIFY(!HasColourInRows(detail, kRightColour, 0, h));
    QVERIFY(!HasColourInRows(detail, kSeparator, h / 2, h / 2 + 1));
    const QImage stereoDetail = DetailOf(stereo, 8.0);
    QVERIFY(!HasColourInRows(stereoDetail, kLeftColour, h - h / 10, h));
    QVERIFY(HasColourInRows(stereoDetail, kRightColour, h / 2, h));

    const QImage overview = OverviewOf(mono, 1);
    const int lanes = overview.height() - 6; // the ticks' rows below
    QVERIFY(HasColourInRows(overview, kLeftColour, lanes - lanes / 10, lanes));
    QVERIFY(!HasColourInRows(overview, kRightColour, 0, overview.height()));
    QVERIFY(HasColourInRows(OverviewOf(stereo, 2), kRightColour, lanes / 2, lanes));
}

// A mono file's one channel is not called left.
void ReviewViewsFormatsTest::MonoRepairsAreListedAsMono()
{
    const std::string mono = WriteRecording(dir_, "mono.wav", 1, 2);
    review::ReviewSession session({mono, mono, {{5001, 5003, 1, 1}}});
    const ui::RepairTableModel model(session, 44100, 1, 20000);
    QCOMPARE(model.index(0, ui::RepairTableModel::ChannelColumn).data().toString(),
             QString("Mono"));
}

void ReviewViewsFormatsTest::MonoLabelsAreExportedAsMono()
{
    const std::string mono = WriteRecording(dir_, "mono.wav", 1, 2);
    const std::vector<review::Repair> repairs{{5001, 5003, 1, 1}, {9001, 9004, 1, 2}};
    QString error;
    const auto window = ui::ReviewWindow::Open(
        std::make_shared<review::ReviewSession>(review::ReviewedJob{mono, mono, repairs}),
        QAudioDevice(),
        &error);
    QVERIFY2(window, qPrintable(error));
    const QString path = dir_.filePath("mono.txt");
    QVERIFY(window->ExportLabels(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(),
             std::string("0.113379\t0.113447\tpass 1 mono\n0.204082\t0.204172\tpass 2 mono\n"));
}

QTEST_MAIN(ReviewViewsFormatsTest)
#include "ReviewViewsFormatsTest.moc"
