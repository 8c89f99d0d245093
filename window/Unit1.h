#pragma once

// The main window: the input fields, the drift switch, the three plotting
// modes, the four commands and the chart. A run goes on a worker
// thread: the window stays live, shows the points as they come and can stop
// the run. Curves can be kept on the chart for comparison, and the chart
// saved as a picture or as data, from its menu or by shortcut.

#include "jobs/accuracy_record.h"
#include "jobs/run_record.h"
#include "jobs/study_output.h"
#include "jobs/sweep.h"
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
class TChartExplorer;
class TChartSeries;
class TChartWindow;
class TInputGate;
class TKeptCurves;
class TRunFrame;
class TRunProgressDisplay;
class TWindowStudy;

// Whether "Эволюция полуоси" may smooth: set by a run in pmHalfSumOfApsides,
// cleared at every Calculate, left alone by the smoothing.
extern bool SmoothingAllowed;

// The work arrays of the last smoothing, n - 2 long each.
extern std::vector<double> SmoothX;
extern std::vector<double> SmoothY;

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

    QCustomPlot* Chart1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* Button1;
    QPushButton* Button2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox1;
    QLineEdit* Edit4;
    QRadioButton* RadioButton3;
    QPushButton* Button3;
    QPushButton* Button4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

    std::unique_ptr<TChartSeries> Series1; // raw results, red
    std::unique_ptr<TChartSeries> Series2; // smoothed semi-axis, green

    TChartExplorer* ChartExplorer; // zoom, pan, tooltip and context menu of Chart1
    QProgressBar* RunProgress;     // below Chart1, clear of its curves, while a long run goes on
    QPushButton* StopButton;       // "Прервать", beside RunProgress
    QLabel* RunStatus;             // below Chart1: how the last run ended
    TKeptCurves* KeptCurves;       // curves kept on Chart1 for comparison, with their legend
    TSaveDialog SaveDialog;        // where the saving commands ask for a file; tests script its Ask

    // The commands beyond the four buttons, in the chart's menu with their
    // shortcuts, which work wherever the focus is in the window.
    QAction* KeepAction;        // "Оставить для сравнения", Ctrl+D
    QAction* RemoveKeptAction;  // "Убрать сравнения", Ctrl+Shift+D
    QAction* SavePictureAction; // "Сохранить рисунок…", Ctrl+S
    QAction* SaveDataAction;    // "Сохранить данные…", Ctrl+Shift+S
    QAction* CopyAction;        // "Сохр. в буфер", Ctrl+Shift+C: Button4Click
    QAction* SeriesAction;      // "Серия расчётов…", Ctrl+R
    QAction* CalculateAction;   // Button1Click: F5, Ctrl+Enter
    QAction* EvolutionAction;   // Button3Click: Ctrl+G
    // Switches kept for the following runs until switched off; all off at start-up.
    QAction* StepErrorAction; // "Погрешность шага", F7: the band of the step-halving estimate
    // "Проверка оценки", Shift+F7: the estimate with its check by a run at
    // dt/4; switching it on switches F7 on, F7 off switches it off.
    QAction* SelfCheckAction;
    QAction* ReferenceAction; // "Эталон (физика)", F8: the physical reference as a curve
    // "Уточнённая кривая", Shift+F8: the curve extrapolated to a vanishing
    // step from the estimate's runs; switching it on switches F7 on.
    QAction* ExtrapolatedAction;
    QAction* ChartWindowAction; // "График в отдельном окне", F9: Chart1 in a window of its own, and back
    QAction* HelpAction;        // "Справка", F1: the accuracy figures and the keys
    TChartWindow* ChartWindow;  // where ChartWindowAction shows Chart1
    TAccuracyLayers* AccuracyLayers; // the live curve's band and reference on Chart1
    // A run shorter than these changes nothing in the window until its end:
    // the default run (0.3 to 0.4 s) neither flashes nor has its end wait
    // for a repaint of the chart.
    int RunProgressDelay = 500;    // ms a run lasts before its points and RunProgress show
    int InputLooksDelay = 500;     // ms a run lasts before the form looks busy
    int RunRefreshInterval = 250;  // ms between two showings of a run's points

    // The record of the last run, from its end until the next Calculate.
    std::optional<TRunRecord> LastRun;

    // The last run with the estimate and the reference the switches show,
    // once they have ended; what the chart, the files and kept curves take
    // them from.
    std::optional<TStudyRecord> ShownStudy;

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
    // with the inputs read so far: Calculate forms p and r0 there, so that
    // their fault comes before a conversion error of Edit4. A bad field
    // throws the conversion error.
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
    void FinishRun(TRunRecord record);
    void DropRun();
    void FillSeries1(const std::vector<TChartPoint>& points);
    double FieldValue(const QLineEdit* edit) const;
    void KeepCheckedModeTabStop();
    void FitFrame();
    TAccuracyWanted WantedAccuracy() const;
    void StopAccuracy();
    void ClearShownAccuracy();
    void ShowAccuracy();
    void ShowRunStatus();

    std::string decimalSeparator_; // UTF-8
    TNumberSeparators chartSeparators_;
    bool seriesRunning_ = false;
    bool frameFitted_ = false;

    TInputGate* inputGate_;
    QShortcut* stopShortcut_;
    QTimer* runRefresh_;
    QElapsedTimer runClock_;
    std::unique_ptr<TRunProgressDisplay> runProgress_;
    std::unique_ptr<TRunFrame> runFrame_;
    std::vector<TChartPoint> runPoints_; // shown so far
    // The run with its estimate and reference; its news posts to this
    // form: ~TForm1 stops and joins its workers first.
    std::unique_ptr<TWindowStudy> study_;
};
