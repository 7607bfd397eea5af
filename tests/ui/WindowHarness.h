// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"
#include "ui/TForm1.h"

#include <QByteArray>
#include <QColor>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>

class QMessageBox;

namespace testing_support {

// One run of the program after another, each in a clean world: its own settings folder
// (XDG_CONFIG_HOME), its own folder for temporary files and for the test's WAV files, and the
// current directory put back afterwards (the window changes it from the settings). The Qt
// services are installed once for the test program, as the application does.
class WindowHarness
{
public:
    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    // Starts the program: constructs the main window (which reads the settings), shows it and
    // makes it the active window; source, unless empty, as if named on the command line.
    TForm1& Start(const QString& source = QString());
    // Ends the program: destroys the window (which writes the settings) and waits for every job
    // thread to be gone.
    void Exit();
    TForm1& Restart();

    TForm1& Form() { return *form_; }

    bool Running() const { return form_ != nullptr; }

    // The window's control of that name; aborts the test program when there is none.
    template <class Widget> Widget* Control(const char* name)
    {
        auto* widget = form_->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }

    // The folder for the test's own files, and the one jobs put temporary files in.
    QString FilesDir() const { return files_.path(); }

    QString TempDir() const { return temp_.path(); }

    QString FilePath(const QString& name) const { return files_.filePath(name); }

    // Where the settings file lives for this harness.
    std::string SettingsPath() const;

    // A stereo 16-bit file of silence with a click in each channel every `clickEvery` frames.
    QString WriteWav(const QString& name,
                     std::uint32_t rate,
                     std::size_t frames,
                     std::size_t clickEvery = 0);
    QString WriteBytes(const QString& name, const std::vector<std::uint8_t>& bytes);

    // The message box of a job (or of the window) that is up now, if any.
    static QMessageBox* VisibleMessageBox();

private:
    QTemporaryDir config_;
    QTemporaryDir files_;
    QTemporaryDir temp_;
    QByteArray savedConfigHome_;
    bool hadConfigHome_ = false;
    QString savedCurrentDir_;
    std::unique_ptr<TForm1> form_;
};

// The colour a widget is filled with.
QColor Background(const QWidget* widget);

} // namespace testing_support

Q_DECLARE_METATYPE(engine::PassParameters)
