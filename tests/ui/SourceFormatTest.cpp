// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHarness.h"
#include "tests/support/WavBuilder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>

using testing_support::Background;
using testing_support::WavBuilder;
using testing_support::WindowHarness;

namespace {

// Checks the line that sums up the source file as soon as its name is entered: its text, its
// colour and the pass widths that follow the file's sample rate. Each table row names a kind of
// source, Make() creates it in the harness's folder, and formatLine() enters the name and compares
// the results. A second test types a name key by key to see what the line says on the way. The
// spaces around the text are part of what the label shows, so they belong in the comparisons.
const QString kNotValid = " Not a valid WAVE file ";

// The background expected when nothing is wrong. It is read from the palette when called, as the
// palette is only meaningful once the application exists.
QColor Normal()
{
    return QApplication::palette().color(QPalette::Button);
}

// Sixteen zero bytes are four frames only for 16-bit stereo. The same bytes serve the other
// formats: eight frames of 16-bit mono, and less than one of the 18-byte six-channel frame. The
// rows expect a summary all the same, so it does not hang on whole frames of data.
std::vector<std::uint8_t> FourFrames()
{
    return std::vector<std::uint8_t>(16, 0);
}

} // namespace

class SourceFormatTest : public QObject
{
    Q_OBJECT

private slots:

    // Runs before each row too, so every row starts from a window at 44100 Hz with the default
    // widths.
    void init() { harness_ = std::make_unique<WindowHarness>(); }

    void cleanup() { harness_.reset(); }

    void formatLine_data();
    void formatLine();
    void partialNamesAreNotValidUntilComplete();

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return harness_->Control<Widget>(name);
    }

    // The name of a file (or other thing) of the kind the row asks for.
    QString Make(const QString& kind);

    std::unique_ptr<WindowHarness> harness_;
};

// Kinds that are no WAVE file return early with a name; the rest build their bytes in wav and
// share one write at the end. An unknown kind aborts the run, so a misspelt row can't pass as some
// other file.
QString SourceFormatTest::Make(const QString& kind)
{
    if (kind == "empty name") {
        return QString();
    }
    if (kind == "missing file") {
        return harness_->FilePath("missing.wav");
    }
    if (kind == "folder") {
        return harness_->FilesDir();
    }
    if (kind == "named pipe") {
        const QString path = harness_->FilePath("pipe.wav");
        // Nothing ever writes to this pipe, so an ordinary open for reading would block. The row
        // thus also shows that the window does not hang on such a name.
        if (::mkfifo(path.toLocal8Bit().constData(), 0600) != 0) {
            qFatal("mkfifo failed");
        }
        return path;
    }
    if (kind == "device") {
        // An endless source: reading it to its end would never finish, so it must be turned down
        // without that.
        return "/dev/zero";
    }
    WavBuilder wav;
    if (kind == "stereo 16-bit 44100") {
        wav.Riff().StereoPcm16(44100).Chunk("data", FourFrames());
    } else if (kind == "stereo 16-bit 22050") {
        wav.Riff().StereoPcm16(22050).Chunk("data", FourFrames());
    } else if (kind == "mono 16-bit 22050") {
        // The arguments are format tag, channels, rate, bytes per frame and bits. The fourth has
        // to be channels times bits / 8, here 1 * 16 / 8 = 2, unless a row wants it wrong.
        wav.Riff().Format(1, 1, 22050, 2, 16).Chunk("data", FourFrames());
    } else if (kind == "mono 24-bit 96000") {
        wav.Riff().Format(1, 1, 96000, 3, 24).Chunk("data", FourFrames());
    } else if (kind == "stereo 24-bit 48000") {
        wav.Riff().Format(1, 2, 48000, 6, 24).Chunk("data", FourFrames());
    } else if (kind == "extensible stereo 16-bit 96000") {
        wav.Riff().Extensible(2, 96000, 16).Chunk("data", FourFrames());
    } else if (kind == "extensible mono 24-bit 22050") {
        wav.Riff().Extensible(1, 22050, 24).Chunk("data", FourFrames());
    } else if (kind == "stereo float 44100") {
        wav.Riff().Format(3, 2, 44100, 8, 32, 2).Chunk("data", FourFrames());
    } else if (kind == "extensible mono float 48000") {
        wav.Riff().Extensible(1, 48000, 32, 0, 3).Chunk("data", FourFrames());
    } else if (kind == "stereo 32-bit") {
        // A consistent format, 2 * 32 / 8 = 8 bytes per frame, but as integers; the float row
        // above has the same sizes under tag 3 and is accepted.
        wav.Riff().Format(1, 2, 44100, 8, 32).Chunk("data", FourFrames());
    } else if (kind == "stereo 8-bit") {
        wav.Riff().Format(1, 2, 44100, 2, 8).Chunk("data", FourFrames());
    } else if (kind == "six-channel 24-bit") {
        wav.Riff().Format(1, 6, 48000, 18, 24).Chunk("data", FourFrames());
    } else if (kind == "floating point, stereo 16-bit") {
        wav.Riff().Format(3, 2, 32000, 4, 16).Chunk("data", FourFrames());
    } else if (kind == "compressed, stereo 16-bit") {
        wav.Riff().Format(2, 2, 32000, 4, 16).Chunk("data", FourFrames());
    } else if (kind == "extensible floating point, stereo 24-bit") {
        wav.Riff().Extensible(2, 48000, 24, 0, 3).Chunk("data", FourFrames());
    } else if (kind == "extensible, fewer valid bits") {
        // The samples sit in 24 bits, of which 20 are declared valid.
        wav.Riff().Extensible(2, 48000, 24, 20).Chunk("data", FourFrames());
    } else if (kind == "block alignment not the frame") {
        // Two 16-bit channels make 4 bytes per frame, but 8 are declared.
        wav.Riff().Format(1, 2, 32000, 8, 16).Chunk("data", FourFrames());
    } else if (kind == "rate 0") {
        wav.Riff().Format(1, 2, 0, 4, 16).Chunk("data", FourFrames());
    } else if (kind == "no RIFF header") {
        // Twelve bytes, as long as a RIFF header, so the chunks start at their usual place; only
        // the names are wrong.
        wav.Raw({'J', 'U', 'N', 'K', 0, 0, 0, 0, 'J', 'U', 'N', 'K'})
            .Format(1, 2, 32000, 4, 16)
            .Chunk("data", FourFrames());
    } else if (kind == "ends inside format bytes") {
        // The chunk header promises 16 bytes, but the file ends after 10.
        wav.Riff().ChunkHeader("fmt ", 16).Raw({1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1});
    } else if (kind == "no format chunk") {
        wav.Riff().Chunk("data", FourFrames());
    } else {
        qFatal("unknown kind %s", qPrintable(kind));
    }
    return harness_->WriteBytes("source.wav", wav.Bytes());
}

void SourceFormatTest::formatLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::addColumn<int>("rate");       // SampleRate afterwards
    QTest::addColumn<QString>("values"); // pass 1 afterwards
    // The widths of pass 1 at 44100 Hz. For an accepted file of another rate the first two are
    // scaled by rate / 44100 and cut to whole numbers, while the third stays. At 96000 Hz, 300
    // gives 653.06 and so 653, and 50 gives 108.8 and so 108.
    const QString defaults = "300,50,80";
    QTest::newRow("empty name") << "empty name"
                                << "" << false << 44100 << defaults;
    QTest::newRow("missing file") << "missing file" << kNotValid << true << 44100 << defaults;
    QTest::newRow("folder") << "folder" << kNotValid << true << 44100 << defaults;
    QTest::newRow("named pipe") << "named pipe" << kNotValid << true << 44100 << defaults;
    QTest::newRow("device") << "device" << kNotValid << true << 44100 << defaults;
    QTest::newRow("stereo 16-bit 44100")
        << "stereo 16-bit 44100"
        << " 44100 Hz, 16 bit, Stereo " << false << 44100 << defaults;
    QTest::newRow("stereo 16-bit 22050: defaults follow")
        << "stereo 16-bit 22050"
        << " 22050 Hz, 16 bit, Stereo " << false << 22050 << "150,25,80";
    QTest::newRow("mono: defaults follow")
        << "mono 16-bit 22050"
        << " 22050 Hz, 16 bit, Mono " << false << 22050 << "150,25,80";
    QTest::newRow("mono 24-bit: defaults follow")
        << "mono 24-bit 96000"
        << " 96000 Hz, 24 bit, Mono " << false << 96000 << "653,108,80";
    // 300 * 48000 / 44100 is 326.5 and 50 gives 54.4, so 326 and 54 after cutting.
    QTest::newRow("stereo 24-bit: defaults follow")
        << "stereo 24-bit 48000"
        << " 48000 Hz, 24 bit, Stereo " << false << 48000 << "326,54,80";
    QTest::newRow("extensible stereo 16-bit")
        << "extensible stereo 16-bit 96000"
        << " 96000 Hz, 16 bit, Stereo " << false << 96000 << "653,108,80";
    QTest::newRow("extensible mono 24-bit")
        << "extensible mono 24-bit 22050"
        << " 22050 Hz, 24 bit, Mono " << false << 22050 << "150,25,80";
    QTest::newRow("stereo float") << "stereo float 44100"
                                  << " 44100 Hz, 32 bit float, Stereo " << false << 44100
                                  << defaults;
    QTest::newRow("extensible mono float: defaults follow")
        << "extensible mono float 48000"
        << " 48000 Hz, 32 bit float, Mono " << false << 48000 << "326,54,80";
    QTest::newRow("32-bit") << "stereo 32-bit"
                            << " 44100 Hz, 32 bit, Stereo " << true << 44100 << defaults;
    QTest::newRow("8-bit") << "stereo 8-bit"
                           << " 44100 Hz, 8 bit, Stereo " << true << 44100 << defaults;
    // A refused format is still described, but in red, and its rate is not taken over: the line
    // says 48000 Hz while the parameters stay at 44100 with the default widths.
    QTest::newRow("six channels, 24-bit")
        << "six-channel 24-bit"
        << " 48000 Hz, 24 bit, 6 Channels " << true << 44100 << defaults;
    // Every format that the job refuses, whatever its channels and bits.
    QTest::newRow("floating point") << "floating point, stereo 16-bit"
                                    << " 32000 Hz, 16 bit, Stereo " << true << 44100 << defaults;
    QTest::newRow("compressed") << "compressed, stereo 16-bit"
                                << " 32000 Hz, 16 bit, Stereo " << true << 44100 << defaults;
    QTest::newRow("extensible floating point")
        << "extensible floating point, stereo 24-bit"
        << " 48000 Hz, 24 bit, Stereo " << true << 44100 << defaults;
    QTest::newRow("extensible, fewer valid bits")
        << "extensible, fewer valid bits"
        << " 48000 Hz, 24 bit, Stereo " << true << 44100 << defaults;
    QTest::newRow("block alignment not the frame")
        << "block alignment not the frame"
        << " 32000 Hz, 16 bit, Stereo " << true << 44100 << defaults;
    QTest::newRow("rate 0") << "rate 0"
                            << " 0 Hz, 16 bit, Stereo " << true << 44100 << defaults;
    // Accepted in spite of the wrong header, so the widths do follow: 217.7 and 36.3 are cut to
    // 217 and 36.
    QTest::newRow("file header not looked at")
        << "no RIFF header"
        << " 32000 Hz, 16 bit, Stereo " << false << 32000 << "217,36,80";
    QTest::newRow("ends inside the format bytes")
        << "ends inside format bytes" << kNotValid << true << 44100 << defaults;
    QTest::newRow("no format chunk") << "no format chunk" << kNotValid << true << 44100 << defaults;
}

void SourceFormatTest::formatLine()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, red);
    QFETCH(int, rate);
    QFETCH(QString, values);
    TForm1& form = harness_->Start();
    // Start() comes first so that the files are made while the window is already up; the window
    // learns of them only through the name set below.
    const QString name = Make(kind);
    auto* edit = Control<QLineEdit>("Edit1");
    // From a name that summarises in the other colour, so the colour must be set each time.
    edit->setText(
        red ? harness_->WriteBytes(
                  "good.wav",
                  WavBuilder().Riff().StereoPcm16(44100).Chunk("data", FourFrames()).Bytes())
            : harness_->FilePath("nothing"));
    edit->setText(name);

    auto* format = Control<QLabel>("Format");
    QCOMPARE(format->text(), text);
    // Pure red marks a source that can't be used; otherwise the label has the ordinary button
    // colour.
    QCOMPARE(Background(format), red ? QColor(255, 0, 0) : Normal());
    QCOMPARE(form.Parameters().SampleRate, rate);
    QCOMPARE(Control<QLineEdit>("Edit3")->text() + "," + Control<QLineEdit>("Edit4")->text() + "," +
                 Control<QLineEdit>("Edit5")->text(),
             values);
    // The summary only informs: the title and the flag stay.
    QCOMPARE(form.windowTitle(), QStringLiteral("Tamrel - Defaults"));
    // The flag stays set even where the widths were recomputed for another rate, as they are still
    // the defaults, only for that rate.
    QCOMPARE(form.Parameters().AtDefaults, true);
    // The line is sized to its text, so all of it shows.
    QVERIFY(format->width() >= format->sizeHint().width());
}

void SourceFormatTest::partialNamesAreNotValidUntilComplete()
{
    harness_->Start();
    const QString name = Make("stereo 16-bit 22050");
    auto* edit = Control<QLineEdit>("Edit1");
    auto* format = Control<QLabel>("Format");
    QStringList shownBeforeComplete;
    // Qt calls slots in the order they were connected. This one is connected after the window has
    // started, so the window's own handling of the change comes first and the label already shows
    // the result for the text typed so far.
    connect(edit, &QLineEdit::textChanged, this, [&](const QString& typed) {
        if (typed != name) {
            shownBeforeComplete.append(format->text());
        }
    });
    QTest::keyClicks(edit, name);
    // Each key must change the text once: a name of 20 characters gives 19 partial ones, and the
    // complete one is left out by the comparison in the slot. A lost or doubled change would show
    // here.
    QCOMPARE(shownBeforeComplete.size(), name.size() - 1);
    shownBeforeComplete.removeDuplicates();
    // With duplicates removed, a single entry means that no partial name showed anything else, not
    // even those that name an existing folder, such as the leading slash.
    QCOMPARE(shownBeforeComplete, QStringList{kNotValid});
    QCOMPARE(format->text(), QStringLiteral(" 22050 Hz, 16 bit, Stereo "));
}

QTEST_MAIN(SourceFormatTest)
#include "SourceFormatTest.moc"
