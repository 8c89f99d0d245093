#pragma once

// The series window: one input varied over evenly spaced values, every
// other input as a given function reads it, the runs on every core in the
// background, and their results as they come: a table, one row a run, and
// a chart of each run's slope against the varied value. The runs chosen in
// the table go out by a signal.

#include "jobs/study_output.h"
#include "jobs/sweep.h"
#include "text/curve_csv.h"
#include "text/data_package.h"
#include "window/number_separators.h"
#include "window/save_dialog.h"
#include "window/series_inbox.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QCPErrorBars;
class QComboBox;
class QCPGraph;
class QCPTextElement;
class QCustomPlot;
class QItemSelection;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QSplitter;
class QTableView;
class TBackgroundSeries;
class TSeriesMap;
class TSeriesTableModel;
class TTimeLeft;
class QStackedWidget;

// The inputs a series starts from, as they stand when it starts; the input
// `varied` is not read. A bad entry throws the error to report.
using TSeriesInputs = std::function<TOrbitInputs(TSweepInput varied)>;

// The series' own limit of runs for each input, and of a grid of two.
constexpr std::size_t kMostSeriesRuns = 10000;
constexpr std::size_t kMostGridRuns = 100000;

class TSeriesWindow : public QWidget {
    Q_OBJECT

public:
    // Most rows whose runs go on the main chart at once.
    static constexpr int MostKeptRows = 8;

    // A window of its own, over `parent` if given; `inputs` gives the inputs
    // not varied. Its entries are read with `decimalSeparator`, and its chart
    // writes numbers with `chartSeparators`.
    TSeriesWindow(TSeriesInputs inputs, const QString& decimalSeparator,
                  const TNumberSeparators& chartSeparators = {}, QWidget* parent = nullptr);
    // Stops a series that still goes on and waits for its threads.
    ~TSeriesWindow() override;

    QComboBox* ParameterBox; // the input varied: e, dt, φ0 or ΔV
    QLineEdit* FromEdit;
    QLineEdit* ToEdit;
    QLineEdit* CountEdit;
    QPushButton* StartButton; // «Начать»
    QPushButton* StopButton;  // «Прервать»
    // What the next series adds to each run, with a column each and, for the
    // estimate, error bars of its slope on the chart.
    QCheckBox* StepErrorBox; // «Погрешность шага»
    QCheckBox* ReferenceBox; // «Эталон (физика)»
    QCheckBox* ErrorCheckBox; // «Проверка оценки»: the estimate with its run at dt/4
    QProgressBar* Progress;   // runs done of all, time left
    QTableView* Table;        // one row a run, in sweep order
    TSeriesTableModel* TableModel; // what Table shows, read from the results
    QCustomPlot* SlopeChart;  // the slope of each run against the varied value
    QCPGraph* SlopeGraph;
    QCPTextElement* SlopeTitle; // the figure shown and the inputs not varied
    QCPErrorBars* SlopeErrorBars; // +-|slope of the estimate| at each slope, with the estimate
    QLabel* Note; // why a selection was cut short
    // The optional second input, whose values make a grid with the first's.
    QComboBox* SecondParameterBox; // «—» (none), then the inputs of ParameterBox but the one chosen there
    QLineEdit* SecondFromEdit;
    QLineEdit* SecondToEdit;
    QLineEdit* SecondCountEdit;
    QStackedWidget* Charts;  // the slope chart for one input, the map for two
    QComboBox* FigureBox;    // the figure the map colours by
    TSeriesMap* Map;         // a grid's figure, a cell a run
    QPushButton* SaveTableButton;  // «Сохранить таблицу…», Ctrl+Shift+S
    QPushButton* SaveChartButton;  // «Сохранить диаграмму…», Ctrl+S
    QPushButton* SaveCurvesButton; // «Сохранить все кривые…»

    // Asks for the names of the files saved; tests put a function in its place.
    TSaveDialog SaveDialog;

    // Shows the window in front with the focus on the parameter list.
    void Open();

    // Reads the entries and the inputs and starts the series; a bad
    // entry goes to the error box and nothing starts. Nothing while one runs.
    void Start();

    // Stops the series under way: the runs finished stay, those cut short
    // are marked so and dropped; every result has arrived when it returns.
    void Stop();

    // The table as the command line's summary CSV, with the smoothed
    // columns in a half-sum series.
    void SaveTable();

    // The chart shown, the slopes or the map, as a PNG, SVG or PDF picture.
    void SaveChart();

    // Every run's points, and their smoothed curves in a half-sum series, as
    // the command line's curve CSV: "run1", "smoothed1"... by sweep index.
    void SaveCurves();

    // Whether a series goes on.
    bool IsRunning() const { return series_ != nullptr; }

    // The results so far, by sweep index.
    const TStudyRecords& Results() const { return results_; }

    // The axis of the last series started.
    const TSweepAxis& Axis() const { return axis_; }
    // Its second axis, in a grid.
    const std::optional<TSweepAxis>& SecondAxis() const { return secondAxis_; }

    // The figure the map shows for a result, as FigureBox chooses it.
    std::optional<double> MapFigure(const TStudyRecord& result) const;

signals:
    // A series has ended, by itself or stopped; its results have all arrived.
    void SeriesEnded();

    // A series has started (true) or ended (false).
    void RunningChanged(bool running);

    // The selected rows' curves, in sweep order: a run's smoothed curve
    // where it has one, its points otherwise; empty when none is selected.
    void CurvesChosen(const std::vector<TCurve>& curves);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The set-up steps of the constructor, in their order.
    void CreateEntries();
    void CreateTable();
    void CreateCharts(const TNumberSeparators& chartSeparators);
    void ConnectControls();
    void LayOut();
    void SetTabOrder();

    TSweep ReadSweep() const;
    double Number(const QLineEdit* edit) const;
    void ParameterChosen(int index);
    void OfferSecondInputs(int first);
    void BeginTable(const TSweep& sweep);
    void ShowResult(std::size_t index, std::shared_ptr<const TStudyRecord> shown);
    void ShowStopped(std::size_t index);
    void EndSeries(const std::string& failure);
    void ShowProgress();
    void TakeResults(bool all);
    // Called from the series' thread by name, so that nothing it made is
    // read here but through the inbox.
    Q_INVOKABLE void TakeWaitingResults() { TakeResults(false); }
    void SelectionChanged(const QItemSelection& added);
    void LimitSelection(const QItemSelection& added);
    void ChooseSelectedRuns();
    void SaveCsv(const QString& caption, const std::function<std::string()>& csv);
    std::vector<TCurveSource> RunSources() const;
    bool EntriesHaveFocus() const;
    void SetEntriesEnabled(bool enabled);
    std::optional<TSweepAxis> ReadSecondAxis(TSweepInput first) const;
    void SecondParameterChosen(int index);
    void BeginMap();
    void FigureChosen();
    void ShowFigureFirst();
    void GiveTableItsWidth(int columns);
    QString FixedInputsText() const;
    void MapCellClicked(std::size_t index, Qt::KeyboardModifiers modifiers);
    QString MapCellText(std::size_t index) const;

    QSplitter* resultsSplit_ = nullptr; // the table beside the charts

    TSeriesInputs inputs_;
    QString decimalSeparator_;
    std::string decimalSeparatorUtf8_;
    TSweepAxis axis_;
    std::optional<TSweepAxis> secondAxis_;
    TSweep sweep_;
    TStudyOptions output_; // a half-sum series: smoothed figures and curves
    TStudyRecords results_;
    std::multimap<double, double> slopeErrors_; // the error bars by value varied
    std::size_t done_ = 0;
    QElapsedTimer clock_;
    std::unique_ptr<TTimeLeft> timeLeft_;
    TSeriesInbox inbox_; // results from the series' thread
    // Posts to this window: stopped and joined before the window goes.
    std::unique_ptr<TBackgroundSeries> series_;
};
