#include "window/chart.h"

#include "window/axis_families.h"


#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QLinearGradient>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor kPanelTop(128, 255, 128); // 8454016
const QColor kPanelBottom(255, 255, 0);
const QColor kSeries1Colour(255, 0, 0);
const QColor kSeries2Colour(0, 128, 0);
const QColor kGridColour(128, 128, 128);

// Up to this many points a pixel the line is drawn through every point.
// QCustomPlot thins a line from two points a pixel on, but its thinned line
// runs down and up each column of pixels, which costs more to draw than the
// points it leaves out.
constexpr double kLineSampledAbove = 8.0;
// How far, in pixels, each segment reaches past a point it shares with the
// next one, so that the two overlap instead of leaving a seam between their
// antialiased ends. A quarter pixel is nearest to a joined polyline.
constexpr double kJoinOverlap = 0.25;
// How far, in pixels, a point left out of a drawn line may lie from it: a
// tenth of a pixel is below what antialiasing of a 1.5 px pen shows.
constexpr double kMergeTolerance = 0.1;
// At most this many points go into one merged segment, which bounds the
// cost of checking them.
constexpr qsizetype kMergeSpan = 32;

bool IsFinite(const QPointF& point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

// The segment from `from` to `to`, lengthened by `before` and `after` pixels.
QLineF Lengthened(const QPointF& from, const QPointF& to, double before, double after)
{
    const QLineF segment(from, to);
    const QPointF unit = (to - from) / segment.length();
    return QLineF(from - before * unit, to + after * unit);
}

// Whether every point of `points` strictly between `from` and `to` lies
// within kMergeTolerance of the segment from `from` to `to`.
bool Straight(const QVector<QPointF>& points, qsizetype from, qsizetype to)
{
    const QPointF a = points[from];
    const QPointF d = points[to] - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    for (qsizetype k = from + 1; k < to; ++k) {
        const QPointF v = points[k] - a;
        const double along = v.x() * d.x() + v.y() * d.y();
        // A point behind the start or past the end is a turn back.
        if (along < 0.0 || along > length2)
            return false;
        const double across = v.x() * d.y() - v.y() * d.x();
        if (across * across > kMergeTolerance * kMergeTolerance * length2)
            return false;
    }
    return true;
}

// The segments of the line through `points` from `from` to `to` (all
// finite), with runs of points that lie on a straight stretch merged into
// one segment: a dense curve is drawn with far fewer segments and looks the
// same.
void AppendMerged(const QVector<QPointF>& points, qsizetype from, qsizetype to, QVector<QPointF>& ends)
{
    qsizetype anchor = from;
    ends.append(points[anchor]);
    qsizetype last = from; // the farthest point the current segment reaches
    for (qsizetype next = from + 1; next <= to; ++next) {
        if (points[next] == points[last])
            continue;
        if (last == anchor || (next - anchor <= kMergeSpan && Straight(points, anchor, next))) {
            last = next;
            continue;
        }
        ends.append(points[last]);
        anchor = last;
        last = next;
    }
    if (last != anchor)
        ends.append(points[last]);
}

// The drawn pieces of a dash `pattern` (dash and gap lengths in pen widths,
// by turns) along `segments`, the pattern running on from one segment to
// the next as it does along a polyline.
QVector<QLineF> DashPieces(const QVector<QLineF>& segments, const QVector<qreal>& pattern, double width)
{
    std::vector<double> lengths;
    for (const qreal element : pattern)
        lengths.push_back(element * width);
    if (lengths.empty() || std::any_of(lengths.begin(), lengths.end(), [](double l) { return !(l > 0.0); }))
        return segments;
    QVector<QLineF> pieces;
    std::size_t element = 0;
    double left = lengths[0]; // of the current dash or gap
    for (const QLineF& segment : segments) {
        const double length = segment.length();
        double at = 0.0;
        while (at < length) {
            const double step = std::min(left, length - at);
            if (element % 2 == 0)
                pieces.append(QLineF(segment.pointAt(at / length), segment.pointAt((at + step) / length)));
            at += step;
            left -= step;
            if (left <= 0.0) {
                element = (element + 1) % lengths.size();
                left = lengths[element];
            }
        }
    }
    return pieces;
}

// A graph whose line is drawn segment by segment. Qt's raster engine fills a
// wide antialiased polyline as one outline, and for a curve that zigzags
// across the whole plot that costs it tens to hundreds of milliseconds a
// replot; single segments take its fast line path. The ends of the line are
// square, as a polyline's are. Vector output keeps the polyline, and thin
// pens are fast either way.
class TSegmentedGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        if (painter->modes().testFlag(QCPPainter::pmVectorized) || painter->pen().widthF() <= 1.0) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
            return;
        applyDefaultAntialiasingHint(painter);
        QPen pen = painter->pen();
        const double cap = pen.widthF() / 2;
        const bool dashed = pen.style() != Qt::SolidLine;
        const QVector<qreal> pattern = dashed ? pen.dashPattern() : QVector<qreal>();
        pen.setCapStyle(Qt::FlatCap);
        pen.setStyle(Qt::SolidLine);
        painter->setPen(pen);
        // The line's stretches between gaps, each thinned to the points it turns at.
        QVector<QPointF> ends;
        QVector<qsizetype> starts; // where each stretch begins in `ends`
        for (qsizetype i = 0; i < lines.size();) {
            if (!IsFinite(lines[i])) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j + 1 < lines.size() && IsFinite(lines[j + 1]))
                ++j;
            starts.append(ends.size());
            AppendMerged(lines, i, j, ends);
            i = j + 1;
        }
        starts.append(ends.size());
        QVector<QLineF> segments;
        segments.reserve(ends.size());
        for (qsizetype s = 0; s + 1 < starts.size(); ++s) {
            const qsizetype first = starts[s];
            const qsizetype last = starts[s + 1] - 1;
            for (qsizetype i = first + 1; i <= last; ++i) {
                if (dashed)
                    segments.append(QLineF(ends[i - 1], ends[i]));
                else
                    segments.append(Lengthened(ends[i - 1], ends[i], i - 1 == first ? cap : kJoinOverlap,
                                               i == last ? cap : kJoinOverlap));
            }
        }
        painter->drawLines(dashed ? DashPieces(segments, pattern, pen.widthF()) : segments);
    }

    void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override
    {
        const QCPAxis* axis = keyAxis();
        if (!axis || begin == end) {
            QCPGraph::getOptimizedLineData(lineData, begin, end);
            return;
        }
        const double pixels = std::abs(axis->coordToPixel(begin->key) - axis->coordToPixel((end - 1)->key));
        if (double(end - begin) > kLineSampledAbove * (pixels + 1.0)) {
            QCPGraph::getOptimizedLineData(lineData, begin, end);
            return;
        }
        *lineData = QVector<QCPGraphData>(begin, end);
    }
};

class TChartNumberTicker : public QCPAxisTicker {
public:
    explicit TChartNumberTicker(const TNumberSeparators& separators) : separators_(separators) {}

protected:
    double getTickStep(const QCPRange& range) override
    {
        return std::max(QCPAxisTicker::getTickStep(range), kSmallestTickStep);
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        return ChartNumberText(tick, separators_);
    }

private:
    TNumberSeparators separators_;
};

QFont AxisTitleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

} // namespace

QString ChartNumberText(double value, const TNumberSeparators& separators, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);

    QString digits = QString::number(value, 'f', decimals);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);

    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, separators.Group);

    QString text = whole;
    if (!fraction.isEmpty())
        text += separators.Decimal + fraction;
    // Rounding noise just below zero would otherwise read "-0".
    if (negative && text != QLatin1String("0"))
        text.prepend(QLatin1Char('-'));
    return text;
}

QSharedPointer<QCPAxisTicker> MakeChartNumberTicker(const TNumberSeparators& separators)
{
    return QSharedPointer<TChartNumberTicker>::create(separators);
}

QVector<QCPGraphData> GraphData(const std::vector<TChartPoint>& points)
{
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(points.size()));
    for (const TChartPoint& point : points)
        data.append(QCPGraphData(point.X, point.Y));
    return data;
}

TChartSeries::TChartSeries(QCPGraph* graph) : graph_(graph) {}

int TChartSeries::Count() const { return points_.Count(); }

void TChartSeries::Clear()
{
    points_.Clear();
    graph_->data()->clear();
}

void TChartSeries::Append(double x, double y)
{
    const bool atTheEnd = points_.Count() == 0 || !(x < points_.Points().back().X);
    points_.Append(x, y);
    if (atTheEnd)
        graph_->data()->add(QCPGraphData(x, y));
    else
        graph_->data()->set(GraphData(points_.Points()), true);
}

double TChartSeries::X(int index) const { return points_.X(index); }

double TChartSeries::Y(int index) const { return points_.Y(index); }

void TChartSeries::Set(const std::vector<TChartPoint>& points)
{
    points_.Clear();
    for (const TChartPoint& point : points)
        points_.Append(point.X, point.Y);
    graph_->data()->set(GraphData(points), true);
}

QCPGraph* AddChartLine(QCustomPlot* chart, const QColor& colour)
{
    // The graph adds itself to the chart of its axes.
    auto* graph = new TSegmentedGraph(chart->xAxis, chart->yAxis);
    graph->setPen(QPen(colour, 2));
    return graph;
}

QBrush ChartPanelBrush()
{
    QLinearGradient panel(0, 0, 0, 1);
    panel.setCoordinateMode(QGradient::ObjectMode);
    panel.setColorAt(0, kPanelTop);
    panel.setColorAt(1, kPanelBottom);
    return QBrush(panel);
}

void SetUpChartPanel(QCustomPlot* chart, const TNumberSeparators& separators)
{
    // A replot repaints with the next pass of the event loop, once however
    // many replots came before it.
    chart->setPlottingHint(QCP::phImmediateRefresh, false);

    // The panel's gradient shows through the plotting area, which has no brush.
    chart->setBackground(ChartPanelBrush());
    chart->axisRect()->setBackground(QBrush(Qt::NoBrush));

    const QPen gridPen(kGridColour, 0, Qt::DotLine);
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
        axis->setLabelFont(AxisTitleFont());
        axis->setLabelColor(Qt::black);
        axis->setTicker(MakeChartNumberTicker(separators));
        axis->grid()->setPen(gridPen);
        axis->grid()->setZeroLinePen(gridPen);
    }
}

void ShowPointMarkers(QCPGraph* graph, const QColor& colour)
{
    // Filled 2 x 2 squares. A NoPen outline counts as none given, and the
    // graph's own 2-px pen would then enlarge them: a transparent one does not.
    // Antialiased, they would blur.
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::transparent, 0), QBrush(colour), 2));
    graph->setAntialiasedScatters(false);
}

void KeepAxesLabelled(QCustomPlot* chart)
{
    // Two ticks kSmallestTickStep apart fit in any range this
    // wide; a little more is given where a range is widened, so that the
    // widened range passes the test whatever its rounding.
    constexpr double least = 2.0 * kSmallestTickStep;
    constexpr double widened = 2.1 * kSmallestTickStep;
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis, chart->yAxis2}) {
        // A zoom stops at that width; a curve flatter than that is shown in it.
        QObject::connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), axis, [axis](const QCPRange& range) {
            if (range.size() < least)
                axis->setRange(range.center() - widened / 2.0, range.center() + widened / 2.0);
        });
    }
}

TChartGraphs SetUpChart(QCustomPlot* chart, const TNumberSeparators& separators)
{
    SetUpChartPanel(chart, separators);
    KeepAxesLabelled(chart);
    chart->xAxis->setLabel(QStringLiteral("дни"));
    chart->yAxis->setLabel(QStringLiteral("метры"));
    new TValueAxisTitles(chart, separators);

    QCPGraph* series1 = AddChartLine(chart, kSeries1Colour);
    series1->setName(QStringLiteral("Series1"));
    ShowPointMarkers(series1, kSeries1Colour);

    QCPGraph* series2 = AddChartLine(chart, kSeries2Colour);
    series2->setName(QStringLiteral("Series2"));

    return {series1, series2};
}

void ShowAllPoints(QCustomPlot* chart)
{
    chart->rescaleAxes(true);
    chart->replot();
}

QImage ChartPicture(QCustomPlot* chart, double scale)
{
    return chart->toPixmap(chart->width(), chart->height(), scale).toImage().convertToFormat(QImage::Format_RGB32);
}
