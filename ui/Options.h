// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPalette>

#include <memory>

class Ui_TForm5;

// The Options dialog: where jobs put their temporary files, the system's temporary directory or
// one of the user's, and whether they keep the source's other chunks. It starts from the current
// settings and writes them itself when the user confirms with OK; Cancel and the close command
// change nothing. Only the selected choice is a
// tab stop, so Tab from "Use System Temp Directory" leads straight into the directory box, and
// entering the box selects "User Specified". Its warnings go through the installed message-box
// service. GUI thread only.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm5(QWidget* owner);
    ~TForm5() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void WindowsTempClick();
    void UserTempClick();
    void TempDirEnter();
    void Button1Click(); // Cancel
    void Button2Click(); // OK

private:
    void Stabilize();
    // Stores the chunk choice and closes with OK, once the directory is stored.
    void Accept();

    std::unique_ptr<Ui_TForm5> ui_; // the controls, named as on the form
    QPalette normalText_;
    QPalette greyText_;
};
