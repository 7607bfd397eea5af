#pragma once

#include "ui_TForm1.h"

#include "engine/JobStatusDisplay.h"
#include "ui/PassParameterState.h"
#include "ui/review/JobReview.h"

#include <QMainWindow>
#include <QString>

#include <memory>

namespace platform::qt {
class HelpViewer;
}

// The main window. Its controls are members named as on the form (Edit1, ScrollBar1, BitBtn3,
// ...), its handlers bear the form's names, and all of it runs on the GUI thread.
//
// Construction reads the settings (and may change the current directory), loads the default
// parameters and then the exit preset "Last exit"; destruction writes the settings and stores
// the parameters as "Last exit" again. The window is also the status view of the one job that may
// run at a time: the job's postings reach it on the GUI thread while the job waits.
class TForm1 : public QMainWindow, public engine::JobStatusView, private Ui_TForm1
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Pass parameters.
    void SetPassDefaults(int pass);
    void LoadDefaults();
    void SelectPassCount(int count);
    void ShowPass(int pass);
    void MarkModified();
    void AdoptSampleRate(std::int32_t rate);
    void FormCreate();

    // Presets, stored in the settings' "Presets" section.
    void SavePreset(const QString& name);
    void LoadPreset(const QString& name);
    void DeletePreset(const QString& name);

    // Shows the format line for a source name; reads only the file's headers.
    void ShowSourceFormat(const QString& name);

    // engine::JobStatusView, run by the job's postings.
    void UpdateGoButton() override;
    void SetStageText(const std::string& text) override;
    void SetStageColour(engine::PanelColour colour) override;
    void SetProgressMaximum(std::uint32_t maximum) override;
    void SetProgressPosition(std::uint32_t position) override;
    void SetPopCounts(std::uint32_t left, std::uint32_t right) override;
    void SetExitEnabled(bool enabled) override;
    void SetAbortEnabled(bool enabled) override;

    const ui::PassParameterState& Parameters() const { return state_; }

    // The help file, fixed at start-up from the directory the program was started in.
    const QString& HelpFileName() const { return helpFile_; }

    bool HintsShown() const { return hintsShown_; }

    bool JobRunning() const { return job_ != nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Edit1Change();
    void Edit2Change();
    void Button1Click();
    void Button2Click();
    void BitBtn3Click(); // Go
    void BitBtn2Click(); // Abort
    void BitBtn1Click(); // Exit

    void ScrollBar1Change(); // shoulders, shown in Edit3
    void ScrollBar2Change(); // pop window, shown in Edit4
    void ScrollBar3Change(); // sensitivity, shown in Edit5
    void Edit3Change();
    void Edit4Change();
    void Edit5Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void BtnNextPassClick();
    void PanelCurrentPassClick();
    void BtnDefaultsClick();

    void Edit8Change();
    void BtnAddClick();
    void LbPresetsClick();
    void LbPresetsDblClick();
    void BtnLoadClick();
    void BtnDeleteClick();

    void HelpHints1Click();
    void SetTempDirClick();
    void About1Click();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void HowtoUseHelp1Click();
    void ReviewRepairs1Click();

private:
    // Forwards each posting to the status display and lets go of the job at its final one,
    // after which the job frees itself.
    class JobTracker : public engine::StatusRoutine
    {
    public:
        JobTracker(TForm1& form, engine::StatusRoutine& display)
            : form_(form)
            , display_(display)
        {}

        void ShowJobStatus(engine::TFilterThread& job) override;

    private:
        TForm1& form_;
        engine::StatusRoutine& display_;
    };

    void SetUpControls();
    void ConnectHandlers();
    void ReadSettings();
    void WriteSettings();
    void RefreshPresetList();
    void SetTitle(const QString& title);
    void SetEditText(QLineEdit* edit, const QString& text);
    void
    ScrollBarChange(QScrollBar* bar, QLineEdit* edit, std::int32_t engine::PassParameters::*field);
    void ValueFieldChange(QLineEdit* edit, QScrollBar* bar);
    void ShowHints(bool shown);
    bool ScrollBarKey(QScrollBar* bar, int key);
    void JobEnded();
    void WaitForJobEnd();
    platform::qt::HelpViewer& Help();

    QAction* N1 = nullptr; // the separator above "&About..."

    ui::PassParameterState state_;
    QString title_; // as set; the window shows it with Qt's "[*]" escaped
    QString helpFile_;
    bool hintsShown_ = true;
    QString lastOpenName_; // the name last chosen in each file dialog during this run
    QString lastSaveName_;

    engine::JobStatusDisplay statusDisplay_;
    JobTracker jobTracker_;
    engine::TFilterThread* job_ = nullptr; // the running job; cleared at its final posting
    bool closeWhenJobEnds_ = false;

    platform::qt::HelpViewer* help_ = nullptr; // made at the first help command; our child
    ui::JobReview review_; // the repairs of the running job, the review of the last completed
};
