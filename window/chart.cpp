#include "window/chart.h"

#include "orbit/errors.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPen>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

const QColor kPanelTop(128, 255, 128); // 8454016
const QColor kPanelBottom(255, 255, 0);
const QColor kSeries1Colour(255, 0, 0);
const QColor kSeries2Colour(0, 128, 0);
const QColor kGridColour(128, 128, 128);

QFont AxisTitleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

} // namespace

QString ChartNumberText(double value, const TNumberSeparators& separators)
{
    if (!std::isfinite(value))
        return QString::number(value);

    QString digits = QString::number(value, 'f', 3);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);

    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    QString fraction = digits.mid(point + 1);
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

TChartNumberTicker::TChartNumberTicker(const TNumberSeparators& separators) : separators_(separators) {}

QString TChartNumberTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return ChartNumberText(tick, separators_);
}

TChartSeries::TChartSeries(QCPGraph* graph) : graph_(graph) {}

int TChartSeries::Count() const { return graph_->data()->size(); }

void TChartSeries::Clear() { graph_->data()->clear(); }

void TChartSeries::Append(double x, double y)
{
    QCPGraphDataContainer& data = *graph_->data();
    if (data.isEmpty() || !(x < (data.constEnd() - 1)->key)) {
        data.add(QCPGraphData(x, y));
        return;
    }
    // An earlier X goes after any point of equal X; the container's own
    // insert would put it before them.
    QVector<QCPGraphData> points(data.constBegin(), data.constEnd());
    const auto place = std::upper_bound(points.begin(), points.end(), x,
                                        [](double key, const QCPGraphData& p) { return key < p.key; });
    points.insert(place, QCPGraphData(x, y));
    data.set(points, true);
}

double TChartSeries::X(int index) const { return At(index).key; }

double TChartSeries::Y(int index) const { return At(index).value; }

const QCPGraphData& TChartSeries::At(int index) const
{
    if (index < 0 || index >= Count())
        throw TListIndexError(index);
    return *graph_->data()->at(index);
}

TChartGraphs SetUpChart(QCustomPlot* chart, const TNumberSeparators& separators)
{
    // The panel's gradient shows through the plotting area, which has no brush.
    QLinearGradient panel(0, 0, 0, 1);
    panel.setCoordinateMode(QGradient::ObjectMode);
    panel.setColorAt(0, kPanelTop);
    panel.setColorAt(1, kPanelBottom);
    chart->setBackground(QBrush(panel));
    chart->axisRect()->setBackground(QBrush(Qt::NoBrush));

    const QPen gridPen(kGridColour, 0, Qt::DotLine);
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
        axis->setLabelFont(AxisTitleFont());
        axis->setLabelColor(Qt::black);
        axis->setTicker(QSharedPointer<TChartNumberTicker>::create(separators));
        axis->grid()->setPen(gridPen);
        axis->grid()->setZeroLinePen(gridPen);
    }
    chart->xAxis->setLabel(QStringLiteral("дни"));
    chart->yAxis->setLabel(QStringLiteral("метры"));

    QCPGraph* series1 = chart->addGraph();
    series1->setName(QStringLiteral("Series1"));
    series1->setPen(QPen(kSeries1Colour, 2));
    // Filled 2 x 2 squares. A NoPen outline counts as none given, and the
    // graph's own 2-px pen would then enlarge them: a transparent one does not.
    // Antialiased, they would blur.
    series1->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::transparent, 0), QBrush(kSeries1Colour), 2));
    series1->setAntialiasedScatters(false);

    QCPGraph* series2 = chart->addGraph();
    series2->setName(QStringLiteral("Series2"));
    series2->setPen(QPen(kSeries2Colour, 2));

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
