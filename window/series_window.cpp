#include "window/series_window.h"

#include "text/number_text.h"
#include "text/point_text.h"
#include "window/chart.h"
#include "window/chart_export.h"
#include "window/data_export.h"
#include "window/error_report.h"
#include "window/file_write.h"
#include "window/help_text.h"
#include "window/kept_curves.h"
#include "window/message_box.h"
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
      decimalSeparatorUtf8_(decimalSeparator.toStdString()),
      // Called from the series' thread by name, so that nothing it made is
      // read here but through the document.
      document_(std::make_unique<TSeriesDocument>(
          [this] { QMetaObject::invokeMethod(this, "TakeWaitingResults", Qt::QueuedConnection); }))
{
    setObjectName(QStringLiteral("SeriesWindow"));
    setWindowTitle(kTitle);
    // F1: the window's own help.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("SeriesHelpShortcut"));
    connect(help, &QShortcut::activated, this, [this] { ShowNotice(SeriesHelpText(), this); });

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
    parameterBox_ = new QComboBox(this);
    parameterBox_->setObjectName(QStringLiteral("ParameterBox"));
    for (const TParameter& parameter : kParameters)
        parameterBox_->addItem(QString::fromUtf8(parameter.Name));
    fromEdit_ = new QLineEdit(this);
    fromEdit_->setObjectName(QStringLiteral("FromEdit"));
    toEdit_ = new QLineEdit(this);
    toEdit_->setObjectName(QStringLiteral("ToEdit"));
    countEdit_ = new QLineEdit(this);
    countEdit_->setObjectName(QStringLiteral("CountEdit"));
    startButton_ = new QPushButton(QStringLiteral("Начать"), this);
    startButton_->setObjectName(QStringLiteral("StartButton"));
    stopButton_ = new QPushButton(QStringLiteral("Прервать"), this);
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    stopButton_->setToolTip(QStringLiteral("Esc"));
    stopButton_->setEnabled(false);
    stepErrorBox_ = new QCheckBox(QStringLiteral("Погрешность шага"), this);
    stepErrorBox_->setObjectName(QStringLiteral("StepErrorBox"));
    referenceBox_ = new QCheckBox(QStringLiteral("Эталон (физика)"), this);
    referenceBox_->setObjectName(QStringLiteral("ReferenceBox"));
    errorCheckBox_ = new QCheckBox(QStringLiteral("Проверка оценки"), this);
    errorCheckBox_->setObjectName(QStringLiteral("ErrorCheckBox"));
    errorCheckBox_->setToolTip(QStringLiteral("Погрешность шага и ещё прогон с четвертью шага: около 2 — оценка надёжна"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("Progress"));
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setFormat(QString());
    secondParameterBox_ = new QComboBox(this);
    secondParameterBox_->setObjectName(QStringLiteral("SecondParameterBox"));
    secondFromEdit_ = new QLineEdit(this);
    secondFromEdit_->setObjectName(QStringLiteral("SecondFromEdit"));
    secondToEdit_ = new QLineEdit(this);
    secondToEdit_->setObjectName(QStringLiteral("SecondToEdit"));
    secondCountEdit_ = new QLineEdit(this);
    secondCountEdit_->setObjectName(QStringLiteral("SecondCountEdit"));
}

// The table over its model, with «Сохранить…» and the note beside them.
void TSeriesWindow::CreateTable()
{
    tableModel_ = new TSeriesTableModel(decimalSeparator_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("Table"));
    table_->setModel(tableModel_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the table for the next control; the arrows move within it.
    table_->setTabKeyNavigation(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Rows of one fixed height: the view then never measures them.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(20);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("Note"));
    // The current row's note whole, the most serious part first, wrapping.
    rowNote_ = new QLabel(this);
    rowNote_->setObjectName(QStringLiteral("RowNote"));
    rowNote_->setWordWrap(true);
    rowNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rowNote_->setStyleSheet(QStringLiteral("color: #780000;"));
    rowNote_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rowNote_->hide();
    saveTableButton_ = new QPushButton(QStringLiteral("Сохранить таблицу…"), this);
    saveTableButton_->setObjectName(QStringLiteral("SaveTableButton"));
    saveTableButton_->setToolTip(QStringLiteral("Ctrl+Shift+S"));
    saveChartButton_ = new QPushButton(QStringLiteral("Сохранить диаграмму…"), this);
    saveChartButton_->setObjectName(QStringLiteral("SaveChartButton"));
    saveChartButton_->setToolTip(QStringLiteral("Ctrl+S"));
    saveCurvesButton_ = new QPushButton(QStringLiteral("Сохранить все кривые…"), this);
    saveCurvesButton_->setObjectName(QStringLiteral("SaveCurvesButton"));
}

// The slope chart and the map's page, one shown at a time.
void TSeriesWindow::CreateCharts(const TNumberSeparators& chartSeparators)
{
    slopeChart_ = new QCustomPlot(this);
    slopeChart_->setObjectName(QStringLiteral("SlopeChart"));
    slopeChart_->setMinimumSize(360, 300);
    slopeGraph_ = SetUpSlopeChart(slopeChart_, chartSeparators);
    slopeTitle_ = AddTitleRow(slopeChart_);
    slopeErrorBars_ = new QCPErrorBars(slopeChart_->xAxis, slopeChart_->yAxis);
    slopeErrorBars_->setDataPlottable(slopeGraph_);
    slopeErrorBars_->setErrorType(QCPErrorBars::etValueError);
    slopeErrorBars_->setPen(QPen(kSlopeColour, 1));
    figureBox_ = new QComboBox(this);
    figureBox_->setObjectName(QStringLiteral("FigureBox"));
    // Its longest figure does not set the map's least width.
    figureBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    figureBox_->setMinimumContentsLength(16);
    map_ = new TSeriesMap(chartSeparators, this);
    map_->setObjectName(QStringLiteral("Map"));
    map_->setMinimumSize(360, 300);
    map_->CellText = [this](std::size_t index) { return MapCellText(index); };
    auto* mapPage = new QWidget(this);
    auto* mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    auto* figureRow = new QHBoxLayout;
    auto* figureLabel = new QLabel(QStringLiteral("Цвет:"), mapPage);
    figureLabel->setBuddy(figureBox_);
    figureRow->addWidget(figureLabel);
    figureRow->addWidget(figureBox_, 1);
    mapLayout->addLayout(figureRow);
    mapLayout->addWidget(map_, 1);
    charts_ = new QStackedWidget(this);
    charts_->addWidget(slopeChart_);
    charts_->addWidget(mapPage);
}

void TSeriesWindow::ConnectControls()
{
    connect(parameterBox_, &QComboBox::currentIndexChanged, this, &TSeriesWindow::ParameterChosen);
    connect(startButton_, &QPushButton::clicked, this, &TSeriesWindow::Start);
    connect(stopButton_, &QPushButton::clicked, this, &TSeriesWindow::Stop);
    for (QLineEdit* edit : {fromEdit_, toEdit_, countEdit_})
        connect(edit, &QLineEdit::returnPressed, this, &TSeriesWindow::Start);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &TSeriesWindow::Stop);
    connect(saveTableButton_, &QPushButton::clicked, this, &TSeriesWindow::SaveTable);
    connect(saveChartButton_, &QPushButton::clicked, this, &TSeriesWindow::SaveChart);
    connect(saveCurvesButton_, &QPushButton::clicked, this, &TSeriesWindow::SaveCurves);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, this,
            &TSeriesWindow::SaveTable);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            &TSeriesWindow::SaveChart);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TSeriesWindow::SelectionChanged);
    connect(slopeChart_, &QCustomPlot::mouseDoubleClick, this, [this] { ShowAllSlopes(slopeChart_); });
    connect(secondParameterBox_, &QComboBox::currentIndexChanged, this, &TSeriesWindow::SecondParameterChosen);
    for (QLineEdit* edit : {secondFromEdit_, secondToEdit_, secondCountEdit_})
        connect(edit, &QLineEdit::returnPressed, this, &TSeriesWindow::Start);
    connect(figureBox_, &QComboBox::currentIndexChanged, this, &TSeriesWindow::FigureChosen);
    connect(map_, &TSeriesMap::CellClicked, this, &TSeriesWindow::MapCellClicked);
}

// The entries over the progress bar, the table beside the charts, the
// buttons to save at the foot.
void TSeriesWindow::LayOut()
{
    auto* entries = new QGridLayout;
    const std::pair<const char*, QWidget*> labelled[] = {
        {"Параметр", parameterBox_}, {"от", fromEdit_}, {"до", toEdit_}, {"число", countEdit_}};
    for (int column = 0; column < static_cast<int>(std::size(labelled)); ++column) {
        auto* label = new QLabel(QString::fromUtf8(labelled[column].first), this);
        label->setBuddy(labelled[column].second);
        entries->addWidget(label, 0, column);
        entries->addWidget(labelled[column].second, 1, column);
    }
    const std::pair<const char*, QWidget*> secondLabelled[] = {
        {"Второй параметр", secondParameterBox_}, {"от", secondFromEdit_}, {"до", secondToEdit_},
        {"число", secondCountEdit_}};
    for (int column = 0; column < static_cast<int>(std::size(secondLabelled)); ++column) {
        auto* label = new QLabel(QString::fromUtf8(secondLabelled[column].first), this);
        label->setBuddy(secondLabelled[column].second);
        entries->addWidget(label, 2, column);
        entries->addWidget(secondLabelled[column].second, 3, column);
    }
    // The check boxes under «Начать» and «Прервать», in the second input's
    // rows, so that the window stays narrow enough to open beside the form.
    entries->addWidget(stepErrorBox_, 3, 4);
    entries->addWidget(referenceBox_, 3, 5);
    entries->addWidget(errorCheckBox_, 2, 4);
    entries->addWidget(startButton_, 1, 4);
    entries->addWidget(stopButton_, 1, 5);
    entries->setColumnStretch(6, 1);
    auto* results = new QSplitter(this);
    resultsSplit_ = results;
    results->addWidget(table_);
    results->addWidget(charts_);
    // Extra width goes to the chart or map; the table keeps its own.
    results->setStretchFactor(0, 0);
    results->setStretchFactor(1, 1);
    results->setSizes({560, 480});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entries);
    layout->addWidget(progressBar_);
    layout->addWidget(results, 1);
    layout->addWidget(rowNote_);
    auto* saving = new QHBoxLayout;
    for (QWidget* button : {saveTableButton_, saveChartButton_, saveCurvesButton_})
        saving->addWidget(button);
    saving->addWidget(note_, 1);
    layout->addLayout(saving);
}

void TSeriesWindow::SetTabOrder()
{
    QWidget* const tabOrder[] = {parameterBox_,       fromEdit_,       toEdit_,       countEdit_,
                                 secondParameterBox_, secondFromEdit_, secondToEdit_, secondCountEdit_,
                                 stepErrorBox_,       referenceBox_,   errorCheckBox_, startButton_,  stopButton_,
                                 table_,              figureBox_,      saveTableButton_, saveChartButton_,
                                 saveCurvesButton_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

TSeriesWindow::~TSeriesWindow() { document_.reset(); }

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
    parameterBox_->setFocus();
}

void TSeriesWindow::ParameterChosen(int index)
{
    const TParameter& parameter = kParameters[index];
    const auto written = [this](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1Char('.'), decimalSeparator_);
    };
    fromEdit_->setText(written(parameter.From));
    toEdit_->setText(written(parameter.To));
    countEdit_->setText(written(parameter.Count));
    OfferSecondInputs(index);
}

// «—», then every input but the first's, each with its place in kParameters;
// the choice stays where it can, and falls back to «—» where it was the first.
void TSeriesWindow::OfferSecondInputs(int first)
{
    const int chosen = secondParameterBox_->count() > 0 ? secondParameterBox_->currentData().toInt() : -1;
    {
        const QSignalBlocker quiet(secondParameterBox_);
        secondParameterBox_->clear();
        secondParameterBox_->addItem(QStringLiteral("—"), -1);
        for (int i = 0; i < static_cast<int>(std::size(kParameters)); ++i) {
            if (i != first)
                secondParameterBox_->addItem(QString::fromUtf8(kParameters[i].Name), i);
        }
        secondParameterBox_->setCurrentIndex(std::max(0, secondParameterBox_->findData(chosen)));
    }
    if (chosen >= 0 && secondParameterBox_->currentIndex() == 0)
        SecondParameterChosen(0);
}

// «—» leaves the second entries empty and off; an input fills them in.
void TSeriesWindow::SecondParameterChosen(int index)
{
    const bool chosen = index > 0;
    for (QLineEdit* edit : {secondFromEdit_, secondToEdit_, secondCountEdit_})
        edit->setEnabled(chosen && startButton_->isEnabled());
    if (!chosen) {
        for (QLineEdit* edit : {secondFromEdit_, secondToEdit_, secondCountEdit_})
            edit->clear();
        return;
    }
    const TParameter& parameter = kParameters[secondParameterBox_->itemData(index).toInt()];
    const auto written = [this](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1Char('.'), decimalSeparator_);
    };
    secondFromEdit_->setText(written(parameter.From));
    secondToEdit_->setText(written(parameter.To));
    secondCountEdit_->setText(written(parameter.Count));
}

double TSeriesWindow::Number(const QLineEdit* edit) const
{
    return TextToDouble(edit->text().toStdString(), decimalSeparatorUtf8_);
}

// The entries first, then the other inputs; the input varied is not read.
TSweep TSeriesWindow::ReadSweep() const
{
    TSweepAxis axis;
    axis.Input = kParameters[parameterBox_->currentIndex()].Input;
    axis.From = Number(fromEdit_);
    axis.To = Number(toEdit_);
    const double count = Number(countEdit_);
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
    const int chosen = secondParameterBox_->currentData().toInt();
    if (chosen < 0)
        return std::nullopt;
    TSweepAxis axis;
    axis.Input = kParameters[chosen].Input;
    if (axis.Input == first)
        throw TSameInputsError();
    axis.From = Number(secondFromEdit_);
    axis.To = Number(secondToEdit_);
    const double count = Number(secondCountEdit_);
    if (!(count >= 1 && count <= static_cast<double>(kMostSeriesRuns) && count == std::floor(count)))
        throw TSeriesCountError();
    axis.Count = static_cast<std::size_t>(count);
    if (axis.Count * static_cast<std::size_t>(Number(countEdit_)) > kMostGridRuns)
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
    // The check implies the estimate it checks; the estimate's runs give the
    // extrapolated curve's figures too, where the mode samples apsides.
    const bool estimated = stepErrorBox_->isChecked() || errorCheckBox_->isChecked();
    const TStudyOptions options{sweep.Base.Mode == pmHalfSumOfApsides,
                                estimated,
                                referenceBox_->isChecked(),
                                errorCheckBox_->isChecked(),
                                false,
                                estimated && sweep.Base.Mode != pmAxisMinusRadius};
    document_->Start(sweep, options, DefaultWorkerCount());
    BeginTable(sweep);
    BeginMap();
    clock_.start();
    ShowProgress();

    // The focus leaves the entries and «Начать» for «Прервать», and comes
    // back to «Начать» at the end.
    const bool entriesHadFocus = EntriesHaveFocus();
    SetEntriesEnabled(false);
    stopButton_->setEnabled(true);
    if (entriesHadFocus)
        stopButton_->setFocus();
    emit RunningChanged(true);
}

bool TSeriesWindow::EntriesHaveFocus() const
{
    const QWidget* focus = focusWidget();
    return focus == parameterBox_ || focus == fromEdit_ || focus == toEdit_ || focus == countEdit_ ||
           focus == startButton_;
}

void TSeriesWindow::SetEntriesEnabled(bool enabled)
{
    for (QWidget* entry : {static_cast<QWidget*>(parameterBox_), static_cast<QWidget*>(fromEdit_),
                           static_cast<QWidget*>(toEdit_), static_cast<QWidget*>(countEdit_),
                           static_cast<QWidget*>(startButton_), static_cast<QWidget*>(secondParameterBox_)})
        entry->setEnabled(enabled);
    const bool second = enabled && secondParameterBox_->currentIndex() > 0;
    for (QLineEdit* edit : {secondFromEdit_, secondToEdit_, secondCountEdit_})
        edit->setEnabled(second);
}

void TSeriesWindow::Stop()
{
    if (!IsRunning())
        return;
    document_->Stop();
    // What the series' thread posted before it ended, its end included,
    // and every result still waiting.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (IsRunning())
        TakeResults(true);
}

void TSeriesWindow::BeginTable(const TSweep& sweep)
{
    const QString valueTitle = ParameterTitle(Axis().Input);
    QStringList titles{valueTitle};
    if (SecondAxis())
        titles << ParameterTitle(SecondAxis()->Input);
    {
        // A new series leaves the curves kept from the last one on the main chart.
        const QSignalBlocker quiet(table_->selectionModel());
        table_->clearSelection();
    }
    tableModel_->Begin(sweep.Axes, titles, document_->Options(), Results().size());
    const std::vector<const TSummaryColumn*>& columns = tableModel_->Columns();
    for (const TSummaryColumn* column : columns)
        titles << QString::fromUtf8(column->Title);
    // Fixed widths: resizing to the contents would read every row at each result.
    const QFontMetrics metrics = table_->fontMetrics();
    // Wide enough for the title and every value of the axis.
    const auto inputWidth = [this, &metrics](const TSweepAxis& axis, const QString& title) {
        int width = metrics.horizontalAdvance(title) + 16;
        for (std::size_t i = 0; i < axis.Count; ++i)
            width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(InputValueText(SweepValue(axis, i), decimalSeparatorUtf8_))) + 12);
        return width;
    };
    table_->setColumnWidth(cValue, inputWidth(Axis(), valueTitle));
    if (SecondAxis())
        table_->setColumnWidth(cSecondValue, inputWidth(*SecondAxis(), titles[1]));
    // Room for a short outcome, for six digits with an exponent, or the title.
    const int wordsWidth = metrics.horizontalAdvance(QStringLiteral("сбой: Floating")) + 12;
    const int figureWidth = metrics.horizontalAdvance(QStringLiteral("-1.23456e-05")) + 16;
    const int countWidth = metrics.horizontalAdvance(QStringLiteral("00000000")) + 16;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = tableModel_->StatusColumn() + static_cast<int>(i);
        switch (columns[i]->Kind) {
        case TSummaryKind::Integer:
            table_->setColumnWidth(column, std::max(countWidth, metrics.horizontalAdvance(titles[column]) + 16));
            break;
        case TSummaryKind::Number:
            table_->setColumnWidth(column, std::max(figureWidth, metrics.horizontalAdvance(titles[column]) + 16));
            break;
        case TSummaryKind::Word:
        case TSummaryKind::Quoted:
            table_->setColumnWidth(column, wordsWidth);
            break;
        }
    }
    note_->clear();

    slopeGraph_->data()->clear();
    slopeErrorBars_->data()->clear();
    slopeErrorBars_->setVisible(document_->Options().StepError);
    slopeChart_->xAxis->setLabel(valueTitle);
    slopeChart_->yAxis->setLabel(TitleOf(SeriesSlopeField(document_->Options().Smoothed)));
    if (!SecondAxis())
        ShowFigureFirst();
    ShowAllSlopes(slopeChart_);
}

// The table at least as wide as its first `columns` in view need, as far
// as the chart keeps its least width; the chart the rest.
void TSeriesWindow::GiveTableItsWidth(int columns)
{
    const QHeaderView* header = table_->horizontalHeader();
    int wanted = table_->verticalHeader()->sizeHint().width() + table_->verticalScrollBar()->sizeHint().width() +
                 2 * table_->frameWidth();
    for (int visual = 0; visual < std::min(columns, tableModel_->columnCount()); ++visual)
        wanted += header->sectionSize(header->logicalIndex(visual));
    const int total = resultsSplit_->width() - resultsSplit_->handleWidth();
    const int table = std::max(0, std::min(wanted, total - charts_->minimumSizeHint().width()));
    if (table_->width() >= table)
        return;
    resultsSplit_->setSizes({table, total - table});
}

// The inputs the series does not vary, written as a kept curve's name
// writes them: "dt = 2 · ΔV = 0 · снос вкл. · полусумма".
QString TSeriesWindow::FixedInputsText() const
{
    const TOrbitInputs& base = document_->Sweep().Base;
    const auto varied = [this](TSummaryField field) {
        return ParameterOf(Axis().Input).Column == field ||
               (SecondAxis() && ParameterOf(SecondAxis()->Input).Column == field);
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
    const TSummaryField figure = SecondAxis() ? static_cast<TSummaryField>(figureBox_->currentData().toInt())
                                             : SeriesSlopeField(document_->Options().Smoothed);
    QHeaderView* header = table_->horizontalHeader();
    for (int logical = 0; logical < tableModel_->columnCount(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    int place = tableModel_->StatusColumn() + 1;
    for (const TSummaryField field : {figure, TSummaryField::AccuracyNote}) {
        const int logical = tableModel_->ColumnOf(field);
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), place++);
    }
    const QString title = (SecondAxis() ? figureBox_->currentText() : TitleOf(figure)) + QStringLiteral("\n") +
                          FixedInputsText();
    // Each line elided in the middle where the chart is narrower: its start and end both stay.
    QCPTextElement* element = SecondAxis() ? map_->Title : slopeTitle_;
    QCustomPlot* chart = SecondAxis() ? static_cast<QCustomPlot*>(map_) : slopeChart_;
    const QFontMetrics metrics(element->font());
    QStringList lines = title.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, std::max(80, chart->width() - 12));
    element->setText(lines.join(QLatin1Char('\n')));
    GiveTableItsWidth(place);
}

void TSeriesWindow::ShowResult(const TSeriesResult& shown)
{
    tableModel_->ResultShown(shown.Index, shown.Record);
    if (!shown.Record)
        return;
    const TStudyRecord& result = *shown.Record;
    if (SecondAxis())
        map_->SetCell(shown.Index, result.Record.Outcome == TRunOutcome::Finished ? MapFigure(result) : std::nullopt,
                      !result.Accuracy.Note.empty());
    else if (shown.Slope) {
        slopeGraph_->addData(shown.Slope->Value, shown.Slope->Slope);
        if (document_->Options().StepError) {
            // The bars go by the graph's points, which stand in the order of the value varied.
            const std::vector<double> bars = document_->SlopeErrorBars();
            slopeErrorBars_->setData(QVector<double>(bars.begin(), bars.end()));
        }
        ShowAllSlopes(slopeChart_, QCustomPlot::rpQueuedReplot);
    }
    ShowProgress();
}

// What the inbox holds, all of it or as much as a slice of time allows;
// the rest after the events that wait meanwhile.
void TSeriesWindow::TakeResults(bool all)
{
    constexpr qint64 kSliceMilliseconds = 20;
    QElapsedTimer slice;
    slice.start();
    TSeriesResult result;
    while (document_->Take(result)) {
        ShowResult(result);
        if (!all && slice.elapsed() >= kSliceMilliseconds) {
            QTimer::singleShot(0, this, [this] { TakeResults(false); });
            return;
        }
    }
    // The series ends once its thread has and every result is shown.
    std::string failure;
    if (document_->TakeEnd(failure))
        EndSeries(failure);
}

void TSeriesWindow::EndSeries(const std::string& failure)
{
    const std::size_t done = document_->Done();
    const bool stopped = done < Results().size();
    // A run that a failure kept from its start (no thread to be made, say) says so on a red row.
    tableModel_->Ended(failure.empty() ? std::string() : OutcomeText(TRunOutcome::Faulted, failure));
    const QString count = QStringLiteral("%1 из %2").arg(done).arg(Results().size());
    const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1).replace(QLatin1Char('.'), decimalSeparator_);
    if (!failure.empty())
        progressBar_->setFormat(count + QStringLiteral(" · сбой"));
    else
        progressBar_->setFormat(stopped ? count + QStringLiteral(" · прервано")
                                    : count + QStringLiteral(" · готово за ") + seconds + QStringLiteral(" с"));
    const bool stopHadFocus = stopButton_->hasFocus();
    SetEntriesEnabled(true);
    stopButton_->setEnabled(false);
    if (stopHadFocus)
        startButton_->setFocus();
    ShowAllSlopes(slopeChart_);
    if (SecondAxis())
        map_->Finish();
    emit RunningChanged(false);
    if (!failure.empty())
        ReportError(std::runtime_error(failure), this);
    emit SeriesEnded();
}

void TSeriesWindow::ShowProgress()
{
    const std::size_t total = Results().size();
    const std::size_t done = document_->Done();
    QString text = QStringLiteral("%1 из %2").arg(done).arg(total);
    // The title tells the progress also where the window is covered or minimised.
    setWindowTitle(kTitle + QStringLiteral(" — ") + text);
    // Weighted by each run's cost, and paced only by runs that computed, so
    // that quick or refused runs ending first do not promise too much.
    const std::optional<double> left = document_->SecondsLeft();
    if (done < total)
        text += left ? QStringLiteral(" · осталось ≈ ") + DurationText(*left, decimalSeparator_)
                     : QStringLiteral(" · оценка…");
    // The text before the value, so that whoever follows the value reads the text that goes with it.
    progressBar_->setFormat(text);
    progressBar_->setRange(0, static_cast<int>(total));
    progressBar_->setValue(static_cast<int>(done));
}

void TSeriesWindow::SelectionChanged(const QItemSelection& added)
{
    LimitSelection(added);
    ChooseSelectedRuns();
    ShowRowNote();
}

void TSeriesWindow::ShowRowNote()
{
    const QModelIndex current = table_->selectionModel()->currentIndex();
    const auto index = static_cast<std::size_t>(current.row());
    const bool shown = current.isValid() && index < Results().size() && Results()[index];
    QStringList parts;
    if (shown) {
        // A radius run with no sample instant: why it found no point, first.
        const std::string why = NoSampleInstantText(Results()[index]->Record.Inputs, decimalSeparatorUtf8_);
        if (!why.empty())
            parts.push_back(QString::fromStdString(why));
        parts += NoteLines(Results()[index].get(), decimalSeparator_);
    }
    rowNote_->setText(parts.isEmpty() ? QString()
                                      : QStringLiteral("№ %1, примечание:\n").arg(index + 1) +
                                            parts.join(QLatin1Char('\n')));
    rowNote_->setVisible(!parts.isEmpty());
}

// Up to MostKeptRows rows: of the rows a selection adds beyond them, the
// last ones are dropped again.
void TSeriesWindow::LimitSelection(const QItemSelection& added)
{
    QItemSelectionModel* selection = table_->selectionModel();
    int excess = selection->selectedRows().size() - MostKeptRows;
    if (excess <= 0) {
        note_->clear();
        return;
    }
    std::vector<int> addedRows;
    for (const QModelIndex& cell : added.indexes())
        addedRows.push_back(cell.row());
    std::sort(addedRows.begin(), addedRows.end());
    addedRows.erase(std::unique(addedRows.begin(), addedRows.end()), addedRows.end());
    const QSignalBlocker quiet(selection);
    for (auto row = addedRows.rbegin(); row != addedRows.rend() && excess > 0; ++row, --excess)
        selection->select(table_->model()->index(*row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    table_->viewport()->update();
    note_->setText(QStringLiteral("На главную диаграмму — не больше %1 прогонов").arg(MostKeptRows));
}

// The selected rows' runs, in sweep order: a run's smoothed curve where it
// has one, its points otherwise.
void TSeriesWindow::ChooseSelectedRuns()
{
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    std::vector<TCurve> chosen;
    if (SecondAxis()) {
        std::vector<std::size_t> marked;
        for (const QModelIndex& row : rows)
            marked.push_back(static_cast<std::size_t>(row.row()));
        map_->MarkCells(marked);
    }
    for (const QModelIndex& row : rows) {
        const std::shared_ptr<const TStudyRecord>& result = Results()[static_cast<std::size_t>(row.row())];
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
    charts_->setCurrentIndex(SecondAxis() ? 1 : 0);
    if (!SecondAxis())
        return;
    {
        const QSignalBlocker quiet(figureBox_);
        figureBox_->clear();
        for (const TSummaryColumn* figure : MapSummaryColumns(document_->Options()))
            figureBox_->addItem(QString::fromUtf8(figure->Title), static_cast<int>(figure->Field));
        figureBox_->setCurrentIndex(0);
    }
    map_->Begin(Axis(), *SecondAxis(), ParameterTitle(Axis().Input),
               ParameterTitle(SecondAxis()->Input), figureBox_->currentText());
    ShowFigureFirst();
}

std::optional<double> TSeriesWindow::MapFigure(const TStudyRecord& result) const
{
    const QVariant figure = figureBox_->currentData();
    if (!figure.isValid())
        return std::nullopt;
    // No figure of the map is the run's number, which is not known here.
    return SummaryValue(result, 0, static_cast<TSummaryField>(figure.toInt())).Number;
}

// Every cell again under the figure chosen.
void TSeriesWindow::FigureChosen()
{
    if (!SecondAxis())
        return;
    map_->ClearCells(figureBox_->currentText());
    ShowFigureFirst();
    for (std::size_t i = 0; i < Results().size(); ++i) {
        if (const std::shared_ptr<const TStudyRecord>& result = Results()[i])
            map_->SetCell(i, result->Record.Outcome == TRunOutcome::Finished ? MapFigure(*result) : std::nullopt,
                         !result->Accuracy.Note.empty());
    }
    map_->Refresh();
}

// A click selects the cell's row alone, Ctrl+click adds or removes it.
void TSeriesWindow::MapCellClicked(std::size_t index, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex row = table_->model()->index(static_cast<int>(index), 0);
    const QItemSelectionModel::SelectionFlags how =
        (modifiers & Qt::ControlModifier) ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect;
    table_->selectionModel()->setCurrentIndex(row, how | QItemSelectionModel::Rows);
    table_->scrollTo(row);
}

// The inputs of the cell's run and its value, or why it has none.
QString TSeriesWindow::MapCellText(std::size_t index) const
{
    if (!SecondAxis() || index >= Results().size())
        return QString();
    const std::size_t secondCount = SecondAxis()->Count;
    QString text = QStringLiteral("№ %1\n%2 = %3\n%4 = %5")
                       .arg(index + 1)
                       .arg(QString::fromUtf8(ParameterOf(Axis().Input).Name),
                            QString::fromStdString(InputValueText(SweepValue(Axis(), index / secondCount), decimalSeparatorUtf8_)),
                            QString::fromUtf8(ParameterOf(SecondAxis()->Input).Name),
                            QString::fromStdString(InputValueText(SweepValue(*SecondAxis(), index % secondCount), decimalSeparatorUtf8_)));
    const std::shared_ptr<const TStudyRecord>& result = Results()[index];
    if (!result)
        return text + QStringLiteral("\n") + tableModel_->StatusText(index);
    if (!result->Accuracy.Note.empty())
        text += QStringLiteral("\nпримечание: ") + QString::fromStdString(result->Accuracy.Note);
    const std::optional<double> value =
        result->Record.Outcome == TRunOutcome::Finished ? MapFigure(*result) : std::nullopt;
    if (value)
        return text + QStringLiteral("\n%1: %2").arg(figureBox_->currentText(), InputText(*value, decimalSeparatorUtf8_));
    // A run that ended without the figure (too few points) says how many it found.
    const QString why = result->Record.Outcome == TRunOutcome::Finished
                            ? QStringLiteral("точек: %1").arg(result->Summary.Points)
                            : QString::fromStdString(OutcomeText(result->Record.Outcome, result->Record.Message));
    return text + QStringLiteral("\nнет значения: ") + why;
}

void TSeriesWindow::SaveTable()
{
    SaveCsv(QStringLiteral("Сохранить таблицу серии"), [this] { return SeriesSummaryCsv(Results(), document_->Options()); });
}

void TSeriesWindow::SaveCurves()
{
    SaveCsv(QStringLiteral("Сохранить все кривые серии"), [this] { return CurveCsv(SeriesCurves(Results())); });
}

// The inputs of each run shown, named as the saved files number it.
std::vector<TCurveSource> TSeriesWindow::RunSources() const
{
    std::vector<TCurveSource> sources;
    for (std::size_t i = 0; i < Results().size(); ++i) {
        if (Results()[i])
            sources.push_back({RunCurveName(std::to_string(i + 1)), Results()[i]->Record.Inputs, false});
    }
    return sources;
}

void TSeriesWindow::SaveChart()
{
    try {
        SaveChartPictureAs(SecondAxis() ? static_cast<QCustomPlot*>(map_) : slopeChart_, saveDialog_, this);
    } catch (const std::exception& error) {
        ReportError(error, this);
    }
}

// Asks for a name and writes `csv` there whole; nothing when cancelled.
void TSeriesWindow::SaveCsv(const QString& caption, const std::function<std::string()>& csv)
{
    try {
        QString filter;
        const QString path = saveDialog_.AskPath(this, caption, {QStringLiteral("Данные CSV (*.csv)")}, &filter);
        if (path.isEmpty())
            return;
        WriteCsvWithDescriptor(path, csv(), RunSources());
        saveDialog_.Used(path);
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
        parameterBox_->setFocus();
}
