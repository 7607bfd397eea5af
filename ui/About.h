// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class Ui_TForm2;

// The About dialog: the program's icon, name and version. Fixed size; closes through OK (or
// Enter) and the window's close command. Esc does not close it: it has no cancel button.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner);
    ~TForm2() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void OK_AboutClick();

private:
    std::unique_ptr<Ui_TForm2> ui_; // the controls, named as on the form
};
