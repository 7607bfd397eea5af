// SPDX-License-Identifier: GPL-3.0-or-later
#include "About.h"

#include "ui_About.h"

#include "ui/WindowTexts.h"
#include "version/Version.h"

#include <QKeyEvent>

// The icon's resource lives in a static library, and its initialiser must be named outside any
// namespace.
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

TForm2::TForm2(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui_TForm2>())
{
    InitIconResources();
    ui_->setupUi(this);
    setFixedSize(351, 208);
    ui_->Version->setText(QString::fromLatin1(version::kVersionText));
    const QString home = QString::fromLatin1(version::kHomePage);
    ui_->Licence->setText(QString::fromUtf8(ui::texts::kAboutLicence)
                              .arg(QLatin1String(version::kLicence), home.toHtmlEscaped()));
    ui_->OK_About->setFocus();
    connect(ui_->OK_About, &QPushButton::clicked, this, &TForm2::OK_AboutClick);
}

TForm2::~TForm2() = default;

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // QDialog would take Esc as Cancel; this dialog has none, so Esc does nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::OK_AboutClick()
{
    accept();
}
