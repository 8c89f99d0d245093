#pragma once

// The main window: the input fields, the drift switch, the three plotting
// modes, the four commands and the chart. A run goes on a worker
// thread: the window stays live, shows the points as they come and can stop
// the run. Curves can be kept on the chart for comparison, and the chart
// saved as a picture or as data, from its menu or by shortcut.

#include "jobs/form_document.h"
#include "orbit/types.h"
#include "text/curve_csv.h"
#include "window/number_separators.h"
#include "window/save_dialog.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QCloseEvent;
class QCustomPlot;
class QEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QTimer;
class TAccuracyLayers;
class TNoteBox;
class TStandOutMarks;
class TChartExplorer;
class TChartSeries;
class TChartWindow;
class TInputGate;
class TKeptCurves;
class TRunFrame;
class TRunProgressDisplay;

// How long a run lasts before the window shows it. A run shorter than these
// changes nothing in the window until its end: the default run (0.3 to
// 0.4 s) neither flashes nor has its end wait for a repaint of the chart.
struct TRunTimings {
    int ProgressDelay = 500;   // ms a run lasts before its points and RunProgress show
    int LooksDelay = 500;      // ms a run lasts before the form looks busy
    int RefreshInterval = 250; // ms between two showings of a run's points
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // `decimalSeparator` is the one the four fields are read with, and the
    // one the chart writes its numbers with; the chart groups digits with
    // `groupSeparator`, or with the other one of "." and "," where the two
    // separators are the same.
    explicit TForm1(const QString& decimalSeparator = QLocale::system().decimalPoint(),
                    const QString& groupSeparator = QLocale::system().groupSeparator(), QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by the names the form gives them (their object names too).
    QCustomPlot* Chart1() const { return chart1_; }
    QLineEdit* Edit1() const { return edit1_; }
    QLineEdit* Edit2() const { return edit2_; }
    QLineEdit* Edit3() const { return edit3_; }
    QLineEdit* Edit4() const { return edit4_; }
    QPushButton* Button1() const { return button1_; }
    QPushButton* Button2() const { return button2_; }
    QPushButton* Button3() const { return button3_; }
    QPushButton* Button4() const { return button4_; }
    QRadioButton* RadioButton1() const { return radioButton1_; }
    QRadioButton* RadioButton2() const { return radioButton2_; }
    QRadioButton* RadioButton3() const { return radioButton3_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QLabel* Label1() const { return labels_[0]; }
    QLabel* Label2() const { return labels_[1]; }
    QLabel* Label3() const { return labels_[2]; }
    QLabel* Label4() const { return labels_[3]; }
    QLabel* Label5() const { return labels_[4]; }
    QLabel* Label6() const { return labels_[5]; }
    QLabel* Label7() const { return labels_[6]; }

    TChartSeries* Series1() const { return series1_.get(); } // raw results, red
    TChartSeries* Series2() const { return series2_.get(); } // smoothed semi-axis, green

    TChartExplorer* ChartExplorer() const { return chartExplorer_; } // zoom, pan, tooltip and menu of Chart1
    QProgressBar* RunProgress() const { return runProgressBar_; } // below Chart1 while a long run goes on
    QPushButton* StopButton() const { return stopButton_; }       // "Прервать", beside RunProgress
    QLabel* RunStatus() const { return runStatus_; }              // below Chart1: how the last run ended
    TKeptCurves* KeptCurves() const { return keptCurves_; }       // curves kept on Chart1, with their legend
    TSaveDialog& SaveDialog() { return saveDialog_; }             // where saving asks for a file; tests script its Ask

    // The commands beyond the four buttons, in the chart's menu with their
    // shortcuts, which work wherever the focus is in the window.
    QAction* KeepAction() const { return keepAction_; }               // "Оставить для сравнения", Ctrl+D
    QAction* RemoveKeptAction() const { return removeKeptAction_; }   // "Убрать сравнения", Ctrl+Shift+D
    QAction* SavePictureAction() const { return savePictureAction_; } // "Сохранить рисунок…", Ctrl+S
    QAction* SaveDataAction() const { return saveDataAction_; }       // "Сохранить данные…", Ctrl+Shift+S
    QAction* CopyAction() const { return copyAction_; }               // "Сохр. в буфер", Ctrl+Shift+C
    QAction* SeriesAction() const { return seriesAction_; }           // "Серия расчётов…", Ctrl+R
    QAction* CalculateAction() const { return calculateAction_; }     // Button1Click: F5, Ctrl+Enter
    QAction* EvolutionAction() const { return evolutionAction_; }     // Button3Click: Ctrl+G
    // Switches kept for the following runs until switched off; all off at start-up.
    QAction* StepErrorAction() const { return stepErrorAction_; } // "Погрешность шага", F7
    // "Проверка оценки", Shift+F7: the estimate with its check by a run at
    // dt/4; switching it on switches F7 on, F7 off switches it off.
    QAction* ErrorCheckAction() const { return errorCheckAction_; }
    QAction* ReferenceAction() const { return referenceAction_; }     // "Эталон (физика)", F8
    // "Уточнённая кривая", Shift+F8: the curve extrapolated to a vanishing
    // step from the estimate's runs; switching it on switches F7 on.
    QAction* ExtrapolatedAction() const { return extrapolatedAction_; }
    QAction* ChartWindowAction() const { return chartWindowAction_; } // "График в отдельном окне", F9
    QAction* HelpAction() const { return helpAction_; }               // "Справка", F1
    TChartWindow* ChartWindow() const { return chartWindow_; }        // where ChartWindowAction shows Chart1
    TAccuracyLayers* AccuracyLayers() const { return accuracyLayers_; } // the live curve's band and reference
    TNoteBox* NoteBox() const { return noteBox_; } // the shown run's note, whole, inside Chart1's plotting area
    TStandOutMarks* StandOutMarks() const { return standOutMarks_; } // the deciding and the marked points shown

    TRunTimings& Timings() { return timings_; }

    // What the window shows, as its document hands it out: the last run's
    // record, the study shown, the live curves.
    std::shared_ptr<const TFormSnapshot> Shown() const;
    // The document itself, for commands beyond the form's controls.
    TFormDocument& Document() { return *document_; }

    // How far the estimate and the reference of the last run have come.
    const TAccuracyProgress& AccuracyProgress() const;

    // Whether the estimate or the reference still runs after its run.
    bool IsAccuracyRunning() const;

    void Button1Click(); // Calculate
    void Button2Click(); // Exit
    void Button3Click(); // Semi-axis evolution
    void Button4Click(); // Copy

    // Asks for the series window ("Серия расчётов…"): emits SeriesRequested.
    void OpenSeriesWindow();

    // Shows Chart1 in its own window, or gives it back to the form when it is there.
    void ToggleChartWindow();

    // The short help on the accuracy figures and the keys, in a box.
    void ShowHelp();

    // The mode of the checked radio button.
    TPlotMode CheckedMode() const;

    // The fields as a run's inputs, converted in the form's order: Edit1,
    // Edit2, Edit3, then Edit4; the field of `notRead` is skipped and its
    // input left 0. `afterAngle`, when given, runs between Edit3 and Edit4
    // with the inputs read so far. A bad field throws the conversion error.
    TOrbitInputs FieldInputs(std::optional<TSweepInput> notRead = std::nullopt,
                             const std::function<void(const TOrbitInputs&)>& afterAngle = {}) const;

    // The separator the fields are read with, and those the chart writes with.
    QString DecimalSeparator() const { return QString::fromStdString(decimalSeparator_); }
    const TNumberSeparators& ChartSeparators() const { return chartSeparators_; }

    // The curves chosen elsewhere (a series' runs) replace the kept curves;
    // the view is scaled to every curve unless a run goes on.
    void ShowChosenCurves(const std::vector<TCurve>& curves);

    // Whether a series of runs goes on elsewhere: Calculate then waits.
    void SetSeriesRunning(bool running) { seriesRunning_ = running; }

    // Keeps the curves the chart shows as curves of the last run; a line in
    // RunStatus says when the oldest kept curve made room. Nothing during a
    // run or before one has ended.
    void KeepShownCurves();

    // Removes every kept curve.
    void RemoveKeptCurves();

    // Saves the chart as a picture file the user names.
    void SaveChartPicture();

    // Saves the curves the chart shows as a CSV file the user names.
    void SaveShownData();

    // Whether a run goes on.
    bool IsRunning() const;

    // Stops the run (Esc, "Прервать"): the points found so far stay, the
    // smoothing stays forbidden; the form is ready when this returns.
    void StopRun();

    // Switching any of the three on or off ("Погрешность шага", "Проверка
    // оценки", "Эталон (физика)").
    void AccuracySwitched();

signals:
    // The estimate and the reference asked for have all ended, and the
    // chart and the status line show them.
    void AccuracyFinished();

    // A Calculate has handed its run to the worker.
    void RunStarted();

    // A run has ended and the form shows its result; an error box it
    // brought has been closed.
    void RunFinished();

    // "Серия расчётов…" was asked for.
    void SeriesRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // How a command leaves the view: as the user zoomed and panned it, or
    // scaled to all points, for a command that changed them.
    enum class TViewAfter { AsLeft, AllPoints };

    void SetLook();
    void CreateChart();
    void CreateControls();
    void ConnectControls();
    void SetTabOrder();
    void CreateKeys();
    void CreateActions();
    QAction* AddAction(const QString& text, const QKeySequence& shortcut, void (TForm1::*command)());
    void EnableRunBlockedActions(bool enabled);
    void RunCommand(const std::function<void()>& command, TViewAfter view);
    void StartRun();
    void StudyNews();
    void ShowRunProgress();
    void FinishRun(const TFormNews& news);
    void DropRun();
    void DrawCurves(const TFormSnapshot& shown);
    TFormFields Fields() const;
    void KeepCheckedModeTabStop();
    void FitFrame();
    TAccuracyWanted WantedAccuracy() const;
    void ShowAccuracyEnd(const TFormNews& news);
    void ClearShownAccuracy();
    void ShowAccuracy();
    void ShowRunStatus(const TFormSnapshot& shown);

    QCustomPlot* chart1_;
    QLineEdit* edit1_;
    QLineEdit* edit2_;
    QLineEdit* edit3_;
    QLineEdit* edit4_;
    QPushButton* button1_;
    QPushButton* button2_;
    QPushButton* button3_;
    QPushButton* button4_;
    QRadioButton* radioButton1_;
    QRadioButton* radioButton2_;
    QRadioButton* radioButton3_;
    QCheckBox* checkBox1_;
    QLabel* labels_[7];
    std::unique_ptr<TChartSeries> series1_;
    std::unique_ptr<TChartSeries> series2_;
    TChartExplorer* chartExplorer_;
    QProgressBar* runProgressBar_;
    QPushButton* stopButton_;
    QLabel* runStatus_;
    TKeptCurves* keptCurves_;
    TSaveDialog saveDialog_;
    QAction* keepAction_;
    QAction* removeKeptAction_;
    QAction* savePictureAction_;
    QAction* saveDataAction_;
    QAction* copyAction_;
    QAction* seriesAction_;
    QAction* calculateAction_;
    QAction* evolutionAction_;
    QAction* stepErrorAction_;
    QAction* errorCheckAction_;
    QAction* referenceAction_;
    QAction* extrapolatedAction_;
    QAction* chartWindowAction_;
    QAction* helpAction_;
    TChartWindow* chartWindow_;
    TAccuracyLayers* accuracyLayers_;
    TNoteBox* noteBox_;
    TStandOutMarks* standOutMarks_;
    TRunTimings timings_;

    std::string decimalSeparator_; // UTF-8
    TNumberSeparators chartSeparators_;
    bool seriesRunning_ = false;
    bool frameFitted_ = false;

    TInputGate* inputGate_;
    QShortcut* stopShortcut_;
    QTimer* runRefresh_;
    QElapsedTimer runClock_;
    std::unique_ptr<TRunProgressDisplay> runProgress_;
    std::unique_ptr<TRunProgressDisplay> chartWindowProgress_; // the same in the chart's own window
    std::unique_ptr<TRunFrame> runFrame_;
    // The study, the last run and the curves shown; its news posts to this
    // form: ~TForm1 stops and joins its workers first.
    std::unique_ptr<TFormDocument> document_;
};
