// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHarness.h"

#include "platform/TempDirectory.h"
#include "platform/Thread.h"
#include "platform/qt/QtServices.h"
#include "tests/support/WavBuilder.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

namespace testing_support {

namespace {

// Installed once, like the application's; it must outlive every job of the test program.
void InstallQtServices()
{
    static platform::qt::QtServices services;
    platform::InstallServices(&services);
}

// Qt keeps its own settings (QtProject.conf, the file dialogs' history) under the settings folder
// it saw first, for the whole program. A folder that lives as long as the program keeps them out
// of the harnesses' own, which would be made again after their removal and left behind.
void KeepQtSettingsForTheProgram()
{
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

} // namespace

WindowHarness::WindowHarness()
    : savedConfigHome_(qgetenv("XDG_CONFIG_HOME"))
    , hadConfigHome_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    , savedCurrentDir_(QDir::currentPath())
{
    InstallQtServices();
    KeepQtSettingsForTheProgram();
    // Each test closes its window many times; that must not end the test program's event loops.
    QApplication::setQuitOnLastWindowClosed(false);
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    platform::SetTempDirectory("");
}

WindowHarness::~WindowHarness()
{
    Exit();
    platform::SetTempDirectory("");
    QDir::setCurrent(savedCurrentDir_);
    if (hadConfigHome_) {
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

TForm1& WindowHarness::Start(const QString& source)
{
    Exit();
    form_ = std::make_unique<TForm1>(source);
    form_->show();
    form_->activateWindow();
    if (!QTest::qWaitForWindowActive(form_.get())) {
        qWarning("the main window did not become active");
    }
    return *form_;
}

void WindowHarness::Exit()
{
    form_.reset();
    platform::Thread::WaitForAll();
    // Boxes left over from a failed test must not answer for the next one.
    while (QMessageBox* box = VisibleMessageBox()) {
        box->close();
        delete box;
    }
}

TForm1& WindowHarness::Restart()
{
    Exit();
    return Start();
}

std::string WindowHarness::SettingsPath() const
{
    return QDir(config_.path()).filePath(QStringLiteral("Quorvane/Tamrel.ini")).toStdString();
}

QString WindowHarness::WriteWav(const QString& name,
                                std::uint32_t rate,
                                std::size_t frames,
                                std::size_t clickEvery)
{
    std::vector<std::size_t> clicks;
    if (clickEvery > 0) {
        for (std::size_t frame = clickEvery; frame + clickEvery / 2 < frames; frame += clickEvery) {
            clicks.push_back(frame);
        }
    }
    return WriteBytes(name, CanonicalWav(MusicWithClicks(frames, clicks, clicks), rate));
}

QString WindowHarness::WriteBytes(const QString& name, const std::vector<std::uint8_t>& bytes)
{
    const QString path = FilePath(name);
    WriteFile(path.toStdString(), bytes);
    return path;
}

QMessageBox* WindowHarness::VisibleMessageBox()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

QColor Background(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window);
}

} // namespace testing_support
