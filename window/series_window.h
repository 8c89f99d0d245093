#pragma once

// The series window: one input varied over evenly spaced values, every
// other input as a given function reads it, the runs on every core in the
// background, and their results as they come: a table, one row a run, and
// a chart of each run's slope against the varied value. The runs chosen in
// the table go out by a signal.

#include "jobs/series_document.h"
#include "text/curve_csv.h"
#include "text/data_package.h"
#include "window/number_separators.h"
#include "window/save_dialog.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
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
class TSeriesMap;
class TSeriesTableModel;
class QStackedWidget;

// The inputs a series starts from, as they stand when it starts; the input
// `varied` is not read. A bad entry throws the error to report.
using TSeriesInputs = std::function<TOrbitInputs(TSweepInput varied)>;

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

    // The controls, by their object names.
    QComboBox* ParameterBox() const { return parameterBox_; } // the input varied: e, dt, φ0 or ΔV
    QLineEdit* FromEdit() const { return fromEdit_; }
    QLineEdit* ToEdit() const { return toEdit_; }
    QLineEdit* CountEdit() const { return countEdit_; }
    QPushButton* StartButton() const { return startButton_; } // «Начать»
    QPushButton* StopButton() const { return stopButton_; }   // «Прервать»
    // What the next series adds to each run, with a column each and, for the
    // estimate, error bars of its slope on the chart.
    QCheckBox* StepErrorBox() const { return stepErrorBox_; }   // «Погрешность шага»
    QCheckBox* ReferenceBox() const { return referenceBox_; }   // «Эталон (физика)»
    QCheckBox* ErrorCheckBox() const { return errorCheckBox_; } // «Проверка оценки»: the estimate with its run at dt/4
    QProgressBar* Progress() const { return progressBar_; }     // runs done of all, time left
    QTableView* Table() const { return table_; }                // one row a run, in sweep order
    TSeriesTableModel* TableModel() const { return tableModel_; } // what Table shows
    QCustomPlot* SlopeChart() const { return slopeChart_; }     // the slope of each run against the varied value
    QCPGraph* SlopeGraph() const { return slopeGraph_; }
    QCPTextElement* SlopeTitle() const { return slopeTitle_; }  // the figure shown and the inputs not varied
    QCPErrorBars* SlopeErrorBars() const { return slopeErrorBars_; } // +-|slope of the estimate| at each slope
    QLabel* Note() const { return note_; }                      // why a selection was cut short
    QLabel* RowNote() const { return rowNote_; }                // the current row's note, whole
    // The optional second input, whose values make a grid with the first's.
    QComboBox* SecondParameterBox() const { return secondParameterBox_; } // «—», then the other inputs
    QLineEdit* SecondFromEdit() const { return secondFromEdit_; }
    QLineEdit* SecondToEdit() const { return secondToEdit_; }
    QLineEdit* SecondCountEdit() const { return secondCountEdit_; }
    QStackedWidget* Charts() const { return charts_; }          // the slope chart for one input, the map for two
    QComboBox* FigureBox() const { return figureBox_; }         // the figure the map colours by
    TSeriesMap* Map() const { return map_; }                    // a grid's figure, a cell a run
    QPushButton* SaveTableButton() const { return saveTableButton_; }   // «Сохранить таблицу…», Ctrl+Shift+S
    QPushButton* SaveChartButton() const { return saveChartButton_; }   // «Сохранить диаграмму…», Ctrl+S
    QPushButton* SaveCurvesButton() const { return saveCurvesButton_; } // «Сохранить все кривые…»

    // Asks for the names of the files saved; tests put a function in its place.
    TSaveDialog& SaveDialog() { return saveDialog_; }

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
    bool IsRunning() const { return document_->IsRunning(); }

    // The results so far, by sweep index.
    const TStudyRecords& Results() const { return document_->Results(); }

    // The axis of the last series started.
    const TSweepAxis& Axis() const { return document_->Axis(); }
    // Its second axis, in a grid.
    const std::optional<TSweepAxis>& SecondAxis() const { return document_->SecondAxis(); }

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
    void ShowResult(const TSeriesResult& result);
    void EndSeries(const std::string& failure);
    void ShowProgress();
    void TakeResults(bool all);
    // Called from the series' thread by name, so that nothing it made is
    // read here but through the inbox.
    Q_INVOKABLE void TakeWaitingResults() { TakeResults(false); }
    void SelectionChanged(const QItemSelection& added);
    void ShowRowNote();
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

    QComboBox* parameterBox_;
    QLineEdit* fromEdit_;
    QLineEdit* toEdit_;
    QLineEdit* countEdit_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QCheckBox* stepErrorBox_;
    QCheckBox* referenceBox_;
    QCheckBox* errorCheckBox_;
    QProgressBar* progressBar_;
    QTableView* table_;
    TSeriesTableModel* tableModel_;
    QCustomPlot* slopeChart_;
    QCPGraph* slopeGraph_;
    QCPTextElement* slopeTitle_;
    QCPErrorBars* slopeErrorBars_;
    QLabel* note_;
    QLabel* rowNote_;
    QComboBox* secondParameterBox_;
    QLineEdit* secondFromEdit_;
    QLineEdit* secondToEdit_;
    QLineEdit* secondCountEdit_;
    QStackedWidget* charts_;
    QComboBox* figureBox_;
    TSeriesMap* map_;
    QPushButton* saveTableButton_;
    QPushButton* saveChartButton_;
    QPushButton* saveCurvesButton_;
    TSaveDialog saveDialog_;
    QSplitter* resultsSplit_ = nullptr; // the table beside the charts

    TSeriesInputs inputs_;
    QString decimalSeparator_;
    std::string decimalSeparatorUtf8_;
    QElapsedTimer clock_;
    // The series, its results and its progress; its thread posts to this
    // window and is stopped and joined before the window goes.
    std::unique_ptr<TSeriesDocument> document_;
};
