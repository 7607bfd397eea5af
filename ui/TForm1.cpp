#include "TForm1.h"

#include "engine/FilterThread.h"
#include "platform/Help.h"
#include "platform/SettingsStore.h"
#include "platform/TempDirectory.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/QtServices.h"
#include "ui/About.h"
#include "ui/Options.h"
#include "ui/PresetValue.h"
#include "ui/SourceFormatSummary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <system_error>

namespace {

// The window's own texts.
namespace texts {
constexpr const char* kTitlePrefix = "Tamrel - ";
constexpr const char* kDefaults = "Defaults";
constexpr const char* kModified = "(modified)";
constexpr const char* kLastExit = "Last exit";
constexpr const char* kSaveAs = "S&ave As";
constexpr const char* kSave = "S&ave";
constexpr const char* kModifyPreset = "Are you sure you want to modify this existing Preset?";
constexpr const char* kFileFilter = "Audio files (*.wav)";
constexpr const char* kDefaultExtension = "wav";
constexpr const char* kVersion = "Version 1.03a";
} // namespace texts

// Settings sections and value names.
namespace settings {
constexpr const char* kPath = "Path";
constexpr const char* kPresets = "Presets";
constexpr const char* kCurrentDisk = "Current Disk";
constexpr const char* kCurrentPath = "Current Path";
constexpr const char* kTempDir = "Temp Dir";
constexpr const char* kVersion = "Version";
constexpr const char* kHelpHints = "Help Hints";
constexpr const char* kLastPreset = "Last preset";
// There are no drive numbers here; this is the stored value that names no drive.
constexpr int kNoDrive = 99;
} // namespace settings

constexpr int kMaxTitleLength = 99;
constexpr int kMaxTempDirectoryLength = 255;
constexpr int kTitlePrefixLength = 9; // "Tamrel - "

// Reads a decimal integer the way the C library's atoi does: blanks and a sign first, then
// digits up to the first other character; no digits read as 0.
int LeadingInteger(const QString& text)
{
    const std::string bytes = text.toStdString();
    std::size_t pos = 0;
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < bytes.size() && (bytes[pos] == '+' || bytes[pos] == '-')) {
        negative = bytes[pos] == '-';
        ++pos;
    }
    long long value = 0;
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos]))) {
        value = std::min<long long>(value * 10 + (bytes[pos] - '0'), INT_MAX);
        ++pos;
    }
    return static_cast<int>(negative ? -value : value);
}

// A record's width as a scroll bar position; the bar clamps it further to its own range.
int AsPosition(std::int32_t value)
{
    return static_cast<int>(value);
}

void SetBackground(QWidget* widget, const QColor& colour, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

QColor ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , statusDisplay_(*this)
    , jobTracker_(*this, statusDisplay_)
{
    setupUi(this);
    SetUpControls();
    ConnectHandlers();

    // Fixed before the stored directory is restored, so that help is looked for where the
    // program was started.
    helpFile_ = QString::fromStdString(platform::HelpFileNameForCurrentDirectory());

    state_.CurrentPass = 1;
    state_.LoadingParameters = 0;
    state_.AtDefaults = 0;
    state_.SampleRate = 44100;
    ReadSettings();
    LoadDefaults();
    LoadPreset(QString::fromLatin1(texts::kLastExit));
    RefreshPresetList();
    FormCreate();
}

TForm1::~TForm1()
{
    WaitForJobEnd();
    WriteSettings();
    SavePreset(QString::fromLatin1(texts::kLastExit));
    if (help_ != nullptr) {
        help_->Quit();
    }
}

void TForm1::SetUpControls()
{
    // The client area is fixed at 516 x 432; the window takes the menu bar on top of it and
    // cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    N1 = Help1->insertSeparator(About1);
    N1->setObjectName(QStringLiteral("N1"));

    const QColor infoBackground = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor infoText = QApplication::palette().color(QPalette::ToolTipText);
    SetBackground(PanelCurrentPass, infoBackground, infoText);
    SetBackground(PanelProgress, infoBackground, infoText);
    SetBackground(Format, ButtonFace(), QApplication::palette().color(QPalette::WindowText));

    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // A file dropped anywhere on the window names the source, also over a name box, which would
    // otherwise take the drop as text.
    setAcceptDrops(true);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8}) {
        edit->setAcceptDrops(false);
    }
    LbPresets->setAcceptDrops(false);

    // Enter presses Go and Esc presses Abort from any control, each only while enabled.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
            if (BitBtn3->isEnabled()) {
                BitBtn3->click();
            }
        });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (BitBtn2->isEnabled()) {
            BitBtn2->click();
        }
    });

    // Tool tips are switched for the whole window at the application, where each one starts.
    qApp->installEventFilter(this);
    PanelCurrentPass->installEventFilter(this);
    PanelProgress->installEventFilter(this);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2, ScrollBar3}) {
        bar->installEventFilter(this);
    }

    Edit1->setFocus();
}

void TForm1::ConnectHandlers()
{
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    // valueChanged comes only when the position really moves, after clamping to the range.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBar1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TForm1::ScrollBar2Change);
    connect(ScrollBar3, &QScrollBar::valueChanged, this, &TForm1::ScrollBar3Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TForm1::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &TForm1::Edit4Change);
    connect(Edit5, &QLineEdit::textChanged, this, &TForm1::Edit5Change);

    // A pass-count button's handler runs when it becomes selected, by the user or the program.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            RadioButton1Click();
        }
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            RadioButton2Click();
        }
    });
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            RadioButton3Click();
        }
    });
    connect(BtnNextPass, &QPushButton::clicked, this, &TForm1::BtnNextPassClick);
    connect(BtnDefaults, &QPushButton::clicked, this, &TForm1::BtnDefaultsClick);

    connect(Edit8, &QLineEdit::textChanged, this, &TForm1::Edit8Change);
    connect(BtnAdd, &QPushButton::clicked, this, &TForm1::BtnAddClick);
    connect(LbPresets, &QListWidget::itemSelectionChanged, this, &TForm1::LbPresetsClick);
    connect(LbPresets, &QListWidget::itemClicked, this, &TForm1::LbPresetsClick);
    connect(LbPresets, &QListWidget::itemDoubleClicked, this, &TForm1::LbPresetsDblClick);
    connect(BtnLoad, &QPushButton::clicked, this, &TForm1::BtnLoadClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TForm1::BtnDeleteClick);

    connect(HelpHints1, &QAction::triggered, this, &TForm1::HelpHints1Click);
    connect(SetTempDir, &QAction::triggered, this, &TForm1::SetTempDirClick);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(ReviewRepairs1, &QAction::triggered, this, &TForm1::ReviewRepairs1Click);
    connect(Contents1, &QAction::triggered, this, &TForm1::Contents1Click);
    connect(SearchforHelpOn1, &QAction::triggered, this, &TForm1::SearchforHelpOn1Click);
    connect(HowtoUseHelp1, &QAction::triggered, this, &TForm1::HowtoUseHelp1Click);
}

// Settings

void TForm1::ReadSettings()
{
    const platform::SettingsStore store;
    // Read for its place in the file only: there are no drive letters to make current here.
    store.ReadInteger(settings::kPath, settings::kCurrentDisk, settings::kNoDrive);

    std::error_code ignored; // a directory that has gone stays unentered, without a message
    std::filesystem::current_path(store.ReadString(settings::kPath, settings::kCurrentPath, "."),
                                  ignored);

    // A longer text is none the program wrote; cut short it would name another directory, so
    // the system's temporary directory is used instead.
    const std::string tempDir = store.ReadString(settings::kPath, settings::kTempDir, "");
    platform::SetTempDirectory(
        QString::fromStdString(tempDir).size() <= kMaxTempDirectoryLength ? tempDir : "");

    ShowHints(store.ReadInteger(settings::kPath, settings::kHelpHints, 1) != 0);
}

void TForm1::WriteSettings()
{
    platform::SettingsStore store;
    store.WriteInteger(settings::kPath, settings::kCurrentDisk, settings::kNoDrive);
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    store.WriteString(settings::kPath, settings::kCurrentPath, error ? "." : current.string());
    store.WriteString(settings::kPath, settings::kTempDir, platform::TempDirectory());
    store.WriteString(settings::kPath, settings::kVersion, texts::kVersion);
    store.WriteInteger(settings::kPath, settings::kHelpHints, hintsShown_ ? 1 : 0);
}

// Title, names and the Go rule

void TForm1::SetTitle(const QString& title)
{
    title_ = title.left(kMaxTitleLength);
    // Qt reads "[*]" in a title as the modified mark's place; doubled it shows as typed.
    QString shown = title_;
    setWindowTitle(shown.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

void TForm1::SetEditText(QLineEdit* edit, const QString& text)
{
    // A text set to its own value fires no change handler.
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void TForm1::UpdateGoButton()
{
    BitBtn3->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty());
}

void TForm1::Edit1Change()
{
    UpdateGoButton();
    ShowSourceFormat(Edit1->text());
}

void TForm1::Edit2Change()
{
    UpdateGoButton();
}

void TForm1::Button1Click()
{
    QFileDialog dialog(this, tr("Open"), QString(), QString::fromLatin1(texts::kFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!lastOpenName_.isEmpty()) {
        dialog.selectFile(lastOpenName_);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    lastOpenName_ = dialog.selectedFiles().first();
    SetEditText(Edit1, QDir::toNativeSeparators(lastOpenName_));
}

void TForm1::Button2Click()
{
    QFileDialog dialog(this, tr("Save As"), QString(), QString::fromLatin1(texts::kFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(texts::kDefaultExtension));
    // Replacing an existing target is the job's business: it asks when the target is the source.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!lastSaveName_.isEmpty()) {
        dialog.selectFile(lastSaveName_);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    lastSaveName_ = dialog.selectedFiles().first();
    SetEditText(Edit2, QDir::toNativeSeparators(lastSaveName_));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return;
    }
    // As if chosen in the Open dialog, which then starts with it.
    lastOpenName_ = urls.first().toLocalFile();
    SetEditText(Edit1, QDir::toNativeSeparators(lastOpenName_));
    event->acceptProposedAction();
}

// The job

void TForm1::BitBtn3Click()
{
    // The status display's remembered values are shared by all jobs, so a second job must never
    // start, even where a name change has enabled Go again meanwhile.
    if (job_ != nullptr) {
        return;
    }
    BitBtn3->setEnabled(false);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(true);
    SetStageColour(engine::PanelColour::Running);
    repaint();

    job_ = new engine::TFilterThread(state_.PassCount,
                                     ScrollBar3->maximum(),
                                     state_.Passes.data(),
                                     Utf8(Edit1->text()),
                                     Utf8(Edit2->text()),
                                     jobTracker_,
                                     review_.JobStarting(Utf8(Edit1->text()), Utf8(Edit2->text())));
    // The job cannot end before this returns: its final posting needs this thread.
    job_->SetPriority(platform::ThreadPriority::Normal);
}

void TForm1::BitBtn2Click()
{
    if (job_ != nullptr) {
        job_->Terminate();
    }
    BitBtn2->setEnabled(false);
}

void TForm1::BitBtn1Click()
{
    close();
}

void TForm1::JobTracker::ShowJobStatus(engine::TFilterThread& job)
{
    display_.ShowJobStatus(job);
    if (engine::IsFinal(job.Status)) {
        form_.review_.JobEnded(job.Status == engine::JobStatus::Complete);
        form_.JobEnded();
    }
}

void TForm1::JobEnded()
{
    // The job frees itself once this posting returns; it must not be reached again.
    job_ = nullptr;
    ReviewRepairs1->setEnabled(review_.Available());
    PanelProgress->setToolTip(review_.PanelHint());
    if (closeWhenJobEnds_) {
        closeWhenJobEnds_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (job_ == nullptr) {
        event->accept();
        return;
    }
    // The job's postings reach into this window, so it stays until the job has ended: abort,
    // dismiss a question the job may be waiting on, and close at the final posting, which the
    // window still shows.
    closeWhenJobEnds_ = true;
    BitBtn2Click();
    platform::qt::CloseWorkerMessages();
    event->ignore();
}

void TForm1::WaitForJobEnd()
{
    if (job_ == nullptr) {
        return;
    }
    job_->Terminate();
    // The job needs this thread for each posting; handle events until its final one has run.
    while (job_ != nullptr) {
        platform::qt::CloseWorkerMessages();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TForm1::SetStageText(const std::string& text)
{
    PanelProgress->setText(QString::fromStdString(text));
}

void TForm1::SetStageColour(engine::PanelColour colour)
{
    QColor background;
    switch (colour) {
    case engine::PanelColour::Running:
        background = QColor(0, 255, 255); // aqua
        break;
    case engine::PanelColour::Aborted:
        background = QColor(255, 255, 0); // yellow
        break;
    case engine::PanelColour::Error:
        background = QColor(255, 0, 0); // red
        break;
    case engine::PanelColour::Complete:
        background = QColor(0, 255, 0); // lime
        break;
    }
    SetBackground(PanelProgress, background, Qt::black);
}

void TForm1::SetProgressMaximum(std::uint32_t maximum)
{
    // A range of 0 to 0 would make the bar a busy indicator; an empty job shows an empty bar.
    ProgressBar1->setRange(0, static_cast<int>(std::clamp<std::uint32_t>(maximum, 1, INT_MAX)));
}

void TForm1::SetProgressPosition(std::uint32_t position)
{
    // A position past the end shows as a full bar.
    const auto top = static_cast<std::uint32_t>(ProgressBar1->maximum());
    ProgressBar1->setValue(static_cast<int>(std::min(position, top)));
}

void TForm1::SetPopCounts(std::uint32_t left, std::uint32_t right)
{
    SetEditText(Edit6, QString::number(left));
    SetEditText(Edit7, QString::number(right));
}

void TForm1::SetExitEnabled(bool enabled)
{
    BitBtn1->setEnabled(enabled);
}

void TForm1::SetAbortEnabled(bool enabled)
{
    BitBtn2->setEnabled(enabled);
}

// Pass parameters

void TForm1::SetPassDefaults(int pass)
{
    state_.SetPassDefaults(pass);
}

void TForm1::LoadDefaults()
{
    state_.PassCount = 2;
    SetPassDefaults(1);
    SetPassDefaults(2);
    SetPassDefaults(3);
    SelectPassCount(2);
    ShowPass(1);
    SetTitle(QLatin1String(texts::kTitlePrefix) + QLatin1String(texts::kDefaults));
    state_.AtDefaults = 1;
}

void TForm1::SelectPassCount(int count)
{
    QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3};
    if (!ui::PassParameterState::IsPass(count)) {
        return;
    }
    buttons[count - 1]->setChecked(true);
    repaint();
}

void TForm1::ShowPass(int pass)
{
    if (!ui::PassParameterState::IsPass(pass)) {
        return;
    }
    const std::int32_t remembered = state_.LoadingParameters;
    state_.LoadingParameters = 1;
    state_.CurrentPass = pass;
    PanelCurrentPass->setText(QStringLiteral("Pass %1").arg(pass));
    // Each bar clamps; where it moves, its handler writes the clamped value back to the record.
    ScrollBar1->setValue(AsPosition(state_.Pass(pass).Shoulders));
    ScrollBar2->setValue(AsPosition(state_.Pass(pass).PopWindow));
    ScrollBar3->setValue(AsPosition(state_.Pass(pass).Sensitivity));
    state_.LoadingParameters = remembered;
}

void TForm1::MarkModified()
{
    if (state_.LoadingParameters != 0 || title_.contains(QLatin1String(texts::kModified))) {
        return;
    }
    SetTitle(title_ + QLatin1Char(' ') + QLatin1String(texts::kModified));
}

void TForm1::AdoptSampleRate(std::int32_t rate)
{
    state_.SampleRate = rate;
    if (state_.AtDefaults != 0) {
        state_.LoadingParameters = 1;
        SetPassDefaults(1);
        SetPassDefaults(2);
        SetPassDefaults(3);
        state_.LoadingParameters = 0;
        ShowPass(state_.CurrentPass);
    }
}

void TForm1::FormCreate()
{
    ScrollBar1->setValue(AsPosition(state_.Pass(1).Shoulders));
    ScrollBar2->setValue(AsPosition(state_.Pass(1).PopWindow));
    ScrollBar3->setValue(AsPosition(state_.Pass(1).Sensitivity));
    SetEditText(Edit3, QString::number(ScrollBar1->value()));
    SetEditText(Edit4, QString::number(ScrollBar2->value()));
    SetEditText(Edit5, QString::number(ScrollBar3->value()));
}

void TForm1::ScrollBarChange(QScrollBar* bar,
                             QLineEdit* edit,
                             std::int32_t engine::PassParameters::*field)
{
    SetEditText(edit, QString::number(bar->value()));
    state_.Pass(state_.CurrentPass).*field = bar->value();
    MarkModified();
    if (state_.LoadingParameters == 0) {
        state_.AtDefaults = 0;
    }
}

void TForm1::ScrollBar1Change()
{
    ScrollBarChange(ScrollBar1, Edit3, &engine::PassParameters::Shoulders);
}

void TForm1::ScrollBar2Change()
{
    ScrollBarChange(ScrollBar2, Edit4, &engine::PassParameters::PopWindow);
}

void TForm1::ScrollBar3Change()
{
    ScrollBarChange(ScrollBar3, Edit5, &engine::PassParameters::Sensitivity);
}

void TForm1::ValueFieldChange(QLineEdit* edit, QScrollBar* bar)
{
    bar->setValue(LeadingInteger(edit->text()));
}

void TForm1::Edit3Change()
{
    ValueFieldChange(Edit3, ScrollBar1);
}

void TForm1::Edit4Change()
{
    ValueFieldChange(Edit4, ScrollBar2);
}

void TForm1::Edit5Change()
{
    ValueFieldChange(Edit5, ScrollBar3);
}

void TForm1::RadioButton1Click()
{
    state_.PassCount = 1;
    ShowPass(1);
    BtnNextPass->setEnabled(false);
    MarkModified();
}

void TForm1::RadioButton2Click()
{
    state_.PassCount = 2;
    if (state_.CurrentPass > 2) {
        ShowPass(2);
    }
    BtnNextPass->setEnabled(true);
    MarkModified();
}

void TForm1::RadioButton3Click()
{
    state_.PassCount = 3;
    BtnNextPass->setEnabled(true);
    MarkModified();
}

void TForm1::BtnNextPassClick()
{
    state_.CurrentPass = state_.NextPass();
    state_.LoadingParameters = 1;
    ShowPass(state_.CurrentPass);
    state_.LoadingParameters = 0;
}

void TForm1::PanelCurrentPassClick()
{
    BtnNextPassClick();
}

void TForm1::BtnDefaultsClick()
{
    LoadDefaults();
}

// Presets

void TForm1::SavePreset(const QString& name)
{
    platform::SettingsStore store;
    if (name == QLatin1String(texts::kLastExit)) {
        store.WriteString(
            settings::kPath, settings::kLastPreset, Utf8(title_.mid(kTitlePrefixLength)));
    }
    store.WriteString(settings::kPresets, Utf8(name), ui::FormatPreset(state_));
    RefreshPresetList();
    SetTitle(QLatin1String(texts::kTitlePrefix) + name);
}

void TForm1::LoadPreset(const QString& name)
{
    state_.LoadingParameters = 1;
    const platform::SettingsStore store;
    const std::string value = store.ReadString(settings::kPresets, Utf8(name), "");
    if (!value.empty()) {
        ui::ReadPreset(value, state_);
        if (name == QLatin1String(texts::kLastExit)) {
            const QString shown = QString::fromStdString(
                store.ReadString(settings::kPath, settings::kLastPreset, ""));
            SetTitle(QLatin1String(texts::kTitlePrefix) +
                     (shown.isEmpty() ? QLatin1String(texts::kLastExit) : shown));
            state_.AtDefaults = shown == QLatin1String(texts::kDefaults) ? 1 : 0;
        } else {
            SetTitle(QLatin1String(texts::kTitlePrefix) + name);
            // A preset's records were made for a rate we do not know: naming a source must not
            // replace them with defaults.
            state_.AtDefaults = 0;
        }
    }
    SelectPassCount(state_.PassCount);
    ShowPass(1);
    state_.LoadingParameters = 0;
}

void TForm1::DeletePreset(const QString& name)
{
    platform::SettingsStore store;
    store.DeleteValue(settings::kPresets, Utf8(name));
    RefreshPresetList();
}

void TForm1::RefreshPresetList()
{
    const platform::SettingsStore store;
    QStringList names;
    for (const std::string& name : store.ValueNames(settings::kPresets)) {
        names.append(QString::fromStdString(name));
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    LbPresets->clear();
    LbPresets->addItems(names);
    LbPresets->clearSelection();
    BtnLoad->setEnabled(false);
    BtnDelete->setEnabled(false);
}

void TForm1::Edit8Change()
{
    const QString name = Edit8->text();
    if (name.isEmpty()) {
        BtnAdd->setEnabled(false);
        BtnAdd->setText(QLatin1String(texts::kSaveAs));
        return;
    }
    bool listed = false;
    for (int row = 0; row < LbPresets->count() && !listed; ++row) {
        listed = QString::compare(LbPresets->item(row)->text(), name, Qt::CaseInsensitive) == 0;
    }
    BtnAdd->setText(QLatin1String(listed ? texts::kSave : texts::kSaveAs));
    BtnAdd->setEnabled(true);
}

void TForm1::BtnAddClick()
{
    const QString name = Edit8->text();
    if (name.isEmpty()) {
        return;
    }
    if (BtnAdd->text() == QLatin1String(texts::kSave) &&
        platform::CurrentServices().ShowMessage(texts::kModifyPreset,
                                                platform::MessageIcon::Question) !=
            platform::MessageAnswer::Yes) {
        return;
    }
    SavePreset(name);
    Edit8->clear();
}

void TForm1::LbPresetsClick()
{
    const QList<QListWidgetItem*> selected = LbPresets->selectedItems();
    if (selected.isEmpty()) {
        BtnLoad->setEnabled(false);
        BtnDelete->setEnabled(false);
        return;
    }
    SetEditText(Edit8, selected.first()->text());
    BtnLoad->setEnabled(true);
    BtnDelete->setEnabled(true);
}

void TForm1::LbPresetsDblClick()
{
    // Acts whether or not "Load" is enabled.
    BtnLoadClick();
}

void TForm1::BtnLoadClick()
{
    const QList<QListWidgetItem*> selected = LbPresets->selectedItems();
    if (!selected.isEmpty()) {
        LoadPreset(selected.first()->text());
    }
}

void TForm1::BtnDeleteClick()
{
    const QList<QListWidgetItem*> selected = LbPresets->selectedItems();
    if (!selected.isEmpty()) {
        DeletePreset(selected.first()->text());
    }
}

// Source format

void TForm1::ShowSourceFormat(const QString& name)
{
    const ui::SourceFormatSummary summary = ui::SummariseSource(Utf8(name));
    Format->setText(QString::fromStdString(summary.Text));
    SetBackground(Format,
                  summary.Flagged ? QColor(255, 0, 0) : ButtonFace(),
                  QApplication::palette().color(QPalette::WindowText));
    Format->adjustSize();
    if (summary.SampleRate) {
        AdoptSampleRate(*summary.SampleRate);
    }
}

// Menu, hints and help

void TForm1::ShowHints(bool shown)
{
    hintsShown_ = shown;
    HelpHints1->setChecked(shown);
    if (!shown) {
        QToolTip::hideText();
    }
}

void TForm1::HelpHints1Click()
{
    ShowHints(!hintsShown_);
}

bool TForm1::ScrollBarKey(QScrollBar* bar, int key)
{
    // A horizontal bar grows to the right and with Page Down, as scroll bars do on the desktop
    // this tool comes from; Qt's own scroll bars turn the arrows the other way.
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    default:
        return false;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !hintsShown_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        if (auto* bar = qobject_cast<QScrollBar*>(watched);
            bar != nullptr && bar->window() == this) {
            return ScrollBarKey(bar, static_cast<QKeyEvent*>(event)->key());
        }
    }
    if (watched == PanelCurrentPass && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        PanelCurrentPass->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        PanelCurrentPassClick();
        return true;
    }
    if (watched == PanelProgress && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        review_.LastJobCompleted() && job_ == nullptr) {
        ReviewRepairs1Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ReviewRepairs1Click()
{
    review_.Open();
}

void TForm1::SetTempDirClick()
{
    TForm5 options(this);
    options.exec();
}

void TForm1::About1Click()
{
    TForm2 about(this);
    about.exec();
}

platform::qt::HelpViewer& TForm1::Help()
{
    if (help_ == nullptr) {
        help_ = new platform::qt::HelpViewer(this, helpFile_);
    }
    return *help_;
}

void TForm1::Contents1Click()
{
    Help().Contents();
}

void TForm1::SearchforHelpOn1Click()
{
    Help().Finder();
}

void TForm1::HowtoUseHelp1Click()
{
    Help().HelpOnHelp();
}
