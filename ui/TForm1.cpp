// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"

#include "engine/FilterThread.h"
#include "platform/KeepChunks.h"
#include "platform/TempDirectory.h"
#include "platform/qt/QtServices.h"
#include "ui/ControlStates.h"
#include "ui/DecimalText.h"
#include "ui/FormWidgets.h"
#include "ui/HelpTopics.h"
#include "ui/PresetListItems.h"
#include "ui/SourceFormatSummary.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

using ui::SetEditText;

TForm1::TForm1(const QString& source, QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    status_ = std::make_unique<ui::StatusGroup>(PanelProgress,
                                                ProgressBar1,
                                                ui::StatusGroup::Counter{Label9, Edit6},
                                                ui::StatusGroup::Counter{Label10, Edit7},
                                                [this] { Stabilize(); });
    jobs_ = std::make_unique<ui::JobRunner>(*status_, [this](bool completed) {
        review_.JobEnded(completed);
        PanelProgress->setToolTip(review_.PanelHint());
    });
    hints_ = new ui::HintSwitch(this);
    // Fixed before the stored directory is restored, so that help is looked for where the
    // program was started.
    helpFile_ = QString::fromStdString(platform::HelpFileNameForCurrentDirectory());
    help_ = new ui::HelpViewer(this, helpFile_);
    review_.SetHelp([this](const QString& topic) { help_->Topic(topic); });
    SetUpControls();
    ConnectHandlers();
    ShowHints(presets_.RestoreSettings());
    LoadDefaults();
    LoadPreset(QString::fromLatin1(ui::texts::kExitPreset));
    RefreshPresetList();
    FitSuggestedPresetNames();
    FormCreate();
    if (!source.isEmpty()) {
        NameSource(source);
    }
}

TForm1::~TForm1()
{
    jobs_->WaitForEnd();
    presets_.StoreAtExit(hints_->Shown(), state_);
    help_->Quit();
}

void TForm1::SetUpControls()
{
    // The client area is laid out at 516 x 522, under the menu bar. Its height stays; the width
    // may grow, the room going to the preset list, the name boxes and the progress bar, so the
    // window manager is offered no maximise button.
    spareWidth_ = new ui::SpareWidth(ClientArea,
                                     {Panel1,
                                      Edit1,
                                      Edit2,
                                      GroupBox1,
                                      GroupBox3,
                                      LbPresets,
                                      Edit8,
                                      GroupBox4,
                                      GroupBox2,
                                      ProgressBar1},
                                     {Button1,
                                      Button2,
                                      BitBtn3,
                                      BitBtn2,
                                      BitBtn1,
                                      BtnDefaults,
                                      BtnLoad,
                                      BtnDelete,
                                      BtnAdd,
                                      PanelProgress});
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    N1 = Help1->insertSeparator(About1);
    N1->setObjectName(QStringLiteral("N1"));

    const QPalette& palette = QApplication::palette();
    ui::SetBackground(PanelCurrentPass,
                      palette.color(QPalette::ToolTipBase),
                      palette.color(QPalette::ToolTipText));
    ui::SetBackground(Format, ui::ButtonFace(), palette.color(QPalette::WindowText));

    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // Enter presses Go and Esc presses Abort from any control, each only while enabled; Enter
    // in the preset name saves the preset instead.
    ui::PressWithKey(this, QKeySequence(Qt::Key_Return), BitBtn3);
    ui::PressWithKey(this, QKeySequence(Qt::Key_Enter), BitBtn3);
    ui::PressWithKey(this, QKeySequence(Qt::Key_Escape), BitBtn2);
    ui::PressWithEnterIn(Edit8, BtnAdd);
    connect(new QShortcut(QKeySequence::HelpContents, this),
            &QShortcut::activated,
            this,
            &TForm1::ShowFocusedTopic);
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
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm1::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TForm1::CheckBox3Click);
    connect(ScrollBar4, &QScrollBar::valueChanged, this, &TForm1::ScrollBar4Change);
    connect(ScrollBar5, &QScrollBar::valueChanged, this, &TForm1::ScrollBar5Change);
    connect(Edit9, &QLineEdit::textChanged, this, &TForm1::Edit9Change);
    connect(Edit10, &QLineEdit::textChanged, this, &TForm1::Edit10Change);
    // A value box takes digits only, and the value typed at Enter or when it loses the focus.
    const std::pair<QLineEdit*, QScrollBar*> valueBoxes[] = {{Edit3, ScrollBar1},
                                                             {Edit4, ScrollBar2},
                                                             {Edit5, ScrollBar3},
                                                             {Edit9, ScrollBar4},
                                                             {Edit10, ScrollBar5}};
    for (const auto& [edit, bar] : valueBoxes) {
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
        ui::OnEnterIn(edit, [this, edit, bar] { TakeTypedValue(edit, bar); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, bar] {
            TakeTypedValue(edit, bar);
        });
    }

    // A pass-count button's handler runs when it becomes selected, by the user or the program.
    ui::OnChecked(RadioButton1, [this] { RadioButton1Click(); });
    ui::OnChecked(RadioButton2, [this] { RadioButton2Click(); });
    ui::OnChecked(RadioButton3, [this] { RadioButton3Click(); });
    connect(BtnNextPass, &QPushButton::clicked, this, &TForm1::BtnNextPassClick);
    ui::OnClick(PanelCurrentPass, [this] { PanelCurrentPassClick(); });
    // The lime Complete panel opens the review of the job it reports; a cleared one reports none.
    ui::OnClick(PanelProgress, [this] {
        if (review_.LastJobCompleted() && !jobs_->Running() && status_->ShowsAJob()) {
            ReviewRepairs1Click();
        }
    });
    connect(BtnDefaults, &QPushButton::clicked, this, &TForm1::BtnDefaultsClick);

    connect(Edit8, &QLineEdit::textChanged, this, &TForm1::Edit8Change);
    connect(BtnAdd, &QPushButton::clicked, this, &TForm1::BtnAddClick);
    connect(LbPresets, &QListWidget::itemSelectionChanged, this, &TForm1::LbPresetsClick);
    connect(LbPresets, &QListWidget::itemClicked, this, &TForm1::LbPresetsClick);
    connect(LbPresets, &QListWidget::itemDoubleClicked, this, &TForm1::LbPresetsDblClick);
    connect(BtnLoad, &QPushButton::clicked, this, &TForm1::BtnLoadClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TForm1::BtnDeleteClick);

    // The File menu does what the buttons beside the names and Exit do.
    connect(OpenSource1, &QAction::triggered, this, &TForm1::Button1Click);
    connect(ChooseTarget1, &QAction::triggered, this, &TForm1::Button2Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::BitBtn1Click);
    connect(HelpHints1, &QAction::triggered, this, &TForm1::HelpHints1Click);
    connect(SetTempDir, &QAction::triggered, this, &TForm1::SetTempDirClick);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(ReviewRepairs1, &QAction::triggered, this, &TForm1::ReviewRepairs1Click);
    connect(Contents1, &QAction::triggered, this, &TForm1::Contents1Click);
    connect(SearchforHelpOn1, &QAction::triggered, this, &TForm1::SearchforHelpOn1Click);
    connect(HowtoUseHelp1, &QAction::triggered, this, &TForm1::HowtoUseHelp1Click);
}

void TForm1::Stabilize()
{
    // Qt reads "[*]" in a title as the modified mark's place; doubled it shows as typed.
    setWindowTitle(QString::fromStdString(state_.Title())
                       .replace(QLatin1String("[*]"), QLatin1String("[*][*]")));

    ui::WindowFacts facts;
    facts.Job = jobs_->Phase();
    facts.SourceNamed = !Edit1->text().isEmpty();
    facts.TargetNamed = !Edit2->text().isEmpty();
    facts.PassCount = state_.PassCount;
    facts.PresetSelected = !LbPresets->selectedItems().isEmpty();
    facts.SuggestedPresetSelected = ui::IsSuggestedEntry(LbPresets->selectedItems().value(0));
    facts.PresetNameTyped = !Edit8->text().isEmpty();
    facts.JobCompletedThisSession = review_.Available();
    facts.ThumpsOn = state_.Restoration.Thumps.On;
    facts.CrackleOn = state_.Restoration.Crackle.On;
    const ui::EnabledControls enabled = ui::Enabled(facts);
    BitBtn3->setEnabled(enabled.Go);
    BitBtn2->setEnabled(enabled.Abort);
    BitBtn1->setEnabled(enabled.Exit);
    Exit1->setEnabled(enabled.Exit);
    BtnNextPass->setEnabled(enabled.NextPass);
    BtnLoad->setEnabled(enabled.Load);
    BtnDelete->setEnabled(enabled.Delete);
    BtnAdd->setEnabled(enabled.Add);
    ReviewRepairs1->setEnabled(enabled.ReviewRepairs);
    ScrollBar4->setEnabled(enabled.ThumpStrength);
    Edit9->setEnabled(enabled.ThumpStrength);
    ScrollBar5->setEnabled(enabled.CrackleStrength);
    Edit10->setEnabled(enabled.CrackleStrength);
}

// Names and files

void TForm1::Edit1Change()
{
    Stabilize();
    ShowSourceFormat(Edit1->text());
}

void TForm1::Button1Click()
{
    if (const QString name = fileDialogs_.ChooseSource(this); !name.isEmpty()) {
        SetEditText(Edit1, name);
    }
}

void TForm1::Button2Click()
{
    if (const QString name = fileDialogs_.ChooseTarget(this); !name.isEmpty()) {
        SetEditText(Edit2, name);
    }
}

// A file dropped anywhere on the window names the source; the form has the name boxes refuse
// drops, which they would take as text.

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!ui::WavFileDialogs::DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (const QString file = ui::WavFileDialogs::DroppedFile(event->mimeData()); !file.isEmpty()) {
        NameSource(file);
        event->acceptProposedAction();
    }
}

void TForm1::NameSource(const QString& file)
{
    SetEditText(Edit1, fileDialogs_.SourceChosen(file));
}

void TForm1::ShowSourceFormat(const QString& name)
{
    const ui::SourceFormatSummary summary = ui::SummariseSource(name.toStdString());
    Format->setText(QString::fromStdString(summary.Text));
    ui::SetBackground(Format,
                      summary.Flagged ? QColor(255, 0, 0) : ui::ButtonFace(),
                      QApplication::palette().color(QPalette::WindowText));
    Format->adjustSize();
    // A running job's figures stay until it ends; otherwise the last job's are of another file.
    if (!jobs_->Running()) {
        status_->Clear();
        status_->ShowChannels(summary.Mono);
    }
    if (summary.SampleRate) {
        AdoptSampleRate(*summary.SampleRate);
    }
}

// The job

void TForm1::BitBtn3Click()
{
    // The status display's remembered values are shared by all jobs: one job at a time.
    if (jobs_->Running() || !review_.MayLeave()) {
        return;
    }
    // Nothing of the last job stays beside this one's outcome, even one refused at once.
    status_->Clear();
    status_->SetStageColour(engine::PanelColour::Running);
    StartJob();
    Stabilize();
    // The job's first posting waits for this thread, so the new state shows before it.
    repaint();
}

engine::JobRequest TForm1::Request() const
{
    engine::JobRequest request;
    request.SourcePath = Edit1->text().toStdString();
    request.TargetPath = Edit2->text().toStdString();
    request.PassCount = state_.PassCount;
    request.Passes = state_.Passes;
    request.TempDirectory = platform::TempDirectory();
    request.KeepChunks = platform::KeepChunks();
    request.Restoration = state_.Restoration.Passes();
    return request;
}

void TForm1::StartJob()
{
    engine::JobRequest request = Request();
    engine::RepairObserver* repairs = review_.JobStarting(request.SourcePath, request.TargetPath);
    jobs_->Run(new engine::TFilterThread(std::move(request), *jobs_, repairs));
}

void TForm1::BitBtn2Click()
{
    jobs_->Abort();
    Stabilize();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!review_.MayLeave()) {
        event->ignore();
        return;
    }
    // The job's postings reach into the window, so it closes only once the job has ended.
    if (!jobs_->Running()) {
        return;
    }
    event->ignore();
    if (jobs_->Closing() || platform::CurrentServices().ShowMessage(
                                ui::texts::kAbortAndExit, platform::MessageIcon::Question) !=
                                platform::MessageAnswer::Yes) {
        return;
    }
    // The job may have ended while the question was up.
    if (!jobs_->Running()) {
        event->accept();
        return;
    }
    jobs_->AbortThenClose(this);
    Stabilize();
}

// Pass parameters

void TForm1::LoadDefaults()
{
    state_.LoadDefaults();
    ShowParameterSet();
}

void TForm1::SelectPassCount(int count)
{
    QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3};
    if (ui::PassParameterState::IsPass(count)) {
        buttons[count - 1]->setChecked(true);
        repaint();
    }
}

void TForm1::ShowPass(int pass)
{
    if (!ui::PassParameterState::IsPass(pass)) {
        return;
    }
    const bool remembered = state_.LoadingParameters;
    state_.LoadingParameters = true;
    state_.CurrentPass = pass;
    PanelCurrentPass->setText(QLatin1String(ui::texts::kPass) + QString::number(pass));
    // Each bar clamps; where it moves, its handler writes the clamped value back to the record.
    ScrollBar1->setValue(state_.Pass(pass).Shoulders);
    ScrollBar2->setValue(state_.Pass(pass).PopWindow);
    ScrollBar3->setValue(state_.Pass(pass).Sensitivity);
    state_.LoadingParameters = remembered;
}

void TForm1::ShowParameterSet()
{
    // A whole new set: its pass count and pass 1, with nothing marked modified on the way.
    const bool remembered = state_.LoadingParameters;
    state_.LoadingParameters = true;
    SelectPassCount(state_.PassCount);
    ShowPass(1);
    ShowRestoration();
    state_.LoadingParameters = remembered;
    Stabilize();
}

void TForm1::ShowRestoration()
{
    // The program's own moves: each handler writes back what it shows, marking nothing.
    const bool remembered = state_.LoadingParameters;
    state_.LoadingParameters = true;
    const presets::RestorationChoices shown = state_.Restoration;
    CheckBox1->setChecked(shown.Thumps.On);
    CheckBox2->setChecked(shown.Crackle.On);
    CheckBox3->setChecked(shown.ModelFill);
    ScrollBar4->setValue(shown.Thumps.Strength);
    ScrollBar5->setValue(shown.Crackle.Strength);
    SetEditText(Edit9, QString::number(ScrollBar4->value()));
    SetEditText(Edit10, QString::number(ScrollBar5->value()));
    state_.LoadingParameters = remembered;
}

void TForm1::RestorationClick(QCheckBox* box,
                              presets::RestorationChoice presets::RestorationChoices::*pass)
{
    state_.SetRestorationOn(pass, box->isChecked());
    Stabilize();
}

void TForm1::CheckBox3Click()
{
    state_.SetModelFill(CheckBox3->isChecked());
    Stabilize();
}

void TForm1::StrengthChange(QScrollBar* bar,
                            QLineEdit* edit,
                            presets::RestorationChoice presets::RestorationChoices::*pass)
{
    SetEditText(edit, QString::number(bar->value()));
    state_.SetRestorationStrength(pass, bar->value());
    Stabilize();
}

void TForm1::AdoptSampleRate(std::int32_t rate)
{
    if (state_.AdoptSampleRate(rate)) {
        ShowPass(state_.CurrentPass);
    }
}

void TForm1::FormCreate()
{
    ScrollBar1->setValue(state_.Pass(1).Shoulders);
    ScrollBar2->setValue(state_.Pass(1).PopWindow);
    ScrollBar3->setValue(state_.Pass(1).Sensitivity);
    SetEditText(Edit3, QString::number(ScrollBar1->value()));
    SetEditText(Edit4, QString::number(ScrollBar2->value()));
    SetEditText(Edit5, QString::number(ScrollBar3->value()));
    ShowRestoration();
}

void TForm1::ScrollBarChange(QScrollBar* bar,
                             QLineEdit* edit,
                             std::int32_t engine::PassParameters::*field)
{
    SetEditText(edit, QString::number(bar->value()));
    state_.BarMoved(field, bar->value());
    Stabilize();
}

void TForm1::ValueFieldChange(QLineEdit* edit, QScrollBar* bar)
{
    // What the user types is taken once it is complete: "3" on the way to "300" would move the
    // bar to its lowest value and write that over the typing.
    if (!edit->hasFocus()) {
        bar->setValue(ui::LeadingInteger(edit->text().toStdString()));
    }
}

void TForm1::TakeTypedValue(QLineEdit* edit, QScrollBar* bar)
{
    // An emptied box keeps the value; any number is held to the bar's range.
    if (!edit->text().isEmpty()) {
        bar->setValue(ui::LeadingInteger(edit->text().toStdString()));
    }
    SetEditText(edit, QString::number(bar->value()));
}

void TForm1::PassCountClick(int count)
{
    state_.SetPassCount(count);
    ShowPass(state_.CurrentPass);
    Stabilize();
}

void TForm1::BtnNextPassClick()
{
    state_.StepPass();
    ShowPass(state_.CurrentPass);
}

// Presets

void TForm1::SavePreset(const QString& name)
{
    presets_.Save(name.toStdString(), state_);
    RefreshPresetList();
}

void TForm1::LoadPreset(const QString& name)
{
    state_.LoadingParameters = true;
    presets_.Load(name.toStdString(), state_);
    ShowParameterSet();
    state_.LoadingParameters = false;
}

void TForm1::DeletePreset(const QString& name)
{
    presets_.Delete(name.toStdString(), state_);
    RefreshPresetList();
}

void TForm1::RefreshPresetList()
{
    ui::ShowPresetEntries(LbPresets, presets_.Entries());
    Stabilize();
}

void TForm1::FitSuggestedPresetNames()
{
    // In the list's own font and margins, beside its frame and the scroll bar of a long list.
    int widest = 0;
    for (int row = 0; row < LbPresets->count(); ++row) {
        if (ui::IsSuggestedEntry(LbPresets->item(row))) {
            widest = std::max(
                widest, LbPresets->sizeHintForIndex(LbPresets->model()->index(row, 0)).width());
        }
    }
    spareWidth_->Require(LbPresets,
                         widest + 2 * LbPresets->frameWidth() +
                             LbPresets->verticalScrollBar()->sizeHint().width());
    setFixedHeight(minimumSizeHint().height());
    resize(minimumSizeHint().expandedTo(size()));
}

QString TForm1::SelectedPreset() const
{
    const QList<QListWidgetItem*> selected = LbPresets->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

QListWidgetItem* TForm1::ListedPreset(const QString& name) const
{
    // Case aside, as the store matches names.
    return name.isEmpty() ? nullptr : LbPresets->findItems(name, Qt::MatchFixedString).value(0);
}

QString TForm1::OwnPresetName(const QString& suggested) const
{
    // The suggested preset's name without its "Suggested: ", numbered on when that is taken.
    const QString base = suggested.section(QLatin1Char(':'), -1).trimmed();
    QString name = base;
    for (int number = 2; ListedPreset(name) != nullptr; ++number) {
        name = base + QLatin1Char(' ') + QString::number(number);
    }
    return name;
}

void TForm1::Edit8Change()
{
    // A listed name of the user's is replaced, after a question; a suggested preset's is never.
    const QListWidgetItem* listed = ListedPreset(Edit8->text());
    const bool replaces = listed != nullptr && !ui::IsSuggestedEntry(listed);
    BtnAdd->setText(QLatin1String(replaces ? ui::texts::kSave : ui::texts::kSaveAs));
    Stabilize();
}

void TForm1::BtnAddClick()
{
    const QString name = Edit8->text();
    if (name.isEmpty()) {
        return;
    }
    // A suggested preset stays as built: the user's copy is offered a name of its own, to take
    // with a second press or to type over.
    if (const QListWidgetItem* listed = ListedPreset(name); ui::IsSuggestedEntry(listed)) {
        SetEditText(Edit8, OwnPresetName(listed->text()));
        Edit8->setFocus();
        Edit8->selectAll();
        return;
    }
    if (BtnAdd->text() == QLatin1String(ui::texts::kSave) &&
        platform::CurrentServices().ShowMessage(ui::texts::kModifyPreset,
                                                platform::MessageIcon::Question) !=
            platform::MessageAnswer::Yes) {
        return;
    }
    SavePreset(name);
    Edit8->clear();
}

void TForm1::LbPresetsClick()
{
    if (const QString name = SelectedPreset(); !name.isEmpty()) {
        SetEditText(Edit8, name);
    }
    Stabilize();
}

void TForm1::BtnLoadClick()
{
    if (const QString name = SelectedPreset(); !name.isEmpty()) {
        LoadPreset(name);
    }
}

void TForm1::BtnDeleteClick()
{
    if (const QString name = SelectedPreset(); !name.isEmpty()) {
        DeletePreset(name);
    }
}

// Menu, hints and help

void TForm1::ShowHints(bool shown)
{
    hints_->SetShown(shown);
    HelpHints1->setChecked(shown);
}

void TForm1::ShowFocusedTopic()
{
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr && widget != this;
         widget = widget->parentWidget()) {
        if (const char* topic = ui::HelpTopicOf(widget->objectName().toStdString())) {
            help_->Topic(QString::fromLatin1(topic));
            return;
        }
    }
    help_->Contents();
}
