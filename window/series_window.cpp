#include "window/series_window.h"

#include "jobs/background_series.h"
#include "jobs/run_pool.h"
#include "jobs/time_left.h"
#include "text/number_text.h"
#include "text/point_text.h"
#include "window/chart.h"
#include "window/chart_export.h"
#include "window/data_export.h"
#include "window/error_report.h"
#include "window/file_write.h"
#include "window/kept_curves.h"
#include "window/range_ticker.h"
#include "window/run_status.h"
#include "window/series_map.h"
#include "window/series_table.h"
#include "window/window_placement.h"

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
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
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
// list calls them, the summary column that titles them in the table and on
// the chart's axis, and the entries a choice fills in (written with a point).
struct TParameter {
    TSweepInput Input;
    const char* Name;
    TSummaryField Column;
    const char* From;
    const char* To;
    const char* Count;
};

const TParameter kParameters[] = {
    {TSweepInput::Eccentricity, "эксцентриситет", TSummaryField::Eccentricity, "0.001", "0.01", "10"},
    {TSweepInput::Step, "шаг", TSummaryField::Step, "1", "10", "10"},
    {TSweepInput::Angle, "стартовый угол", TSummaryField::StartAngle, "0", "6.2832", "36"},
    {TSweepInput::VelocityIncrement, "добавка скорости", TSummaryField::VelocityIncrement, "0", "1", "11"},
};

const TParameter& ParameterOf(TSweepInput input)
{
    return *std::find_if(std::begin(kParameters), std::end(kParameters),
                         [input](const TParameter& parameter) { return parameter.Input == input; });
}

QString TitleOf(TSummaryField field) { return QString::fromUtf8(SummaryColumn(field).Title); }

QString ParameterTitle(TSweepInput input) { return TitleOf(ParameterOf(input).Column); }

// The columns: the value varied (two in a grid), then the summary's columns
// that the table shows for the series' options.
enum TColumn { cValue, cSecondValue };

// The grid's own limit, in the words of the error box.
struct TGridSizeError : std::runtime_error {
    TGridSizeError() : std::runtime_error("Сетка двух параметров — не больше 100 000 расчётов") {}
};

// The second input may not be the first.
struct TSameInputsError : std::runtime_error {
    TSameInputsError() : std::runtime_error("Второй параметр должен отличаться от первого") {}
};

const QString kTitle = QStringLiteral("Серия расчётов");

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
    chart->xAxis->setTicker(MakeRangeDigitsTicker(separators, 6)); // the inputs
    chart->yAxis->setTicker(MakeRangeDigitsTicker(separators));
    chart->yAxis->setLabel(QStringLiteral("м/сут"));
    chart->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    QCPGraph* graph = AddChartLine(chart, kSlopeColour);
    ShowPointMarkers(graph, kSlopeColour);
    return graph;
}

} // namespace

TSeriesWindow::TSeriesWindow(TSeriesInputs inputs, const QString& decimalSeparator,
                             const TNumberSeparators& chartSeparators, QWidget* parent)
    : QWidget(parent, Qt::Window), inputs_(std::move(inputs)), decimalSeparator_(decimalSeparator),
      decimalSeparatorUtf8_(decimalSeparator.toStdString())
{
    setObjectName(QStringLiteral("SeriesWindow"));
    setWindowTitle(kTitle);

    CreateEntries();
    CreateTable();
    CreateCharts(chartSeparators);
    ConnectControls();
    LayOut();
    SetTabOrder();
    ParameterChosen(0);
    SecondParameterChosen(0);
    resize(1060, 700);
}

// The inputs' list and entries, both inputs', the buttons, the check boxes and the progress bar.
void TSeriesWindow::CreateEntries()
{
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
    ErrorCheckBox = new QCheckBox(QStringLiteral("Проверка оценки"), this);
    ErrorCheckBox->setObjectName(QStringLiteral("ErrorCheckBox"));
    ErrorCheckBox->setToolTip(QStringLiteral("Погрешность шага и ещё прогон с четвертью шага: около 2 — оценка надёжна"));
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QString());
    SecondParameterBox = new QComboBox(this);
    SecondParameterBox->setObjectName(QStringLiteral("SecondParameterBox"));
    SecondFromEdit = new QLineEdit(this);
    SecondFromEdit->setObjectName(QStringLiteral("SecondFromEdit"));
    SecondToEdit = new QLineEdit(this);
    SecondToEdit->setObjectName(QStringLiteral("SecondToEdit"));
    SecondCountEdit = new QLineEdit(this);
    SecondCountEdit->setObjectName(QStringLiteral("SecondCountEdit"));
}

// The table over its model, with «Сохранить…» and the note beside them.
void TSeriesWindow::CreateTable()
{
    TableModel = new TSeriesTableModel(results_, decimalSeparator_, this);
    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setModel(TableModel);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the table for the next control; the arrows move within it.
    Table->setTabKeyNavigation(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    // Rows of one fixed height: the view then never measures them.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
}

// The slope chart and the map's page, one shown at a time.
void TSeriesWindow::CreateCharts(const TNumberSeparators& chartSeparators)
{
    SlopeChart = new QCustomPlot(this);
    SlopeChart->setObjectName(QStringLiteral("SlopeChart"));
    SlopeChart->setMinimumSize(360, 300);
    SlopeGraph = SetUpSlopeChart(SlopeChart, chartSeparators);
    SlopeTitle = AddTitleRow(SlopeChart);
    SlopeErrorBars = new QCPErrorBars(SlopeChart->xAxis, SlopeChart->yAxis);
    SlopeErrorBars->setDataPlottable(SlopeGraph);
    SlopeErrorBars->setErrorType(QCPErrorBars::etValueError);
    SlopeErrorBars->setPen(QPen(kSlopeColour, 1));
    FigureBox = new QComboBox(this);
    FigureBox->setObjectName(QStringLiteral("FigureBox"));
    // Its longest figure does not set the map's least width.
    FigureBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FigureBox->setMinimumContentsLength(16);
    Map = new TSeriesMap(chartSeparators, this);
    Map->setObjectName(QStringLiteral("Map"));
    Map->setMinimumSize(360, 300);
    Map->CellText = [this](std::size_t index) { return MapCellText(index); };
    auto* mapPage = new QWidget(this);
    auto* mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    auto* figureRow = new QHBoxLayout;
    auto* figureLabel = new QLabel(QStringLiteral("Цвет:"), mapPage);
    figureLabel->setBuddy(FigureBox);
    figureRow->addWidget(figureLabel);
    figureRow->addWidget(FigureBox, 1);
    mapLayout->addLayout(figureRow);
    mapLayout->addWidget(Map, 1);
    Charts = new QStackedWidget(this);
    Charts->addWidget(SlopeChart);
    Charts->addWidget(mapPage);
}

void TSeriesWindow::ConnectControls()
{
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
    connect(SecondParameterBox, &QComboBox::currentIndexChanged, this, &TSeriesWindow::SecondParameterChosen);
    for (QLineEdit* edit : {SecondFromEdit, SecondToEdit, SecondCountEdit})
        connect(edit, &QLineEdit::returnPressed, this, &TSeriesWindow::Start);
    connect(FigureBox, &QComboBox::currentIndexChanged, this, &TSeriesWindow::FigureChosen);
    connect(Map, &TSeriesMap::CellClicked, this, &TSeriesWindow::MapCellClicked);
}

// The entries over the progress bar, the table beside the charts, the
// buttons to save at the foot.
void TSeriesWindow::LayOut()
{
    auto* entries = new QGridLayout;
    const std::pair<const char*, QWidget*> labelled[] = {
        {"Параметр", ParameterBox}, {"от", FromEdit}, {"до", ToEdit}, {"число", CountEdit}};
    for (int column = 0; column < static_cast<int>(std::size(labelled)); ++column) {
        auto* label = new QLabel(QString::fromUtf8(labelled[column].first), this);
        label->setBuddy(labelled[column].second);
        entries->addWidget(label, 0, column);
        entries->addWidget(labelled[column].second, 1, column);
    }
    const std::pair<const char*, QWidget*> secondLabelled[] = {
        {"Второй параметр", SecondParameterBox}, {"от", SecondFromEdit}, {"до", SecondToEdit},
        {"число", SecondCountEdit}};
    for (int column = 0; column < static_cast<int>(std::size(secondLabelled)); ++column) {
        auto* label = new QLabel(QString::fromUtf8(secondLabelled[column].first), this);
        label->setBuddy(secondLabelled[column].second);
        entries->addWidget(label, 2, column);
        entries->addWidget(secondLabelled[column].second, 3, column);
    }
    // The check boxes under «Начать» and «Прервать», in the second input's
    // rows, so that the window stays narrow enough to open beside the form.
    entries->addWidget(StepErrorBox, 3, 4);
    entries->addWidget(ReferenceBox, 3, 5);
    entries->addWidget(ErrorCheckBox, 2, 4);
    entries->addWidget(StartButton, 1, 4);
    entries->addWidget(StopButton, 1, 5);
    entries->setColumnStretch(6, 1);
    auto* results = new QSplitter(this);
    resultsSplit_ = results;
    results->addWidget(Table);
    results->addWidget(Charts);
    // Extra width goes to the chart or map; the table keeps its own.
    results->setStretchFactor(0, 0);
    results->setStretchFactor(1, 1);
    results->setSizes({560, 480});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entries);
    layout->addWidget(Progress);
    layout->addWidget(results, 1);
    auto* saving = new QHBoxLayout;
    for (QWidget* button : {SaveTableButton, SaveChartButton, SaveCurvesButton})
        saving->addWidget(button);
    saving->addWidget(Note, 1);
    layout->addLayout(saving);
}

void TSeriesWindow::SetTabOrder()
{
    QWidget* const tabOrder[] = {ParameterBox,       FromEdit,       ToEdit,       CountEdit,
                                 SecondParameterBox, SecondFromEdit, SecondToEdit, SecondCountEdit,
                                 StepErrorBox,       ReferenceBox,   ErrorCheckBox, StartButton,  StopButton,
                                 Table,              FigureBox,      SaveTableButton, SaveChartButton,
                                 SaveCurvesButton};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

TSeriesWindow::~TSeriesWindow() { series_.reset(); }

void TSeriesWindow::Open()
{
    if (!isVisible()) {
        // Fits the screen's free area, beside the main window where there is
        // room; the frame is taken to be the main window's.
        const QWidget* main = parentWidget();
        const QScreen* shown = main ? main->screen() : screen();
        const QRect mainFrame = main ? main->frameGeometry() : QRect();
        const QMargins extents = main ? QMargins(main->geometry().left() - mainFrame.left(),
                                                 main->geometry().top() - mainFrame.top(),
                                                 mainFrame.right() - main->geometry().right(),
                                                 mainFrame.bottom() - main->geometry().bottom())
                                      : QMargins();
        const QRect frame = WindowPlacement(shown->availableGeometry(), mainFrame, QSize(1060, 700),
                                            minimumSizeHint(), extents);
        resize(frame.size().shrunkBy(extents));
        move(frame.topLeft());
    }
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
    OfferSecondInputs(index);
}

// «—», then every input but the first's, each with its place in kParameters;
// the choice stays where it can, and falls back to «—» where it was the first.
void TSeriesWindow::OfferSecondInputs(int first)
{
    const int chosen = SecondParameterBox->count() > 0 ? SecondParameterBox->currentData().toInt() : -1;
    {
        const QSignalBlocker quiet(SecondParameterBox);
        SecondParameterBox->clear();
        SecondParameterBox->addItem(QStringLiteral("—"), -1);
        for (int i = 0; i < static_cast<int>(std::size(kParameters)); ++i) {
            if (i != first)
                SecondParameterBox->addItem(QString::fromUtf8(kParameters[i].Name), i);
        }
        SecondParameterBox->setCurrentIndex(std::max(0, SecondParameterBox->findData(chosen)));
    }
    if (chosen >= 0 && SecondParameterBox->currentIndex() == 0)
        SecondParameterChosen(0);
}

// «—» leaves the second entries empty and off; an input fills them in.
void TSeriesWindow::SecondParameterChosen(int index)
{
    const bool chosen = index > 0;
    for (QLineEdit* edit : {SecondFromEdit, SecondToEdit, SecondCountEdit})
        edit->setEnabled(chosen && StartButton->isEnabled());
    if (!chosen) {
        for (QLineEdit* edit : {SecondFromEdit, SecondToEdit, SecondCountEdit})
            edit->clear();
        return;
    }
    const TParameter& parameter = kParameters[SecondParameterBox->itemData(index).toInt()];
    const auto written = [this](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1Char('.'), decimalSeparator_);
    };
    SecondFromEdit->setText(written(parameter.From));
    SecondToEdit->setText(written(parameter.To));
    SecondCountEdit->setText(written(parameter.Count));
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
    const std::optional<TSweepAxis> second = ReadSecondAxis(axis.Input);

    TSweep sweep;
    sweep.Base = inputs_(axis.Input);
    SetSweepInput(sweep.Base, axis.Input, axis.From);
    sweep.Axes.push_back(axis);
    if (second) {
        SetSweepInput(sweep.Base, second->Input, second->From);
        sweep.Axes.push_back(*second);
    }
    return sweep;
}

// The second entries when an input is chosen there: another input than
// the first, and a grid of at most kMostGridRuns.
std::optional<TSweepAxis> TSeriesWindow::ReadSecondAxis(TSweepInput first) const
{
    const int chosen = SecondParameterBox->currentData().toInt();
    if (chosen < 0)
        return std::nullopt;
    TSweepAxis axis;
    axis.Input = kParameters[chosen].Input;
    if (axis.Input == first)
        throw TSameInputsError();
    axis.From = Number(SecondFromEdit);
    axis.To = Number(SecondToEdit);
    const double count = Number(SecondCountEdit);
    if (!(count >= 1 && count <= static_cast<double>(kMostSeriesRuns) && count == std::floor(count)))
        throw TSeriesCountError();
    axis.Count = static_cast<std::size_t>(count);
    if (axis.Count * static_cast<std::size_t>(Number(CountEdit)) > kMostGridRuns)
        throw TGridSizeError();
    return axis;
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
    secondAxis_ = sweep.Axes.size() > 1 ? std::optional<TSweepAxis>(sweep.Axes[1]) : std::nullopt;
    sweep_ = sweep;
    // The check implies the estimate it checks; the estimate's runs give the
    // extrapolated curve's figures too, where the mode samples apsides.
    const bool estimated = StepErrorBox->isChecked() || ErrorCheckBox->isChecked();
    output_ = TStudyOptions{sweep.Base.Mode == pmHalfSumOfApsides,
                            estimated,
                            ReferenceBox->isChecked(),
                            ErrorCheckBox->isChecked(),
                            false,
                            estimated && sweep.Base.Mode != pmAxisMinusRadius};
    results_.assign(*SweepRunCount(sweep), nullptr);
    done_ = 0;
    timeLeft_ = std::make_unique<TTimeLeft>(sweep, DefaultWorkerCount());
    BeginTable(sweep);
    BeginMap();
    clock_.start();
    ShowProgress();

    const TStudyOptions output = output_;
    // Both run on the series' thread; the window takes their news on its own.
    inbox_.Clear();
    auto delivered = [this, output](std::size_t index, TRunRecord&& record) {
        std::shared_ptr<TStudyRecord> result;
        if (record.Outcome != TRunOutcome::Stopped)
            result = std::make_shared<TStudyRecord>(StudyRecord(std::move(record), output));
        if (inbox_.Put({index, std::move(result)}))
            QMetaObject::invokeMethod(this, "TakeWaitingResults", Qt::QueuedConnection);
    };
    auto ended = [this](const std::string& failure) {
        if (inbox_.End(failure))
            QMetaObject::invokeMethod(this, "TakeWaitingResults", Qt::QueuedConnection);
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
                           static_cast<QWidget*>(StartButton), static_cast<QWidget*>(SecondParameterBox)})
        entry->setEnabled(enabled);
    const bool second = enabled && SecondParameterBox->currentIndex() > 0;
    for (QLineEdit* edit : {SecondFromEdit, SecondToEdit, SecondCountEdit})
        edit->setEnabled(second);
}

void TSeriesWindow::Stop()
{
    if (!IsRunning())
        return;
    series_->Stop();
    // What the series' thread posted before it ended, its end included,
    // and every result still waiting.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (IsRunning())
        TakeResults(true);
}

void TSeriesWindow::BeginTable(const TSweep& sweep)
{
    const QString valueTitle = ParameterTitle(axis_.Input);
    QStringList titles{valueTitle};
    if (secondAxis_)
        titles << ParameterTitle(secondAxis_->Input);
    {
        // A new series leaves the curves kept from the last one on the main chart.
        const QSignalBlocker quiet(Table->selectionModel());
        Table->clearSelection();
    }
    TableModel->Begin(sweep.Axes, titles, output_);
    const std::vector<const TSummaryColumn*>& columns = TableModel->Columns();
    for (const TSummaryColumn* column : columns)
        titles << QString::fromUtf8(column->Title);
    // Fixed widths: resizing to the contents would read every row at each result.
    const QFontMetrics metrics = Table->fontMetrics();
    // Wide enough for the title and every value of the axis.
    const auto inputWidth = [this, &metrics](const TSweepAxis& axis, const QString& title) {
        int width = metrics.horizontalAdvance(title) + 16;
        for (std::size_t i = 0; i < axis.Count; ++i)
            width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(InputValueText(SweepValue(axis, i), decimalSeparatorUtf8_))) + 12);
        return width;
    };
    Table->setColumnWidth(cValue, inputWidth(axis_, valueTitle));
    if (secondAxis_)
        Table->setColumnWidth(cSecondValue, inputWidth(*secondAxis_, titles[1]));
    // Room for a short outcome, for six digits with an exponent, or the title.
    const int wordsWidth = metrics.horizontalAdvance(QStringLiteral("сбой: Floating")) + 12;
    const int figureWidth = metrics.horizontalAdvance(QStringLiteral("-1.23456e-05")) + 16;
    const int countWidth = metrics.horizontalAdvance(QStringLiteral("00000000")) + 16;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = TableModel->StatusColumn() + static_cast<int>(i);
        switch (columns[i]->Kind) {
        case TSummaryKind::Integer:
            Table->setColumnWidth(column, std::max(countWidth, metrics.horizontalAdvance(titles[column]) + 16));
            break;
        case TSummaryKind::Number:
            Table->setColumnWidth(column, std::max(figureWidth, metrics.horizontalAdvance(titles[column]) + 16));
            break;
        case TSummaryKind::Word:
        case TSummaryKind::Quoted:
            Table->setColumnWidth(column, wordsWidth);
            break;
        }
    }
    Note->clear();

    SlopeGraph->data()->clear();
    SlopeErrorBars->data()->clear();
    SlopeErrorBars->setVisible(output_.StepError);
    slopeErrors_.clear();
    SlopeChart->xAxis->setLabel(valueTitle);
    SlopeChart->yAxis->setLabel(TitleOf(SeriesSlopeField(output_.Smoothed)));
    if (!secondAxis_)
        ShowFigureFirst();
    ShowAllSlopes(SlopeChart);
}

// The table at least as wide as its first `columns` in view need, as far
// as the chart keeps its least width; the chart the rest.
void TSeriesWindow::GiveTableItsWidth(int columns)
{
    const QHeaderView* header = Table->horizontalHeader();
    int wanted = Table->verticalHeader()->sizeHint().width() + Table->verticalScrollBar()->sizeHint().width() +
                 2 * Table->frameWidth();
    for (int visual = 0; visual < std::min(columns, TableModel->columnCount()); ++visual)
        wanted += header->sectionSize(header->logicalIndex(visual));
    const int total = resultsSplit_->width() - resultsSplit_->handleWidth();
    const int table = std::max(0, std::min(wanted, total - Charts->minimumSizeHint().width()));
    if (Table->width() >= table)
        return;
    resultsSplit_->setSizes({table, total - table});
}

// The inputs the series does not vary, written as a kept curve's name
// writes them: "dt = 2 · ΔV = 0 · снос вкл. · полусумма".
QString TSeriesWindow::FixedInputsText() const
{
    const TOrbitInputs& base = sweep_.Base;
    const auto varied = [this](TSummaryField field) {
        return ParameterOf(axis_.Input).Column == field ||
               (secondAxis_ && ParameterOf(secondAxis_->Input).Column == field);
    };
    const auto number = [this](const char* name, double value) {
        return QString::fromUtf8(name) + QStringLiteral(" = ") + InputText(value, decimalSeparatorUtf8_);
    };
    QStringList parts;
    if (!varied(TSummaryField::Eccentricity))
        parts << number("e", base.Eccentricity);
    if (!varied(TSummaryField::Step))
        parts << number("dt", base.Step);
    if (!varied(TSummaryField::StartAngle))
        parts << number("φ0", base.StartAngle);
    if (!varied(TSummaryField::VelocityIncrement))
        parts << number("ΔV", base.VelocityIncrement);
    if (!varied(TSummaryField::Drift))
        parts << (base.DriftOn ? QStringLiteral("снос вкл.") : QStringLiteral("снос выкл."));
    if (!varied(TSummaryField::Mode))
        parts << ModeShortName(base.Mode);
    return parts.join(QStringLiteral(" · "));
}

// The figure the chart shows, and the note, right after how the run ended,
// so that they show without scrolling; the chart's title says what it shows
// and of which inputs, in the window and in the saved picture.
void TSeriesWindow::ShowFigureFirst()
{
    const TSummaryField figure = secondAxis_ ? static_cast<TSummaryField>(FigureBox->currentData().toInt())
                                             : SeriesSlopeField(output_.Smoothed);
    QHeaderView* header = Table->horizontalHeader();
    for (int logical = 0; logical < TableModel->columnCount(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    int place = TableModel->StatusColumn() + 1;
    for (const TSummaryField field : {figure, TSummaryField::AccuracyNote}) {
        const int logical = TableModel->ColumnOf(field);
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), place++);
    }
    const QString title = (secondAxis_ ? FigureBox->currentText() : TitleOf(figure)) + QStringLiteral("\n") +
                          FixedInputsText();
    (secondAxis_ ? Map->Title : SlopeTitle)->setText(title);
    GiveTableItsWidth(place);
}

void TSeriesWindow::ShowResult(std::size_t index, std::shared_ptr<const TStudyRecord> shown)
{
    const TStudyRecord& result = *shown;
    const std::optional<double> slope = SummaryValue(result, index + 1, SeriesSlopeField(output_.Smoothed)).Number;
    // A run cut short by a fault has no slope to compare.
    if (secondAxis_)
        Map->SetCell(index, result.Record.Outcome == TRunOutcome::Finished ? MapFigure(result) : std::nullopt,
                     !result.Accuracy.Note.empty());
    else if (slope && result.Record.Outcome == TRunOutcome::Finished) {
        const double value = SweepValue(axis_, index);
        SlopeGraph->addData(value, *slope);
        if (output_.StepError) {
            // The bars go by the graph's points, which stand in the order of the value varied.
            const std::optional<double> error =
                SummaryValue(result, index + 1, SeriesSlopeErrorField(output_.Smoothed)).Number;
            slopeErrors_.emplace(value, error ? std::fabs(*error) : 0.0);
            QVector<double> bars;
            for (const auto& [at, size] : slopeErrors_)
                bars << size;
            SlopeErrorBars->setData(bars);
        }
        ShowAllSlopes(SlopeChart, QCustomPlot::rpQueuedReplot);
    }
    timeLeft_->Ended(index, RunComputed(result.Record.Outcome), result.Record.Seconds);
    results_[index] = std::move(shown);
    TableModel->ResultShown(index);
    ++done_;
    ShowProgress();
}

void TSeriesWindow::ShowStopped(std::size_t index)
{
    TableModel->Stopped(index);
}

// What the inbox holds, all of it or as much as a slice of time allows;
// the rest after the events that wait meanwhile.
void TSeriesWindow::TakeResults(bool all)
{
    constexpr qint64 kSliceMilliseconds = 20;
    QElapsedTimer slice;
    slice.start();
    TSeriesInbox::TEntry entry;
    while (inbox_.Take(entry)) {
        if (entry.second)
            ShowResult(entry.first, std::move(entry.second));
        else
            ShowStopped(entry.first);
        if (!all && slice.elapsed() >= kSliceMilliseconds) {
            QTimer::singleShot(0, this, [this] { TakeResults(false); });
            return;
        }
    }
    // The series ends once its thread has and every result is shown.
    std::string failure;
    if (IsRunning() && inbox_.Ended(failure))
        EndSeries(failure);
}

void TSeriesWindow::EndSeries(const std::string& failure)
{
    const bool stopped = done_ < results_.size();
    series_.reset();
    // A run that a failure kept from its start (no thread to be made, say) says so on a red row.
    TableModel->Ended(failure.empty() ? std::string() : OutcomeText(TRunOutcome::Faulted, failure));
    const QString count = QStringLiteral("%1 из %2").arg(done_).arg(results_.size());
    const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1).replace(QLatin1Char('.'), decimalSeparator_);
    if (!failure.empty())
        Progress->setFormat(count + QStringLiteral(" · сбой"));
    else
        Progress->setFormat(stopped ? count + QStringLiteral(" · прервано")
                                    : count + QStringLiteral(" · готово за ") + seconds + QStringLiteral(" с"));
    const bool stopHadFocus = StopButton->hasFocus();
    SetEntriesEnabled(true);
    StopButton->setEnabled(false);
    if (stopHadFocus)
        StartButton->setFocus();
    ShowAllSlopes(SlopeChart);
    if (secondAxis_)
        Map->Finish();
    emit RunningChanged(false);
    if (!failure.empty())
        ReportError(std::runtime_error(failure), this);
    emit SeriesEnded();
}

void TSeriesWindow::ShowProgress()
{
    const std::size_t total = results_.size();
    QString text = QStringLiteral("%1 из %2").arg(done_).arg(total);
    // The title tells the progress also where the window is covered or minimised.
    setWindowTitle(kTitle + QStringLiteral(" — ") + text);
    // Weighted by each run's cost, and paced only by runs that computed, so
    // that quick or refused runs ending first do not promise too much.
    const std::optional<double> left = timeLeft_ ? timeLeft_->Seconds() : std::nullopt;
    if (done_ < total)
        text += left ? QStringLiteral(" · осталось ≈ ") + DurationText(*left, decimalSeparator_)
                     : QStringLiteral(" · оценка…");
    // The text before the value, so that whoever follows the value reads the text that goes with it.
    Progress->setFormat(text);
    Progress->setRange(0, static_cast<int>(total));
    Progress->setValue(static_cast<int>(done_));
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
    if (secondAxis_) {
        std::vector<std::size_t> marked;
        for (const QModelIndex& row : rows)
            marked.push_back(static_cast<std::size_t>(row.row()));
        Map->MarkCells(marked);
    }
    for (const QModelIndex& row : rows) {
        const std::shared_ptr<const TStudyRecord>& result = results_[static_cast<std::size_t>(row.row())];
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

// The first of the summary's columns, which says how the run ended.

// The map for a grid, the slope chart otherwise; the figures the series' mode has.
void TSeriesWindow::BeginMap()
{
    Charts->setCurrentIndex(secondAxis_ ? 1 : 0);
    if (!secondAxis_)
        return;
    {
        const QSignalBlocker quiet(FigureBox);
        FigureBox->clear();
        for (const TSummaryColumn* figure : MapSummaryColumns(SummaryOptionsOf(output_)))
            FigureBox->addItem(QString::fromUtf8(figure->Title), static_cast<int>(figure->Field));
        FigureBox->setCurrentIndex(0);
    }
    Map->Begin(axis_, *secondAxis_, ParameterTitle(axis_.Input),
               ParameterTitle(secondAxis_->Input), FigureBox->currentText());
    ShowFigureFirst();
}

std::optional<double> TSeriesWindow::MapFigure(const TStudyRecord& result) const
{
    const QVariant figure = FigureBox->currentData();
    if (!figure.isValid())
        return std::nullopt;
    // No figure of the map is the run's number, which is not known here.
    return SummaryValue(result, 0, static_cast<TSummaryField>(figure.toInt())).Number;
}

// Every cell again under the figure chosen.
void TSeriesWindow::FigureChosen()
{
    if (!secondAxis_)
        return;
    Map->ClearCells(FigureBox->currentText());
    ShowFigureFirst();
    for (std::size_t i = 0; i < results_.size(); ++i) {
        if (const std::shared_ptr<const TStudyRecord>& result = results_[i])
            Map->SetCell(i, result->Record.Outcome == TRunOutcome::Finished ? MapFigure(*result) : std::nullopt,
                         !result->Accuracy.Note.empty());
    }
    Map->Refresh();
}

// A click selects the cell's row alone, Ctrl+click adds or removes it.
void TSeriesWindow::MapCellClicked(std::size_t index, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex row = Table->model()->index(static_cast<int>(index), 0);
    const QItemSelectionModel::SelectionFlags how =
        (modifiers & Qt::ControlModifier) ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect;
    Table->selectionModel()->setCurrentIndex(row, how | QItemSelectionModel::Rows);
    Table->scrollTo(row);
}

// The inputs of the cell's run and its value, or why it has none.
QString TSeriesWindow::MapCellText(std::size_t index) const
{
    if (!secondAxis_ || index >= results_.size())
        return QString();
    const std::size_t secondCount = secondAxis_->Count;
    QString text = QStringLiteral("№ %1\n%2 = %3\n%4 = %5")
                       .arg(index + 1)
                       .arg(QString::fromUtf8(ParameterOf(axis_.Input).Name),
                            QString::fromStdString(InputValueText(SweepValue(axis_, index / secondCount), decimalSeparatorUtf8_)),
                            QString::fromUtf8(ParameterOf(secondAxis_->Input).Name),
                            QString::fromStdString(InputValueText(SweepValue(*secondAxis_, index % secondCount), decimalSeparatorUtf8_)));
    const std::shared_ptr<const TStudyRecord>& result = results_[index];
    if (!result)
        return text + QStringLiteral("\n") + TableModel->StatusText(index);
    if (!result->Accuracy.Note.empty())
        text += QStringLiteral("\nпримечание: ") + QString::fromStdString(result->Accuracy.Note);
    const std::optional<double> value =
        result->Record.Outcome == TRunOutcome::Finished ? MapFigure(*result) : std::nullopt;
    if (value)
        return text + QStringLiteral("\n%1: %2").arg(FigureBox->currentText(), InputText(*value, decimalSeparatorUtf8_));
    // A run that ended without the figure (too few points) says how many it found.
    const QString why = result->Record.Outcome == TRunOutcome::Finished
                            ? QStringLiteral("точек: %1").arg(result->Summary.Points)
                            : QString::fromStdString(OutcomeText(result->Record.Outcome, result->Record.Message));
    return text + QStringLiteral("\nнет значения: ") + why;
}

void TSeriesWindow::SaveTable()
{
    SaveCsv(QStringLiteral("Сохранить таблицу серии"), [this] { return SeriesSummaryCsv(results_, output_); });
}

void TSeriesWindow::SaveCurves()
{
    SaveCsv(QStringLiteral("Сохранить все кривые серии"), [this] { return CurveCsv(SeriesCurves(results_)); });
}

// The inputs of each run shown, named as the saved files number it.
std::vector<TCurveSource> TSeriesWindow::RunSources() const
{
    std::vector<TCurveSource> sources;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        if (results_[i])
            sources.push_back({RunCurveName(std::to_string(i + 1)), results_[i]->Record.Inputs, false});
    }
    return sources;
}

void TSeriesWindow::SaveChart()
{
    try {
        SaveChartPictureAs(secondAxis_ ? static_cast<QCustomPlot*>(Map) : SlopeChart, SaveDialog, this);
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
        WriteCsvWithDescriptor(path, csv(), RunSources());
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
