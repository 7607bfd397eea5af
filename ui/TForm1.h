// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window. Its controls and handlers bear the layout's names; what each control is:
//
//   Edit1             source name (its change also reads the format line)
//   Button1           Open dialog for the source
//   Format            the source's format line
//   Edit2             target name
//   Button2           Save dialog for the target
//   RadioButton1..3   pass count 1, 2, 3
//   ScrollBar1, Edit3 shoulders of the shown pass, and its value (typed values are taken at
//                     Enter or when the box loses the focus)
//   ScrollBar2, Edit4 pop window of the shown pass, and its value
//   ScrollBar3, Edit5 sensitivity of the shown pass, and its value
//   BtnNextPass       show the next pass
//   PanelCurrentPass  the pass shown; a click acts as BtnNextPass
//   BtnDefaults       load the default parameters
//   LbPresets         the stored presets
//   Edit8             name to save the parameters under
//   BtnLoad           load the selected preset
//   BtnDelete         delete the selected preset
//   BtnAdd            save under Edit8's name ("S&ave As", or "S&ave" over a listed one)
//   CheckBox1         the thump pass on or off
//   ScrollBar4, Edit9 its strength, and its value (typed as Edit3's)
//   CheckBox2         the crackle pass on or off
//   ScrollBar5, Edit10 its strength, and its value
//   CheckBox3         the detection passes' repairs redrawn from a model (on) or as lines (off)
//   Edit6, Edit7      pops found, left and right channel (Label9 and Label10 their captions);
//                     a mono source has the one counter Edit6, captioned "Mono"
//   ProgressBar1      progress of the running pass
//   PanelProgress     the job's stage
//   BitBtn3           Go
//   BitBtn2           Abort
//   BitBtn1           Exit
//   OpenSource1, ChooseTarget1, Exit1   File menu: as Button1, Button2 and BitBtn1
//   HelpHints1        menu: hints on or off
//   SetTempDir        menu: the Options dialog (temporary directory)
//   Contents1, SearchforHelpOn1, HowtoUseHelp1   menu: the help commands
//   About1            menu: the About dialog

#include "ui_TForm1.h"

#include "engine/JobRequest.h"
#include "ui/About.h"
#include "ui/HelpWindow.h"
#include "ui/HintSwitch.h"
#include "ui/JobRunner.h"
#include "ui/Options.h"
#include "ui/PassParameterState.h"
#include "ui/PresetStore.h"
#include "ui/SpareWidth.h"
#include "ui/StatusGroup.h"
#include "ui/WavFileDialogs.h"
#include "ui/review/JobReview.h"

#include <QMainWindow>
#include <QString>

#include <memory>

// The window moves values between its widgets and the Qt-free logic (ui::PassParameterState,
// ui::PresetStore, ui::Enabled) and has the job's postings painted in its status group; the
// logic decides. All of it runs on the GUI thread.
//
// Construction reads the settings (and may change the current directory), loads the default
// parameters and then the exit preset "Last exit"; destruction waits for a running job to end,
// then writes the settings and stores the parameters as "Last exit" again, in one write of the
// settings file. Closing the window while a job runs asks first whether to abort it.
class TForm1 : public QMainWindow, private Ui_TForm1
{
    Q_OBJECT

public:
    // source, unless empty, is named as the source once the window is set up, as a file dropped
    // on it would be.
    explicit TForm1(const QString& source = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    const ui::PassParameterState& Parameters() const { return state_; }

    // The help file, fixed at start-up from the directory the program was started in.
    const QString& HelpFileName() const { return helpFile_; }

    bool HintsShown() const { return hints_->Shown(); }

    bool JobRunning() const { return jobs_->Running(); }

    // The request Go would start a job with now: the names as typed, the passes in use, the
    // model-based passes that are switched on and the fill.
    engine::JobRequest Request() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void Edit1Change();

    void Edit2Change() { Stabilize(); }

    void Button1Click();
    void Button2Click();
    void BitBtn3Click(); // Go
    void BitBtn2Click(); // Abort

    void BitBtn1Click() { close(); } // Exit

    void ScrollBar1Change()
    {
        ScrollBarChange(ScrollBar1, Edit3, &engine::PassParameters::Shoulders);
    }

    void ScrollBar2Change()
    {
        ScrollBarChange(ScrollBar2, Edit4, &engine::PassParameters::PopWindow);
    }

    void ScrollBar3Change()
    {
        ScrollBarChange(ScrollBar3, Edit5, &engine::PassParameters::Sensitivity);
    }

    void Edit3Change() { ValueFieldChange(Edit3, ScrollBar1); }

    void Edit4Change() { ValueFieldChange(Edit4, ScrollBar2); }

    void Edit5Change() { ValueFieldChange(Edit5, ScrollBar3); }

    void CheckBox1Click() { RestorationClick(CheckBox1, &presets::RestorationChoices::Thumps); }

    void CheckBox2Click() { RestorationClick(CheckBox2, &presets::RestorationChoices::Crackle); }

    void CheckBox3Click();

    void ScrollBar4Change()
    {
        StrengthChange(ScrollBar4, Edit9, &presets::RestorationChoices::Thumps);
    }

    void ScrollBar5Change()
    {
        StrengthChange(ScrollBar5, Edit10, &presets::RestorationChoices::Crackle);
    }

    void Edit9Change() { ValueFieldChange(Edit9, ScrollBar4); }

    void Edit10Change() { ValueFieldChange(Edit10, ScrollBar5); }

    void RadioButton1Click() { PassCountClick(1); }

    void RadioButton2Click() { PassCountClick(2); }

    void RadioButton3Click() { PassCountClick(3); }

    void BtnNextPassClick();

    void PanelCurrentPassClick() { BtnNextPassClick(); }

    void BtnDefaultsClick() { LoadDefaults(); }

    void Edit8Change();
    void BtnAddClick();
    void LbPresetsClick();

    void LbPresetsDblClick() { BtnLoadClick(); } // whether or not "Load" is enabled

    void BtnLoadClick();
    void BtnDeleteClick();

    void HelpHints1Click() { ShowHints(!hints_->Shown()); }

    void SetTempDirClick() { TForm5(this).exec(); } // made for one showing

    void About1Click() { TForm2(this).exec(); }

    void Contents1Click() { help_->Contents(); }

    void SearchforHelpOn1Click() { help_->Finder(); }

    void HowtoUseHelp1Click() { help_->HelpOnHelp(); }

    void ReviewRepairs1Click() { review_.Open(); }

private:
    // Pass parameters.
    void LoadDefaults();
    void SelectPassCount(int count);
    void ShowPass(int pass);
    void ShowParameterSet();
    void AdoptSampleRate(std::int32_t rate);
    void FormCreate();
    void PassCountClick(int count);
    void
    ScrollBarChange(QScrollBar* bar, QLineEdit* edit, std::int32_t engine::PassParameters::*field);
    void ValueFieldChange(QLineEdit* edit, QScrollBar* bar);
    // The model-based passes: their switches and strengths, and the fill, as the state holds
    // them.
    void ShowRestoration();
    void RestorationClick(QCheckBox* box,
                          presets::RestorationChoice presets::RestorationChoices::*pass);
    void StrengthChange(QScrollBar* bar,
                        QLineEdit* edit,
                        presets::RestorationChoice presets::RestorationChoices::*pass);
    void TakeTypedValue(QLineEdit* edit, QScrollBar* bar);

    // Presets, stored in the settings' "Presets" section.
    void SavePreset(const QString& name);
    void LoadPreset(const QString& name);
    void DeletePreset(const QString& name);
    void RefreshPresetList();
    void FitSuggestedPresetNames(); // widens the window until the list shows them whole
    QString SelectedPreset() const; // empty when no entry is selected
    QListWidgetItem* ListedPreset(const QString& name) const; // null when none is listed
    QString OwnPresetName(const QString& suggested) const;    // a free name for the user's copy

    void ShowSourceFormat(const QString& name);
    void NameSource(const QString& file);
    void StartJob();

    // Shows what the state decides: the title and every control's enabled state.
    void Stabilize();
    void SetUpControls();
    void ConnectHandlers();
    void ShowHints(bool shown);
    void ShowFocusedTopic();

    QAction* N1 = nullptr; // the separator above "&About..."

    ui::PassParameterState state_;
    ui::PresetStore presets_;
    ui::WavFileDialogs fileDialogs_;
    ui::HintSwitch* hints_ = nullptr;      // our child
    ui::SpareWidth* spareWidth_ = nullptr; // the client area's child
    QString helpFile_;

    // Made once the form's widgets exist.
    // The repairs of the running job and the review of the last completed one; the runner tells
    // it of each job's end.
    ui::JobReview review_;
    std::unique_ptr<ui::StatusGroup> status_;
    std::unique_ptr<ui::JobRunner> jobs_;

    ui::HelpViewer* help_ = nullptr; // our child; it makes the help window at the first command
};
