#include "window/series_map.h"

#include "window/note_box.h"
#include "window/range_ticker.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

const QColor kNoValueColour(150, 150, 150);
const QColor kWaitingColour(Qt::white);
const QColor kNotedColour(Qt::black);

namespace {

// Milliseconds between two refreshes while cells arrive.
constexpr int kRefreshInterval = 250;

enum : unsigned char { kWaiting = 0, kValue = 1, kNoValue = 2 };

// The row of the plot's layout that holds the map and its scale, under the title.
constexpr int kMapRow = 1;

// A sequential scale, dark violet to yellow, even in lightness, read also
// by the red-green colour-blind; no grey, so "no value" stands apart. Cells
// without a value are transparent here: the grey is drawn by a map of its own.
QCPColorGradient MapGradient()
{
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0.0, QColor(68, 1, 84));
    gradient.setColorStopAt(0.25, QColor(59, 82, 139));
    gradient.setColorStopAt(0.5, QColor(33, 145, 140));
    gradient.setColorStopAt(0.75, QColor(94, 201, 98));
    gradient.setColorStopAt(1.0, QColor(253, 231, 37));
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}

// Every value the grey of "no value"; NaN (a cell that waits or has a value) transparent.
QCPColorGradient NoValueGradient()
{
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0.0, kNoValueColour);
    gradient.setColorStopAt(1.0, kNoValueColour);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}

// A small square of `fill` framed in grey, as the key shows a kind of cell.
QCPScatterStyle KeySquare(const QColor& fill) { return QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::darkGray), fill, 10); }

// A dot that shows on every colour of the scale and on the grey.
QCPScatterStyle NotedDot() { return QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::white, 1), kNotedColour, 7); }

bool Descending(const TSweepAxis& axis) { return axis.To < axis.From; }

} // namespace

QCPTextElement* AddTitleRow(QCustomPlot* chart)
{
    chart->plotLayout()->insertRow(0);
    QFont font = chart->font();
    font.setPixelSize(12);
    auto* title = new QCPTextElement(chart, QString(), font);
    chart->plotLayout()->addElement(0, 0, title);
    chart->plotLayout()->setRowStretchFactor(0, 0.001);
    return title;
}

QCPRange CellAxisRange(const TSweepAxis& axis)
{
    if (axis.Count < 2 || axis.From == axis.To)
        return QCPRange(axis.From - 0.5, axis.From + 0.5);
    return Descending(axis) ? QCPRange(axis.To, axis.From) : QCPRange(axis.From, axis.To);
}

TSeriesMap::TSeriesMap(const TNumberSeparators& separators, QWidget* parent) : QCustomPlot(parent)
{
    SetUpChartPanel(this, separators);
    setAutoAddPlottableToLegend(false);
    // Both axes hold inputs: at most 6 significant digits.
    xAxis->setTicker(MakeRangeDigitsTicker(separators, 6));
    yAxis->setTicker(MakeRangeDigitsTicker(separators, 6));
    // A title over the map and its scale: what it shows and of which inputs.
    Title = AddTitleRow(this);
    // Waiting cells are transparent in both maps: the white of the plotting
    // area, plain, without the grid's dots.
    axisRect()->setBackground(kWaitingColour);
    xAxis->grid()->setVisible(false);
    yAxis->grid()->setVisible(false);
    NoValueMap = new QCPColorMap(xAxis, yAxis);
    NoValueMap->setInterpolate(false);
    NoValueMap->setGradient(NoValueGradient());
    NoValueMap->setDataRange(QCPRange(0.0, 1.0));
    ColourMap = new QCPColorMap(xAxis, yAxis);
    ColourMap->setInterpolate(false);
    Scale = new QCPColorScale(this);
    Scale->setType(QCPAxis::atRight);
    Scale->axis()->setTicker(MakeRangeDigitsTicker(separators));
    plotLayout()->addElement(kMapRow, 1, Scale);
    // The map takes the scale's gradient, so the gradient is the scale's.
    ColourMap->setColorScale(Scale);
    Scale->setGradient(MapGradient());
    auto* margins = new QCPMarginGroup(this);
    axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    Scale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);

    NotedMarks = addGraph();
    NotedMarks->setLineStyle(QCPGraph::lsNone);
    NotedMarks->setScatterStyle(NotedDot());
    Marks = addGraph();
    Marks->setLineStyle(QCPGraph::lsNone);
    Marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::black, 2), Qt::NoBrush, 11));

    // The key in a row of its own under the map, its kinds side by side.
    Key = legend;
    axisRect()->insetLayout()->take(Key);
    plotLayout()->addElement(kMapRow + 1, 0, Key);
    plotLayout()->setRowStretchFactor(kMapRow + 1, 0.001);
    Key->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Key->setBorderPen(Qt::NoPen);
    Key->setBrush(Qt::NoBrush);
    Key->setMargins(QMargins(0, 0, 0, 0));
    Key->setFont(font());
    // Small icons, so that the three fit under a narrow map.
    Key->setIconSize(10, 10);
    Key->setIconTextPadding(3);
    Key->setColumnSpacing(8);
    Key->setVisible(true);
    const auto addKey = [this](const QString& name, const QCPScatterStyle& style) {
        QCPGraph* sample = addGraph();
        sample->setName(name);
        sample->setLineStyle(QCPGraph::lsNone);
        sample->setScatterStyle(style);
        sample->addToLegend(Key);
    };
    addKey(QStringLiteral("ожидает"), KeySquare(kWaitingColour));
    addKey(QStringLiteral("нет значения"), KeySquare(kNoValueColour));
    NotedMarks->setName(QStringLiteral("примечание"));
    NotedMarks->addToLegend(Key);

    NoValueLine = new QCPItemText(this);
    NoValueLine->position->setType(QCPItemPosition::ptAxisRectRatio);
    NoValueLine->position->setCoords(0.5, 0.5);
    NoValueLine->setPositionAlignment(Qt::AlignCenter);
    NoValueLine->setBrush(QColor(255, 255, 255, 220));
    NoValueLine->setPadding(QMargins(6, 4, 6, 4));
    NoValueLine->setVisible(false);
    // Wrapped to the map's width, which a narrow window makes small.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        const QString whole = NoValueLine->property("whole").toString();
        const int room = std::max(80, axisRect()->width() - 20);
        NoValueLine->setText(WrappedLines(whole, QFontMetrics(NoValueLine->font()), room).join(QLatin1Char('\n')));
    });

    setMouseTracking(true);
    connect(this, &QCustomPlot::mouseMove, this, &TSeriesMap::Hovered);
    connect(this, &QCustomPlot::mousePress, this, &TSeriesMap::Pressed);
    refresh_.setInterval(kRefreshInterval);
    connect(&refresh_, &QTimer::timeout, this, &TSeriesMap::RefreshIfChanged);
}

double TSeriesMap::Coordinate(const TSweepAxis& axis, std::size_t i) const
{
    // Repeated values stack in index order across the unit range.
    if (axis.Count >= 2 && axis.From == axis.To) {
        const QCPRange range = CellAxisRange(axis);
        return range.lower + range.size() * (static_cast<double>(i) + 0.5) / static_cast<double>(axis.Count);
    }
    return SweepValue(axis, i);
}

void TSeriesMap::Begin(const TSweepAxis& first, const TSweepAxis& second, const QString& firstTitle,
                       const QString& secondTitle, const QString& figureTitle)
{
    first_ = first;
    second_ = second;
    const auto keys = static_cast<int>(first.Count);
    const auto values = static_cast<int>(second.Count);
    QCPRange keyRange = CellAxisRange(first);
    QCPRange valueRange = CellAxisRange(second);
    // Repeated values: the cell centres sit inside the unit range.
    if (first.Count >= 2 && first.From == first.To)
        keyRange = QCPRange(Coordinate(first, 0), Coordinate(first, first.Count - 1));
    if (second.Count >= 2 && second.From == second.To)
        valueRange = QCPRange(Coordinate(second, 0), Coordinate(second, second.Count - 1));
    for (QCPColorMap* map : {ColourMap, NoValueMap}) {
        map->data()->setSize(keys, values);
        map->data()->setRange(keyRange, valueRange);
    }
    xAxis->setLabel(firstTitle);
    yAxis->setLabel(secondTitle);
    Marks->data()->clear();
    ClearCells(figureTitle);
    refresh_.start();
}

void TSeriesMap::Finish()
{
    refresh_.stop();
    Refresh();
}

void TSeriesMap::ClearCells(const QString& figureTitle)
{
    ColourMap->data()->fill(std::numeric_limits<double>::quiet_NaN());
    NoValueMap->data()->fill(std::numeric_limits<double>::quiet_NaN());
    state_.assign(first_.Count * second_.Count, kWaiting);
    noted_.assign(state_.size(), false);
    lowest_.reset();
    highest_.reset();
    figureTitle_ = figureTitle;
    Scale->axis()->setLabel(figureTitle);
    changed_ = true;
    Refresh();
}

void TSeriesMap::CellOf(std::size_t index, int& keyIndex, int& valueIndex) const
{
    const std::size_t i = index / second_.Count;
    const std::size_t j = index % second_.Count;
    keyIndex = static_cast<int>(Descending(first_) ? first_.Count - 1 - i : i);
    valueIndex = static_cast<int>(Descending(second_) ? second_.Count - 1 - j : j);
}

void TSeriesMap::SetCell(std::size_t index, std::optional<double> value, bool noted)
{
    if (index >= state_.size())
        return;
    int key = 0;
    int valueIndex = 0;
    CellOf(index, key, valueIndex);
    const bool has = value && std::isfinite(*value);
    const double none = std::numeric_limits<double>::quiet_NaN();
    ColourMap->data()->setCell(key, valueIndex, has ? *value : none);
    NoValueMap->data()->setCell(key, valueIndex, has ? none : 0.0);
    state_[index] = has ? kValue : kNoValue;
    noted_[index] = noted;
    if (has) {
        lowest_ = lowest_ ? std::min(*lowest_, *value) : *value;
        highest_ = highest_ ? std::max(*highest_, *value) : *value;
    }
    changed_ = true;
}

std::optional<double> TSeriesMap::CellValue(std::size_t index) const
{
    if (index >= state_.size() || state_[index] != kValue)
        return std::nullopt;
    int key = 0;
    int value = 0;
    CellOf(index, key, value);
    return ColourMap->data()->cell(key, value);
}

bool TSeriesMap::IsNoValue(std::size_t index) const { return index < state_.size() && state_[index] == kNoValue; }

bool TSeriesMap::IsNoted(std::size_t index) const { return index < noted_.size() && noted_[index]; }

bool TSeriesMap::ShowsScale() const { return Scale->layout() != nullptr; }

// The scale in the layout beside the map, or out of it.
void TSeriesMap::ShowScale(bool shown)
{
    if (shown == ShowsScale())
        return;
    if (shown)
        plotLayout()->addElement(kMapRow, 1, Scale);
    else
        plotLayout()->take(Scale);
    Scale->setVisible(shown);
}

void TSeriesMap::MarkCells(const std::vector<std::size_t>& indices)
{
    QVector<double> keys;
    QVector<double> values;
    for (std::size_t index : indices) {
        if (index >= state_.size())
            continue;
        keys.push_back(Coordinate(first_, index / second_.Count));
        values.push_back(Coordinate(second_, index % second_.Count));
    }
    Marks->setData(keys, values);
    replot(rpQueuedReplot);
}

void TSeriesMap::Refresh()
{
    ShowScale(lowest_ && highest_);
    if (lowest_ && highest_) {
        // One value alone gets a range about it, so that it takes a colour.
        const double spread = *highest_ > *lowest_ ? 0.0 : std::max(std::abs(*lowest_) * 1e-6, 1e-12);
        ColourMap->setDataRange(QCPRange(*lowest_ - spread, *highest_ + spread));
    }
    const bool anyNoValue = std::find(state_.begin(), state_.end(), kNoValue) != state_.end();
    const QString noValue = QStringLiteral("Шкалы нет: ни один прогон не дал «%1»").arg(figureTitle_);
    NoValueLine->setProperty("whole", noValue);
    NoValueLine->setText(noValue);
    NoValueLine->setVisible(!lowest_ && anyNoValue);
    QVector<double> keys;
    QVector<double> values;
    for (std::size_t index = 0; index < noted_.size(); ++index) {
        if (noted_[index]) {
            keys.push_back(Coordinate(first_, index / second_.Count));
            values.push_back(Coordinate(second_, index % second_.Count));
        }
    }
    NotedMarks->setData(keys, values);
    xAxis->setRange(ColourMap->data()->keyRange());
    yAxis->setRange(ColourMap->data()->valueRange());
    // Half a cell beyond the outer centres, so that the edge cells show whole.
    const auto widen = [](QCPAxis* axis, int cells) {
        const double half = cells > 1 ? axis->range().size() / (2.0 * (cells - 1)) : 0.0;
        axis->setRange(axis->range().lower - half, axis->range().upper + half);
    };
    widen(xAxis, ColourMap->data()->keySize());
    widen(yAxis, ColourMap->data()->valueSize());
    changed_ = false;
    replot(rpQueuedReplot);
}

void TSeriesMap::RefreshIfChanged()
{
    if (changed_)
        Refresh();
}

std::optional<std::size_t> TSeriesMap::CellAt(const QPointF& pixel) const
{
    if (state_.empty() || !axisRect()->rect().contains(pixel.toPoint()))
        return std::nullopt;
    int key = 0;
    int value = 0;
    ColourMap->data()->coordToCell(xAxis->pixelToCoord(pixel.x()), yAxis->pixelToCoord(pixel.y()), &key, &value);
    if (key < 0 || value < 0 || key >= static_cast<int>(first_.Count) || value >= static_cast<int>(second_.Count))
        return std::nullopt;
    const auto keyCell = static_cast<std::size_t>(key);
    const auto valueCell = static_cast<std::size_t>(value);
    const std::size_t i = Descending(first_) ? first_.Count - 1 - keyCell : keyCell;
    const std::size_t j = Descending(second_) ? second_.Count - 1 - valueCell : valueCell;
    return i * second_.Count + j;
}

QPointF TSeriesMap::CellCentre(std::size_t index) const
{
    return QPointF(xAxis->coordToPixel(Coordinate(first_, index / second_.Count)),
                   yAxis->coordToPixel(Coordinate(second_, index % second_.Count)));
}

void TSeriesMap::Hovered(QMouseEvent* event)
{
    const std::optional<std::size_t> cell = CellAt(event->position());
    if (cell && CellText)
        QToolTip::showText(event->globalPosition().toPoint(), CellText(*cell), this);
    else
        QToolTip::hideText();
}

void TSeriesMap::Pressed(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<std::size_t> cell = CellAt(event->position()))
        emit CellClicked(*cell, event->modifiers());
}
