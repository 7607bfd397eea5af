// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Thread.h"
#include "platform/qt/QtServices.h"
#include "ui/TForm1.h"
#include "ui/WindowTexts.h"
#include "version/Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Shows an error that escapes an event handler and ends the program, as one that escapes
// start-up does.
class TamrelApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowError(error.what());
        } catch (...) {
            ShowError("Unknown error.");
        }
        exit(1);
        return false;
    }

    static void ShowError(const char* text)
    {
        QMessageBox::critical(nullptr, QStringLiteral("Tamrel"), QString::fromLocal8Bit(text));
    }
};

// The window's command line: tamrel [options] [file].
void DescribeCommandLine(QCommandLineParser& parser)
{
    using namespace ui::texts;
    parser.setApplicationDescription(QString::fromUtf8(kProgramDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QString::fromUtf8(kFileArgument),
                                 QString::fromUtf8(kFileArgumentHelp),
                                 QString::fromUtf8(kFileArgumentSyntax));
}

// Prints the help or the version and ends the program when the command line asks for one, before
// any window exists, so that both work without a display. Qt's own options (-platform, -reverse)
// are not known here yet: read as whole words, they stay apart from -h and -v.
void AnswerTextOnlyRequest(int& argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    DescribeCommandLine(parser);
    parser.parse(arguments);
    const bool version = parser.isSet(QStringLiteral("version"));
    const bool help = parser.isSet(QStringLiteral("help"));
    if (!version && !help && !parser.isSet(QStringLiteral("help-all"))) {
        return;
    }
    const QCoreApplication application(argc, argv);
    if (version) {
        parser.showVersion();
    }
    if (help) {
        parser.showHelp(0);
    }
    parser.process(application);
}

// The file named on the command line, made absolute against the directory the program was
// started in (the window changes it from its settings); empty when none is named. Ends the
// program for an unknown option or more than one file.
QString SourceArgument(const QApplication& application)
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(application);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "%s\n", ui::texts::kTooManyFiles);
        std::exit(2);
    }
    return files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();
}

} // namespace

int main(int argc, char* argv[])
{
    // The icons live in a static library, whose resources load only when named.
    Q_INIT_RESOURCE(icons);
    QCoreApplication::setApplicationName(QStringLiteral("Tamrel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version::kVersion));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    AnswerTextOnlyRequest(argc, argv);
    TamrelApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tamrel.png")));
    const QString source = SourceArgument(application);

    platform::qt::QtServices services;
    platform::InstallServices(&services);
    int result = 1;
    try {
        // The window writes the settings while it is destroyed, and it closes only once no job
        // of its own is running any more.
        TForm1 form(source);
        services.SetOwner(&form);
        form.show();
        result = QApplication::exec();
    } catch (const std::exception& error) {
        TamrelApplication::ShowError(error.what());
    }
    // A job that has made its final posting may still be freeing itself.
    platform::Thread::WaitForAll();
    platform::InstallServices(nullptr);
    return result;
}
