// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "ui_Options.h"

#include "platform/FileServices.h"
#include "platform/KeepChunks.h"
#include "platform/Services.h"
#include "platform/TempDirectory.h"
#include "ui/WindowTexts.h"

#include <QEvent>
#include <QFile>

namespace {

QString FromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

void Warn(const std::string& text, const std::string& detail = std::string())
{
    platform::CurrentServices().ShowMessage(text, detail, platform::MessageIcon::Warning);
}

} // namespace

TForm5::TForm5(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui_TForm5>())
{
    ui_->setupUi(this);
    normalText_ = ui_->TempDir->palette();
    greyText_ = normalText_;
    const QColor grey = normalText_.color(QPalette::Disabled, QPalette::Text);
    greyText_.setColor(QPalette::Active, QPalette::Text, grey);
    greyText_.setColor(QPalette::Inactive, QPalette::Text, grey);

    connect(ui_->WindowsTemp, &QRadioButton::clicked, this, &TForm5::WindowsTempClick);
    connect(ui_->UserTemp, &QRadioButton::clicked, this, &TForm5::UserTempClick);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    ui_->TempDir->installEventFilter(this);

    const std::string current = platform::TempDirectory();
    if (!current.empty()) {
        ui_->UserTemp->setChecked(true);
        ui_->TempDir->setText(FromPath(current));
        UserTempClick();
        ui_->TempDir->setEnabled(true);
    } else {
        ui_->WindowsTemp->setChecked(true);
        WindowsTempClick();
        ui_->TempDir->clear();
    }
    ui_->KeepChunks->setChecked(platform::KeepChunks());
    // The focus starts on the selected choice, the only one that is a tab stop.
    (ui_->WindowsTemp->isChecked() ? ui_->WindowsTemp : ui_->UserTemp)->setFocus();
}

bool TForm5::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->TempDir && event->type() == QEvent::FocusIn) {
        TempDirEnter();
    }
    return QDialog::eventFilter(watched, event);
}

TForm5::~TForm5() = default;

void TForm5::WindowsTempClick()
{
    // Greyed, not disabled: the box keeps its text and can still be clicked into.
    ui_->TempDir->setPalette(greyText_);
    Stabilize();
}

void TForm5::UserTempClick()
{
    ui_->TempDir->setPalette(normalText_);
    ui_->UserTemp->setChecked(true);
    Stabilize();
}

void TForm5::TempDirEnter()
{
    UserTempClick();
}

void TForm5::Button1Click()
{
    reject();
}

void TForm5::Button2Click()
{
    const QString text = ui_->TempDir->text();
    if (!ui_->UserTemp->isChecked() || text.isEmpty()) {
        platform::SetTempDirectory(std::string());
        Accept();
        return;
    }
    // Counted in characters as the user sees them, not in UTF-16 units or bytes.
    if (!platform::FitsTempDirectory(text.toStdString())) {
        Warn(ui::texts::kTempDirTooLong);
        return;
    }
    const std::string directory = ToPath(text);
    if (!platform::Files().DirectoryExists(directory)) {
        // The path under the text, as the user typed it, so a slip in it shows.
        Warn(ui::texts::kNoDirectory, text.toStdString());
        return;
    }
    platform::SetTempDirectory(directory);
    Accept();
}

void TForm5::Accept()
{
    platform::SetKeepChunks(ui_->KeepChunks->isChecked());
    accept();
}

void TForm5::Stabilize()
{
    // Tab reaches only the selected choice, in both directions (Qt's own rule for a group of
    // radio buttons holds only for leaving it); the arrow keys and the accelerators still reach
    // the other one.
    for (QRadioButton* choice : {ui_->WindowsTemp, ui_->UserTemp}) {
        choice->setFocusPolicy(choice->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
