#include "window/series_window.h"

#include "jobs/background_series.h"
#include "jobs/run_pool.h"
#include "text/number_text.h"
#include "text/point_text.h"
#include "window/chart.h"
#include "window/chart_export.h"
#include "window/error_report.h"
#include "window/file_write.h"
#include "window/range_ticker.h"
#include "window/run_status.h"

#include <QBrush>
#include <QByteArray>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The inputs a series can vary, in the order of the list, with what the
// table's first column and the chart's bottom axis call them and the
// entries a choice fills in (written with a point).
struct TParameter {
    TSweepInput Input;
    const char* Name;
    const char* Title;
    const char* From;
    const char* To;
    const char* Count;
};

const TParameter kParameters[] = {
    {TSweepInput::Eccentricity, "эксцентриситет", "эксцентриситет", "0.001", "0.01", "10"},
    {TSweepInput::Step, "шаг", "шаг, с", "1", "10", "10"},
    {TSweepInput::Angle, "стартовый угол", "стартовый угол, рад", "0", "6.2832", "36"},
    {TSweepInput::VelocityIncrement, "добавка скорости", "добавка скорости, м/с", "0", "1", "11"},
};

const TParameter& ParameterOf(TSweepInput input)
{
    return *std::find_if(std::begin(kParameters), std::end(kParameters),
                         [input](const TParameter& parameter) { return parameter.Input == input; });
}

// The columns: the value varied, how the run ended, its points, then its
// figures: the smoothed change and slope in a half-sum series, the slope
// in any other; then, as asked for, the largest step error and deviation
// from the reference, smoothed in a half-sum series.
enum TColumn { cValue, cStatus, cPoints, cFirstFigure };

const QString kTitle = QStringLiteral("Серия расчётов");

// The status of a run not yet ended.
const QString kWaiting = QString::fromStdString(WaitingText());

// A run that faulted or whose step was refused.
const QColor kFailedRowColour(255, 150, 150);

// The slope chart's line and markers, red as the main chart's points.
const QColor kSlopeColour(255, 0, 0);

// A count that is not a whole number from 1 to kMostSeriesRuns.
struct TSeriesCountError : std::runtime_error {
    TSeriesCountError() : std::runtime_error("Число расчётов должно быть целым, от 1 до 10 000") {}
};

// Both axes scaled to the points with a margin, so that the first and the
// last marker show whole.
void ShowAllSlopes(QCustomPlot* chart, QCustomPlot::RefreshPriority priority = QCustomPlot::rpRefreshHint)
{
    chart->rescaleAxes();
    chart->xAxis->scaleRange(1.1);
    chart->yAxis->scaleRange(1.1);
    chart->replot(priority);
}

// The main chart's look and numbers, with one red line through marked points.
QCPGraph* SetUpSlopeChart(QCustomPlot* chart, const TNumberSeparators& separators)
{
    SetUpChartPanel(chart, separators);
    // As many decimals as the range of a sweep needs: a step sweep's slopes
    // differ in the fourth.
    chart->xAxis->setTicker(QSharedPointer<TRangeDigitsTicker>::create(separators));
    chart->yAxis->setTicker(QSharedPointer<TRangeDigitsTicker>::create(separators));
    chart->yAxis->setLabel(QStringLiteral("м/сут"));
    chart->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    QCPGraph* graph = AddChartLine(chart, kSlopeColour);
    ShowPointMarkers(graph, kSlopeColour);
    return graph;
}

QTableWidgetItem* Cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

} // namespace

TSeriesWindow::TSeriesWindow(TSeriesInputs inputs, const QString& decimalSeparator,
                             const TNumberSeparators& chartSeparators, QWidget* parent)
    : QWidget(parent, Qt::Window), inputs_(std::move(inputs)), decimalSeparator_(decimalSeparator),
      decimalSeparatorUtf8_(decimalSeparator.toStdString())
{
    setObjectName(QStringLiteral("SeriesWindow"));
    setWindowTitle(kTitle);

    ParameterBox = new QComboBox(this);
    ParameterBox->setObjectName(QStringLiteral("ParameterBox"));
    for (const TParameter& parameter : kParameters)
        ParameterBox->addItem(QString::fromUtf8(parameter.Name));
    FromEdit = new QLineEdit(this);
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    ToEdit = new QLineEdit(this);
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    CountEdit = new QLineEdit(this);
    CountEdit->setObjectName(QStringLiteral("CountEdit"));
    StartButton = new QPushButton(QStringLiteral("Начать"), this);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    StopButton = new QPushButton(QStringLiteral("Прервать"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setToolTip(QStringLiteral("Esc"));
    StopButton->setEnabled(false);
    StepErrorBox = new QCheckBox(QStringLiteral("Погрешность шага"), this);
    StepErrorBox->setObjectName(QStringLiteral("StepErrorBox"));
    ReferenceBox = new QCheckBox(QStringLiteral("Эталон (физика)"), this);
    ReferenceBox->setObjectName(QStringLiteral("ReferenceBox"));
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QString());

    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the table for the next control; the arrows move within it.
    Table->setTabKeyNavigation(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->setDefaultSectionSize(20);
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    SaveTableButton = new QPushButton(QStringLiteral("Сохранить таблицу…"), this);
    SaveTableButton->setObjectName(QStringLiteral("SaveTableButton"));
    SaveTableButton->setToolTip(QStringLiteral("Ctrl+Shift+S"));
    SaveChartButton = new QPushButton(QStringLiteral("Сохранить диаграмму…"), this);
    SaveChartButton->setObjectName(QStringLiteral("SaveChartButton"));
    SaveChartButton->setToolTip(QStringLiteral("Ctrl+S"));
    SaveCurvesButton = new QPushButton(QStringLiteral("Сохранить все кривые…"), this);
    SaveCurvesButton->setObjectName(QStringLiteral("SaveCurvesButton"));

    SlopeChart = new QCustomPlot(this);
    SlopeChart->setObjectName(QStringLiteral("SlopeChart"));
    SlopeChart->setMinimumSize(360, 300);
    SlopeGraph = SetUpSlopeChart(SlopeChart, chartSeparators);
    SlopeErrorBars = new QCPErrorBars(SlopeChart->xAxis, SlopeChart->yAxis);
    SlopeErrorBars->setDataPlottable(SlopeGraph);
    SlopeErrorBars->setErrorType(QCPErrorBars::etValueError);
    SlopeErrorBars->setPen(QPen(kSlopeColour, 1));

    connect(ParameterBox, &QComboBox::currentIndexChanged, this, &TSeriesWindow::ParameterChosen);
    connect(StartButton, &QPushButton::clicked, this, &TSeriesWindow::Start);
    connect(StopButton, &QPushButton::clicked, this, &TSeriesWindow::Stop);
    for (QLineEdit* edit : {FromEdit, ToEdit, CountEdit})
        connect(edit, &QLineEdit::returnPressed, this, &TSeriesWindow::Start);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &TSeriesWindow::Stop);
    connect(SaveTableButton, &QPushButton::clicked, this, &TSeriesWindow::SaveTable);
    connect(SaveChartButton, &QPushButton::clicked, this, &TSeriesWindow::SaveChart);
    connect(SaveCurvesButton, &QPushButton::clicked, this, &TSeriesWindow::SaveCurves);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, this,
            &TSeriesWindow::SaveTable);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            &TSeriesWindow::SaveChart);
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TSeriesWindow::SelectionChanged);
    connect(SlopeChart, &QCustomPlot::mouseDoubleClick, this, [this] { ShowAllSlopes(SlopeChart); });

    auto* entries = new QGridLayout;
    const std::pair<const char*, QWidget*> labelled[] = {
        {"Параметр", ParameterBox}, {"от", FromEdit}, {"до", ToEdit}, {"число", CountEdit}};
    for (int column = 0; column < static_cast<int>(std::size(labelled)); ++column) {
        auto* label = new QLabel(QString::fromUtf8(labelled[column].first), this);
        label->setBuddy(labelled[column].second);
        entries->addWidget(label, 0, column);
        entries->addWidget(labelled[column].second, 1, column);
    }
    entries->addWidget(StepErrorBox, 1, 4);
    entries->addWidget(ReferenceBox, 1, 5);
    entries->addWidget(StartButton, 1, 6);
    entries->addWidget(StopButton, 1, 7);
    entries->setColumnStretch(8, 1);
    auto* results = new QSplitter(this);
    results->addWidget(Table);
    results->addWidget(SlopeChart);
    results->setStretchFactor(0, 1);
    results->setSizes({660, 380});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entries);
    layout->addWidget(Progress);
    layout->addWidget(results, 1);
    auto* saving = new QHBoxLayout;
    for (QWidget* button : {SaveTableButton, SaveChartButton, SaveCurvesButton})
        saving->addWidget(button);
    saving->addWidget(Note, 1);
    layout->addLayout(saving);

    QWidget* const tabOrder[] = {ParameterBox, FromEdit,   ToEdit,          CountEdit,       StepErrorBox,
                                 ReferenceBox, StartButton, StopButton,     Table,           SaveTableButton,
                                 SaveChartButton, SaveCurvesButton};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    ParameterChosen(0);
    resize(1060, 640);
}

TSeriesWindow::~TSeriesWindow() { series_.reset(); }

void TSeriesWindow::Open()
{
    show();
    raise();
    activateWindow();
    ParameterBox->setFocus();
}

void TSeriesWindow::ParameterChosen(int index)
{
    const TParameter& parameter = kParameters[index];
    const auto written = [this](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1Char('.'), decimalSeparator_);
    };
    FromEdit->setText(written(parameter.From));
    ToEdit->setText(written(parameter.To));
    CountEdit->setText(written(parameter.Count));
}

double TSeriesWindow::Number(const QLineEdit* edit) const
{
    return TextToDouble(edit->text().toStdString(), decimalSeparatorUtf8_);
}

// The entries first, then the other inputs; the input varied is not read.
TSweep TSeriesWindow::ReadSweep() const
{
    TSweepAxis axis;
    axis.Input = kParameters[ParameterBox->currentIndex()].Input;
    axis.From = Number(FromEdit);
    axis.To = Number(ToEdit);
    const double count = Number(CountEdit);
    if (!(count >= 1 && count <= static_cast<double>(kMostSeriesRuns) && count == std::floor(count)))
        throw TSeriesCountError();
    axis.Count = static_cast<std::size_t>(count);

    TSweep sweep;
    sweep.Base = inputs_(axis.Input);
    SetSweepInput(sweep.Base, axis.Input, axis.From);
    sweep.Axes.push_back(axis);
    return sweep;
}

void TSeriesWindow::Start()
{
    if (IsRunning())
        return;
    TSweep sweep;
    try {
        sweep = ReadSweep();
    } catch (const std::exception& error) {
        ReportError(error, this);
        return;
    }
    axis_ = sweep.Axes.front();
    output_ = TStudyOptions{sweep.Base.Mode == pmHalfSumOfApsides, StepErrorBox->isChecked(),
                            ReferenceBox->isChecked()};
    results_.assign(axis_.Count, std::nullopt);
    done_ = 0;
    BeginTable(sweep);
    clock_.start();
    ShowProgress();

    const TStudyOptions output = output_;
    // Both run on the series' thread; the window takes their news on its own.
    auto delivered = [this, output](std::size_t index, TRunRecord&& record) {
        if (record.Outcome == TRunOutcome::Stopped) {
            QMetaObject::invokeMethod(this, [this, index] { ShowStopped(index); }, Qt::QueuedConnection);
            return;
        }
        auto result = std::make_shared<TStudyRecord>(StudyRecord(std::move(record), output));
        QMetaObject::invokeMethod(
            this, [this, index, result] { ShowResult(index, std::move(*result)); }, Qt::QueuedConnection);
    };
    auto ended = [this](const std::string& failure) {
        QMetaObject::invokeMethod(this, [this, failure] { EndSeries(failure); }, Qt::QueuedConnection);
    };
    const TRunJob job = [output](const TOrbitInputs& inputs, const TRunProgress& progress) {
        return StudyRun(inputs, output, progress);
    };
    series_ = std::make_unique<TBackgroundSeries>(sweep, DefaultWorkerCount(), delivered, ended, job);

    // The focus leaves the entries and «Начать» for «Прервать», and comes
    // back to «Начать» at the end.
    const bool entriesHadFocus = EntriesHaveFocus();
    SetEntriesEnabled(false);
    StopButton->setEnabled(true);
    if (entriesHadFocus)
        StopButton->setFocus();
    emit RunningChanged(true);
}

bool TSeriesWindow::EntriesHaveFocus() const
{
    const QWidget* focus = focusWidget();
    return focus == ParameterBox || focus == FromEdit || focus == ToEdit || focus == CountEdit ||
           focus == StartButton;
}

void TSeriesWindow::SetEntriesEnabled(bool enabled)
{
    for (QWidget* entry : {static_cast<QWidget*>(ParameterBox), static_cast<QWidget*>(FromEdit),
                           static_cast<QWidget*>(ToEdit), static_cast<QWidget*>(CountEdit),
                           static_cast<QWidget*>(StartButton)})
        entry->setEnabled(enabled);
}

void TSeriesWindow::Stop()
{
    if (!IsRunning())
        return;
    series_->Stop();
    // What the series' thread posted before it ended, its end included.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TSeriesWindow::BeginTable(const TSweep& sweep)
{
    const QString valueTitle = QString::fromUtf8(ParameterOf(axis_.Input).Title);
    QStringList titles{valueTitle, QStringLiteral("итог"), QStringLiteral("точек")};
    if (output_.Smoothed)
        titles << QStringLiteral("сглаж. изменение, м") << QStringLiteral("сглаж. наклон, м/сут");
    else
        titles << QStringLiteral("наклон, м/сут");
    if (output_.StepError)
        titles << QStringLiteral("погрешность, м");
    if (output_.Reference)
        titles << QStringLiteral("от физики, м");
    {
        // A new series leaves the curves kept from the last one on the main chart.
        const QSignalBlocker quiet(Table->selectionModel());
        Table->clearSelection();
    }
    Table->setRowCount(0);
    Table->setColumnCount(titles.size());
    Table->setHorizontalHeaderLabels(titles);
    Table->setRowCount(static_cast<int>(axis_.Count));
    for (std::size_t i = 0; i < axis_.Count; ++i) {
        // Fifteen digits show the value as entered where the spacing
        // rounds it; the files carry it exactly.
        const double value = SweepValue(sweep.Axes.front(), i);
        QTableWidgetItem* cell = Cell(Table, static_cast<int>(i), cValue);
        cell->setText(QString::number(value, 'g', 15).replace(QLatin1Char('.'), decimalSeparator_));
        cell->setToolTip(QString::fromStdString(ShortestNumberText(value, decimalSeparator_.toStdString())));
        Cell(Table, static_cast<int>(i), cStatus)->setText(kWaiting);
    }
    // Fixed widths: resizing to the contents would read every row at each result.
    const QFontMetrics metrics = Table->fontMetrics();
    Table->setColumnWidth(cValue, metrics.horizontalAdvance(valueTitle) + 16);
    Table->setColumnWidth(cStatus, metrics.horizontalAdvance(QStringLiteral("сбой: Floating")) + 12);
    // Room for a number of 17 digits with an exponent.
    const int figureWidth = metrics.horizontalAdvance(QStringLiteral("-1.2345678901234567e-05")) + 12;
    for (int column = cFirstFigure; column < Table->columnCount(); ++column)
        Table->setColumnWidth(column, figureWidth);
    Table->resizeColumnToContents(cPoints);
    Note->clear();

    SlopeGraph->data()->clear();
    SlopeErrorBars->data()->clear();
    SlopeErrorBars->setVisible(output_.StepError);
    slopeErrors_.clear();
    SlopeChart->xAxis->setLabel(valueTitle);
    SlopeChart->yAxis->setLabel(output_.Smoothed ? QStringLiteral("сглаж. наклон, м/сут")
                                              : QStringLiteral("наклон, м/сут"));
    ShowAllSlopes(SlopeChart);
}

void TSeriesWindow::ShowResult(std::size_t index, TStudyRecord&& result)
{
    const int row = static_cast<int>(index);
    const TRunSummary& summary = result.Summary;
    const auto number = [this](const std::optional<double>& value) {
        return value ? QString::fromStdString(ShortestNumberText(*value, decimalSeparator_.toStdString())) : QString();
    };
    QTableWidgetItem* status = Cell(Table, row, cStatus);
    status->setText(QString::fromStdString(OutcomeText(result.Record.Outcome, result.Record.Message)));
    status->setToolTip(status->text());
    Cell(Table, row, cPoints)->setText(QString::number(summary.Points));
    Cell(Table, row, cPoints)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const std::optional<double> slope = output_.Smoothed ? summary.SmoothedSlopeMetresPerDay : summary.SlopeMetresPerDay;
    QStringList figures = output_.Smoothed ? QStringList{number(summary.SmoothedChangeMetres), number(slope)}
                                        : QStringList{number(slope)};
    const TAccuracySummary& accuracy = result.Accuracy;
    if (output_.StepError)
        figures << number(output_.Smoothed ? accuracy.SmoothedErrorMax : accuracy.ErrorMax);
    if (output_.Reference)
        figures << number(output_.Smoothed ? accuracy.SmoothedReferenceMaxDeviation : accuracy.ReferenceMaxDeviation);
    for (int i = 0; i < figures.size(); ++i) {
        QTableWidgetItem* cell = Cell(Table, row, cFirstFigure + i);
        cell->setText(figures[i]);
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (result.Record.Outcome != TRunOutcome::Finished) {
        for (int column = 0; column < Table->columnCount(); ++column)
            Cell(Table, row, column)->setBackground(kFailedRowColour);
    }
    // A run cut short by a fault has no slope to compare.
    if (slope && result.Record.Outcome == TRunOutcome::Finished) {
        const double value = SweepValue(axis_, index);
        SlopeGraph->addData(value, *slope);
        if (output_.StepError) {
            // The bars go by the graph's points, which stand in the order of the value varied.
            const std::optional<double> error = output_.Smoothed ? accuracy.SmoothedErrorSlope : accuracy.ErrorSlope;
            slopeErrors_.emplace(value, error ? std::fabs(*error) : 0.0);
            QVector<double> bars;
            for (const auto& [at, size] : slopeErrors_)
                bars << size;
            SlopeErrorBars->setData(bars);
        }
        ShowAllSlopes(SlopeChart, QCustomPlot::rpQueuedReplot);
    }
    results_[index] = std::move(result);
    ++done_;
    ShowProgress();
}

void TSeriesWindow::ShowStopped(std::size_t index)
{
    Cell(Table, static_cast<int>(index), cStatus)->setText(QString::fromStdString(OutcomeText(TRunOutcome::Stopped)));
}

void TSeriesWindow::EndSeries(const std::string& failure)
{
    const bool stopped = done_ < results_.size();
    series_.reset();
    for (int row = 0; row < Table->rowCount(); ++row) {
        QTableWidgetItem* status = Cell(Table, row, cStatus);
        if (status->text() == kWaiting)
            status->setText(QString::fromStdString(NotBegunText()));
    }
    const QString count = QStringLiteral("%1 из %2").arg(done_).arg(results_.size());
    const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1).replace(QLatin1Char('.'), decimalSeparator_);
    Progress->setFormat(stopped ? count + QStringLiteral(" · прервано")
                                : count + QStringLiteral(" · готово за ") + seconds + QStringLiteral(" с"));
    const bool stopHadFocus = StopButton->hasFocus();
    SetEntriesEnabled(true);
    StopButton->setEnabled(false);
    if (stopHadFocus)
        StartButton->setFocus();
    ShowAllSlopes(SlopeChart);
    emit RunningChanged(false);
    if (!failure.empty())
        ReportError(std::runtime_error(failure), this);
    emit SeriesEnded();
}

void TSeriesWindow::ShowProgress()
{
    const std::size_t total = results_.size();
    Progress->setRange(0, static_cast<int>(total));
    Progress->setValue(static_cast<int>(done_));
    QString text = QStringLiteral("%1 из %2").arg(done_).arg(total);
    // The title tells the progress also where the window is covered or minimised.
    setWindowTitle(kTitle + QStringLiteral(" — ") + text);
    if (done_ > 0 && done_ < total) {
        const double perRun = clock_.elapsed() / 1000.0 / static_cast<double>(done_);
        text += QStringLiteral(" · осталось ≈ ") + DurationText(perRun * static_cast<double>(total - done_), decimalSeparator_);
    }
    Progress->setFormat(text);
}

void TSeriesWindow::SelectionChanged(const QItemSelection& added)
{
    LimitSelection(added);
    ChooseSelectedRuns();
}

// Up to MostKeptRows rows: of the rows a selection adds beyond them, the
// last ones are dropped again.
void TSeriesWindow::LimitSelection(const QItemSelection& added)
{
    QItemSelectionModel* selection = Table->selectionModel();
    int excess = selection->selectedRows().size() - MostKeptRows;
    if (excess <= 0) {
        Note->clear();
        return;
    }
    std::vector<int> addedRows;
    for (const QModelIndex& cell : added.indexes())
        addedRows.push_back(cell.row());
    std::sort(addedRows.begin(), addedRows.end());
    addedRows.erase(std::unique(addedRows.begin(), addedRows.end()), addedRows.end());
    const QSignalBlocker quiet(selection);
    for (auto row = addedRows.rbegin(); row != addedRows.rend() && excess > 0; ++row, --excess)
        selection->select(Table->model()->index(*row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    Table->viewport()->update();
    Note->setText(QStringLiteral("На главную диаграмму — не больше %1 прогонов").arg(MostKeptRows));
}

// The selected rows' runs, in sweep order: a run's smoothed curve where it
// has one, its points otherwise.
void TSeriesWindow::ChooseSelectedRuns()
{
    QModelIndexList rows = Table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    std::vector<TCurve> chosen;
    for (const QModelIndex& row : rows) {
        const std::optional<TStudyRecord>& result = results_[static_cast<std::size_t>(row.row())];
        if (!result)
            continue;
        const std::string number = std::to_string(row.row() + 1);
        if (result->Smoothed)
            chosen.push_back(TCurve{SmoothedCurveName(number), result->Record.Inputs, true, *result->Smoothed});
        else
            chosen.push_back(TCurve{RunCurveName(number), result->Record.Inputs, false, result->Record.Points});
    }
    emit CurvesChosen(chosen);
}

void TSeriesWindow::SaveTable()
{
    SaveCsv(QStringLiteral("Сохранить таблицу серии"), [this] { return SeriesSummaryCsv(results_, output_); });
}

void TSeriesWindow::SaveCurves()
{
    SaveCsv(QStringLiteral("Сохранить все кривые серии"), [this] { return CurveCsv(SeriesCurves(results_)); });
}

void TSeriesWindow::SaveChart()
{
    try {
        SaveChartPictureAs(SlopeChart, SaveDialog, this);
    } catch (const std::exception& error) {
        ReportError(error, this);
    }
}

// Asks for a name and writes `csv` there whole; nothing when cancelled.
void TSeriesWindow::SaveCsv(const QString& caption, const std::function<std::string()>& csv)
{
    try {
        QString filter;
        const QString path = SaveDialog.AskPath(this, caption, {QStringLiteral("Данные CSV (*.csv)")}, &filter);
        if (path.isEmpty())
            return;
        WriteFileAtomically(path, QByteArray::fromStdString(csv()));
        SaveDialog.Used(path);
    } catch (const std::exception& error) {
        ReportError(error, this);
    }
}

void TSeriesWindow::closeEvent(QCloseEvent* event)
{
    Stop();
    QWidget::closeEvent(event);
}

void TSeriesWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ParameterBox->setFocus();
}
