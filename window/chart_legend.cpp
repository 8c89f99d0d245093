#include "window/chart_legend.h"

#include "text/point_text.h"
#include "window/kept_curves.h"

#include <QFontMetrics>
#include <QPen>

#include <algorithm>
#include <array>
#include <string>

namespace {

const QColor kHiddenEntryText(128, 128, 128);
// Columns and rows that only take what their contents need.
constexpr double kTight = 0.0001;

// The properties of a curve, grouped as a line of the heading shows them.
enum TGroup { gMode, gNumbers, gDrift, gSmoothed, gKind, gWith, gGroups };

struct TProperty {
    TGroup Group;
    QString Text; // empty for a property a curve states by its absence
};

QString KindText(TLegendKind kind)
{
    switch (kind) {
    case TLegendKind::ErrorBand:
        return QStringLiteral("погрешность шага");
    case TLegendKind::Reference:
        return QStringLiteral("эталон (физика)");
    case TLegendKind::Curve:
        break;
    }
    return QString();
}

// What a kept curve was kept with, said after the curve's own name.
QString WithText(const TLegendCurve& curve)
{
    if (curve.WithError && curve.WithReference)
        return QStringLiteral("с погрешностью и эталоном");
    if (curve.WithError)
        return QStringLiteral("с погрешностью");
    if (curve.WithReference)
        return QStringLiteral("с эталоном");
    return QString();
}

std::vector<TProperty> Properties(const TLegendCurve& curve, const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    const auto number = [&separator](double value) {
        return QString::fromStdString(InputValueText(value, separator));
    };
    return {
        {gMode, ModeShortName(curve.Inputs.Mode)},
        {gNumbers, QStringLiteral("e=") + number(curve.Inputs.Eccentricity)},
        {gNumbers, QStringLiteral("dt=") + number(curve.Inputs.Step)},
        {gNumbers, QStringLiteral("φ0=") + number(curve.Inputs.StartAngle)},
        {gNumbers, QStringLiteral("ΔV=") + number(curve.Inputs.VelocityIncrement)},
        {gDrift, curve.Inputs.DriftOn ? QStringLiteral("снос вкл.") : QStringLiteral("снос выкл.")},
        {gSmoothed, curve.Smoothed ? QStringLiteral("сглажено") : QString()},
        {gKind, KindText(curve.Kind)},
        {gWith, WithText(curve)},
    };
}

// The non-empty texts of `properties` at `shared` places equal to `wanted`,
// a group to a part, the parts joined by `partSeparator`; none of group
// `left` when one is given.
QString Joined(const std::vector<TProperty>& properties, const std::vector<bool>& shared, bool wanted,
               const QString& partSeparator, int left = gGroups)
{
    std::array<QStringList, gGroups> groups;
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (shared[i] == wanted && !properties[i].Text.isEmpty() && properties[i].Group != left)
            groups[properties[i].Group] << properties[i].Text;
    QStringList parts;
    for (const QStringList& group : groups)
        if (!group.isEmpty())
            parts << group.join(QLatin1Char(' '));
    return parts.join(partSeparator);
}

// An entry that shows a text of its own beside the curve's icon, rather
// than the curve's name, which stays the full name of its run.
class TLegendEntry : public QCPPlottableLegendItem {
public:
    TLegendEntry(QCPLegend* legend, QCPAbstractPlottable* plottable, const QString& text)
        : QCPPlottableLegendItem(legend, plottable), text_(text)
    {
    }

protected:
    void draw(QCPPainter* painter) override
    {
        painter->setFont(getFont());
        painter->setPen(QPen(getTextColor()));
        const QSize icon = mParentLegend->iconSize();
        const QRect textRect = painter->fontMetrics().boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, text_);
        const int height = std::max(textRect.height(), icon.height());
        painter->drawText(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y(), textRect.width(),
                          height, Qt::TextDontClip, text_);
        const QRect iconRect(mRect.topLeft(), icon);
        painter->save();
        painter->setClipRect(iconRect, Qt::IntersectClip);
        DrawIcon(painter, iconRect);
        painter->restore();
    }

    QSize minimumOuterSizeHint() const override
    {
        const QSize icon = mParentLegend->iconSize();
        const QRect textRect = QFontMetrics(getFont()).boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, text_);
        return QSize(icon.width() + mParentLegend->iconTextPadding() + textRect.width() + mMargins.left() +
                         mMargins.right(),
                     std::max(textRect.height(), icon.height()) + mMargins.top() + mMargins.bottom());
    }

private:
    // A stretch of the curve's line, with its marker in the middle.
    void DrawIcon(QCPPainter* painter, const QRectF& rect) const
    {
        const auto* graph = qobject_cast<const QCPGraph*>(mPlottable);
        if (!graph)
            return;
        const double middle = rect.center().y();
        if (graph->brush().style() != Qt::NoBrush) {
            painter->fillRect(QRectF(rect.left(), middle - rect.height() / 4, rect.width(), rect.height() / 2),
                              graph->brush());
            return;
        }
        painter->setAntialiasing(true);
        painter->setPen(graph->pen());
        painter->drawLine(QLineF(rect.left(), middle, rect.right() + 1, middle));
        if (!graph->scatterStyle().isNone()) {
            graph->scatterStyle().applyTo(painter, graph->pen());
            graph->scatterStyle().drawShape(painter, rect.center());
        }
    }

    QString text_;
};

} // namespace

TLegendText LegendText(const std::vector<TLegendCurve>& curves, const QString& decimalSeparator)
{
    TLegendText text;
    if (curves.empty())
        return text;
    std::vector<std::vector<TProperty>> properties;
    for (const TLegendCurve& curve : curves)
        properties.push_back(Properties(curve, decimalSeparator));

    const std::size_t count = properties.front().size();
    std::vector<bool> shared(count, true);
    for (std::size_t i = 0; i < count; ++i)
        for (const std::vector<TProperty>& other : properties)
            shared[i] = shared[i] && other[i].Text == properties.front()[i].Text;

    text.Heading = Joined(properties.front(), shared, true, QStringLiteral("\n"));
    int keptNumber = 0;
    const std::size_t with = count - 1; // the place of gWith
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const QString own = Joined(properties[c], shared, false, QStringLiteral("; "), gWith);
        if (!curves[c].Live)
            ++keptNumber;
        QString entry;
        if (curves[c].Live)
            entry = own.isEmpty() ? QStringLiteral("расчёт") : QStringLiteral("расчёт: ") + own;
        else
            entry = own.isEmpty() ? QStringLiteral("кривая %1").arg(keptNumber) : own;
        // The curve first, then what it was kept with.
        if (!shared[with] && !properties[c][with].Text.isEmpty())
            entry += QLatin1Char(' ') + properties[c][with].Text;
        text.Entries << entry;
    }
    return text;
}

TChartLegend::TChartLegend(QCustomPlot* chart, const QString& decimalSeparator)
    : QObject(chart), chart_(chart), decimalSeparator_(decimalSeparator)
{
    setObjectName(QStringLiteral("ChartLegend"));
    chart_->setAutoAddPlottableToLegend(false);
    QCPLegend* legend = chart_->legend;
    legend->clearItems();
    legend->setFont(chart_->font());
    legend->setBrush(QColor(255, 255, 255, 200));

    QFont headingFont = chart_->font();
    headingFont.setBold(true);
    heading_ = new QCPTextElement(chart_, QString(), headingFont);
    heading_->setTextFlags(Qt::AlignLeft | Qt::AlignTop);
    heading_->setLayer(legend->layer());

    // The legend leaves the plotting area's inset for a column of its own.
    chart_->axisRect()->insetLayout()->take(legend);
    side_ = new QCPLayoutGrid;
    side_->addElement(0, 0, heading_);
    side_->addElement(1, 0, legend);
    // What is left below the legend, so that its box is only as tall as its entries.
    side_->addElement(2, 0, new QCPLayoutElement(chart_));
    side_->setRowStretchFactor(0, kTight);
    side_->setRowStretchFactor(1, kTight);
    side_->setRowSpacing(0);
    // Clear of the panel's edges, as the axis labels are.
    side_->setMargins(QMargins(0, 6, 6, 6));
    PlaceBeside(false);
}

void TChartLegend::Show(const std::vector<TLegendCurve>& curves)
{
    QCPLegend* legend = chart_->legend;
    legend->clearItems();
    // The live curves alone need no legend; a kept curve, a band or a reference does.
    const bool listed = std::any_of(curves.begin(), curves.end(),
                                    [](const TLegendCurve& c) { return !c.Live || c.Kind != TLegendKind::Curve; });
    if (!listed) {
        heading_->setText(QString());
        PlaceBeside(false);
        return;
    }
    const TLegendText text = LegendText(curves, decimalSeparator_);
    heading_->setText(text.Heading);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        legend->addItem(new TLegendEntry(legend, curves[i].Graph, text.Entries[int(i)]));
        MarkShown(curves[i].Graph);
    }
    PlaceBeside(true);
}

QString TChartLegend::Heading() const { return heading_->text(); }

QRect TChartLegend::OuterRect() const { return side_->outerRect(); }

void TChartLegend::MarkShown(QCPGraph* graph)
{
    if (QCPPlottableLegendItem* entry = chart_->legend->itemWithPlottable(graph))
        entry->setTextColor(graph->visible() ? chart_->legend->textColor() : kHiddenEntryText);
}

// Beside, the heading and legend take a column right of the plotting area;
// away, they wait hidden in the area's inset, which gives them no room, and
// the plotting area fills the chart again.
void TChartLegend::PlaceBeside(bool beside)
{
    QCPLayoutGrid* plot = chart_->plotLayout();
    const bool isBeside = plot->columnCount() > 1 && plot->element(0, 1) == side_;
    chart_->legend->setVisible(beside);
    side_->setVisible(beside);
    heading_->setVisible(beside);
    if (beside == isBeside && side_->layout())
        return;
    if (side_->layout())
        side_->layout()->take(side_);
    if (beside) {
        plot->addElement(0, 1, side_);
        plot->setColumnStretchFactor(1, kTight);
    } else {
        plot->simplify();
        chart_->axisRect()->insetLayout()->addElement(side_, Qt::AlignRight | Qt::AlignTop);
    }
}
