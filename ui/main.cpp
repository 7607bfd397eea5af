// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Thread.h"
#include "platform/qt/QtServices.h"
#include "ui/TForm1.h"
#include "ui/WindowTexts.h"
#include "version/Version.h"

#include <QApplication>
#include <QCommandLineParser>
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

// The file named on the command line, made absolute against the directory the program was
// started in (the window changes it from its settings); empty when none is named. Ends the
// program for --help, --version, an unknown option or more than one file.
QString SourceArgument(const QApplication& application)
{
    using namespace ui::texts;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kProgramDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QString::fromUtf8(kFileArgument),
                                 QString::fromUtf8(kFileArgumentHelp),
                                 QString::fromUtf8(kFileArgumentSyntax));
    parser.process(application);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "%s\n", kTooManyFiles);
        std::exit(2);
    }
    return files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();
}

} // namespace

int main(int argc, char* argv[])
{
    // The icons live in a static library, whose resources load only when named.
    Q_INIT_RESOURCE(icons);
    TamrelApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamrel"));
    QApplication::setApplicationVersion(QString::fromLatin1(version::kVersion));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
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
