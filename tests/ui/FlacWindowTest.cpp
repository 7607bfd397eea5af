// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a FLAC source: its format line, the defaults of its rate, and a job through
// the decoding and encoding stages to a FLAC target that holds what a WAV target of the same
// job holds.
#include "WindowHarness.h"
#include "flac/FlacReader.h"
#include "flac/FlacWriter.h"
#include "platform/FileServices.h"
#include "tests/support/WavBuilder.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using testing_support::WindowHarness;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 100000;

// The interleaved samples of a FLAC file, read to its end; empty when any read fails.
std::vector<std::int32_t> DecodeFlac(const QString& path)
{
    auto& files = platform::Files();
    auto stream = files.OpenRead(path.toStdString());
    if (!stream) {
        return {};
    }
    auto opened = flac::Reader::Open(*stream, files.FileSize(path.toStdString()).value_or(0));
    if (!opened.reader) {
        return {};
    }
    std::vector<std::int32_t> samples;
    std::vector<std::int32_t> block(4096 * opened.reader->Format().channels);
    for (;;) {
        const flac::ReadResult r = opened.reader->Read(block);
        if (r.fault) {
            return {};
        }
        if (r.frames == 0) {
            return samples;
        }
        samples.insert(samples.end(), block.begin(), block.begin() + r.frames * 2);
    }
}

// A stereo 16-bit FLAC file of the samples.
void EncodeFlac(const QString& path, const std::vector<std::int32_t>& samples)
{
    auto stream = platform::Files().OpenWrite(path.toStdString());
    auto started = flac::Writer::Open(*stream, {2, 16, kRate, samples.size() / 2}, {});
    QVERIFY(started.writer);
    QVERIFY(started.writer->Write(samples));
    QVERIFY(started.writer->Finish());
    QVERIFY(stream->Close());
}

} // namespace

class FlacWindowTest : public QObject
{
    Q_OBJECT

private slots:

    void init() { harness_ = std::make_unique<WindowHarness>(); }

    void cleanup() { harness_.reset(); }

    void flacSourceShowsItsFormatAndRuns();

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    // Runs the job from source to target with the window and waits for its end.
    void Run(const QString& source, const QString& target)
    {
        Control<QLineEdit>("Edit1")->setText(source);
        Control<QLineEdit>("Edit2")->setText(target);
        QTest::mouseClick(Control<QPushButton>("BitBtn3"), Qt::LeftButton);
        QTRY_COMPARE(Control<QLabel>("PanelProgress")->text(), QStringLiteral("Complete"));
    }

    std::unique_ptr<WindowHarness> harness_;
};

void FlacWindowTest::flacSourceShowsItsFormatAndRuns()
{
    harness_->Start();
    QTest::mouseClick(Control<QRadioButton>("RadioButton1"), Qt::LeftButton);
    const QString wav = harness_->WriteWav("song.wav", kRate, kFrames, 10000);
    const auto samples =
        testing_support::SamplesOf(testing_support::ReadFile(wav.toStdString()), 44, 2);
    const QString source = harness_->FilePath("song.flac");
    EncodeFlac(source, samples);

    Control<QLineEdit>("Edit1")->setText(source);
    QCOMPARE(Control<QLabel>("Format")->text(), QStringLiteral(" 48000 Hz, 16 bit, Stereo, FLAC "));
    // The defaults follow the FLAC file's rate as they follow a WAV file's.
    QCOMPARE(Control<QLineEdit>("Edit3")->text(), QStringLiteral("326"));

    const QString wavTarget = harness_->FilePath("clean.wav");
    Run(wav, wavTarget);
    const QString wavLeft = Control<QLineEdit>("Edit6")->text();
    const QString flacTarget = harness_->FilePath("clean.flac");
    Run(source, flacTarget);
    QCOMPARE(Control<QLineEdit>("Edit6")->text(), wavLeft);
    QVERIFY(wavLeft.toInt() > 0);
    auto* bar = Control<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->value(), bar->maximum());
    const auto cleaned =
        testing_support::SamplesOf(testing_support::ReadFile(wavTarget.toStdString()), 44, 2);
    QCOMPARE(DecodeFlac(flacTarget), cleaned);
    QVERIFY(cleaned != samples);

    // A damaged FLAC source shows as not valid, in red.
    auto bytes = testing_support::ReadFile(source.toStdString());
    bytes.resize(30);
    Control<QLineEdit>("Edit1")->setText(harness_->WriteBytes("cut.flac", bytes));
    QCOMPARE(Control<QLabel>("Format")->text(), QStringLiteral(" Not a valid FLAC file "));
}

QTEST_MAIN(FlacWindowTest)
#include "FlacWindowTest.moc"
