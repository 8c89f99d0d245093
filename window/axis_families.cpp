/*
 * Sorts curves between two value axes by the size of their values and keeps both axes titled to
 * match. PlaceOnValueAxes assigns the graphs, writes the plain titles, then passes titles and
 * quantities to the TValueAxisTitles found among the chart's children, if there is one. While
 * short labels are on, that object replaces the plain titles before each replot with ones worked
 * out from the current ranges, and holds the plain titles and tickers until short labels go off.
 */
#include "window/axis_families.h"

#include "window/kept_curves.h"

#include "window/chart.h"

#include <QStringList>

#include <cmath>

TValueFamily FamilyOf(TPlotMode mode)
{
    return mode == pmHalfSumOfApsides ? TValueFamily::HalfSum : TValueFamily::Departure;
}

void SetUpSecondValueAxis(QCustomPlot* chart)
{
    // The ticker is shared, not copied, so a change to its settings shows on both axes. The look
    // is taken once: the left axis must be styled before this call.
    QCPAxis* left = chart->yAxis;
    QCPAxis* right = chart->yAxis2;
    right->setTicker(left->ticker());
    right->setLabelFont(left->labelFont());
    right->setLabelColor(left->labelColor());
    right->setTickLabelFont(left->tickLabelFont());
    right->setVisible(false);
}

namespace {

// "полусумма, м" or "полуось минус апсиды, полуось минус полусумма, м".
QString FamilyTitle(const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves, TValueFamily family)
{
    // Each mode is named once, in the order of its first curve; a family without curves gives just
    // ", м".
    QStringList modes;
    for (const auto& [graph, mode] : curves)
        if (FamilyOf(mode) == family && !modes.contains(ModeShortName(mode)))
            modes << ModeShortName(mode);
    return modes.join(QStringLiteral(", ")) + QStringLiteral(", м");
}

} // namespace

QString FamilyQuantity(const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves, TValueFamily family)
{
    if (family == TValueFamily::HalfSum)
        return QStringLiteral("a");
    QString title = FamilyTitle(curves, family);
    return title.left(title.size() - 3); // without ", м"
}

QString ShortValueTitle(const QString& quantity, const TShortValueScale& scale, const TNumberSeparators& separators)
{
    QString title = quantity;
    if (scale.Offset != 0.0) {
        const TNumberSeparators spaced{separators.Decimal, QStringLiteral(" ")};
        // Labels have the offset taken off, so a positive one reads as a subtraction: -5000 gives
        // "a + 5 000, м".
        const QString sign = scale.Offset > 0.0 ? QStringLiteral(" − ") : QStringLiteral(" + ");
        title += sign + ChartNumberText(std::abs(scale.Offset), spaced, 0);
    }
    return title + (scale.Kilometres ? QStringLiteral(", км") : QStringLiteral(", м"));
}

TValueAxisTitles::TValueAxisTitles(QCustomPlot* chart, const TNumberSeparators& separators)
    : QObject(chart), chart_(chart), separators_(separators)
{
    setObjectName(QStringLiteral("ValueAxisTitles"));
    quantities_[0] = quantities_[1] = QStringLiteral("a");
    connect(chart_, &QCustomPlot::beforeReplot, this, &TValueAxisTitles::Update);
}

void TValueAxisTitles::SetQuantities(const QString& leftTitle, const QString& leftQuantity,
                                     const QString& rightTitle, const QString& rightQuantity)
{
    titles_[0] = leftTitle;
    titles_[1] = rightTitle;
    quantities_[0] = leftQuantity;
    quantities_[1] = rightQuantity;
    Update();
}

void TValueAxisTitles::SetShort(bool on)
{
    // A repeated call must stop here: a second switch-on would save the short titles and tickers
    // as the plain ones, and these could then not be restored.
    if (on == short_)
        return;
    short_ = on;
    QCPAxis* axes[] = {chart_->yAxis, chart_->yAxis2};
    for (int i = 0; i < 2; ++i) {
        if (on) {
            titles_[i] = axes[i]->label();
            plainTickers_[i] = axes[i]->ticker();
            axes[i]->setTicker(MakeShortValueTicker(separators_));
        } else {
            axes[i]->setLabel(titles_[i]);
            axes[i]->setTicker(plainTickers_[i]);
        }
    }
    // After switching off this returns at once, as short_ is already false, and the restored
    // titles stay.
    Update();
}

void TValueAxisTitles::Update()
{
    if (!short_)
        return;
    QCPAxis* axes[] = {chart_->yAxis, chart_->yAxis2};
    for (int i = 0; i < 2; ++i) {
        const QCPRange range = axes[i]->range();
        axes[i]->setLabel(short_ ? ShortValueTitle(quantities_[i], ShortValueScale(range.lower, range.upper),
                                                   separators_)
                                 : titles_[i]);
    }
}

void PlaceOnValueAxes(QCustomPlot* chart, const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves)
{
    QCPAxis* left = chart->yAxis;
    QCPAxis* right = chart->yAxis2;
    // The first curve decides the left axis: a departure followed by a half-sum puts departures
    // left and half-sums right.
    const TValueFamily first = curves.empty() ? TValueFamily::HalfSum : FamilyOf(curves.front().second);
    bool mixed = false;
    for (const auto& [graph, mode] : curves) {
        const bool onLeft = FamilyOf(mode) == first;
        mixed = mixed || !onLeft;
        graph->setValueAxis(onLeft ? left : right);
    }

    // Read before setVisible changes it, since only a newly shown axis is rescaled below; one
    // already in view keeps the user's zoom.
    const bool rightWasShown = right->visible();
    right->setVisible(mixed);
    QList<QCPAxis*> valueAxes{left};
    if (mixed) {
        left->setLabel(FamilyTitle(curves, first));
        right->setLabel(FamilyTitle(curves, first == TValueFamily::HalfSum ? TValueFamily::Departure
                                                                            : TValueFamily::HalfSum));
        valueAxes << right;
        if (!rightWasShown)
            right->rescale(true);
    } else {
        left->setLabel(QStringLiteral("метры"));
    }
    // This must follow the setLabel calls above, because the labels are read back as the plain
    // titles. With short labels on, SetQuantities then overwrites them at once.
    if (auto* titles = chart->findChild<TValueAxisTitles*>()) {
        const TValueFamily second = first == TValueFamily::HalfSum ? TValueFamily::Departure : TValueFamily::HalfSum;
        titles->SetQuantities(left->label(), FamilyQuantity(curves, first), right->label(),
                              FamilyQuantity(curves, second));
    }
    // The wheel and a drag move both value axes together.
    chart->axisRect()->setRangeDragAxes({chart->xAxis}, valueAxes);
    chart->axisRect()->setRangeZoomAxes({chart->xAxis}, valueAxes);
}
