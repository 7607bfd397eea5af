// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QMimeData;
class QWidget;

namespace ui {

// The main window's Open and Save dialogs for WAV files, which can also show all files. Each
// opens in its detail view, wide enough for every column, starts with the name last chosen in it
// during this run and gives the chosen name in native form, or empty when cancelled. The
// Save dialog adds ".wav" to a name typed without extension and does not ask before naming an
// existing file: replacing the target is the job's business. GUI thread.
class WavFileDialogs
{
public:
    QString ChooseSource(QWidget* owner);
    QString ChooseTarget(QWidget* owner);

    // The local file dropped with data, or empty.
    static QString DroppedFile(const QMimeData* data);

    // A source named another way (dropped on the window); the Open dialog then starts with it.
    QString SourceChosen(const QString& name);

private:
    QString lastSource_;
    QString lastTarget_;
};

} // namespace ui
