#include "window/chart_legend.h"

#include "text/point_text.h"
#include "window/kept_curves.h"

#include <QFontMetrics>
#include <QPen>

#include <algorithm>
#include <cmath>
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

// The significant digits of each curve's e, dt, φ0 and ΔV that tell it from the others.
using TInputDigits = std::array<int, 4>;

std::vector<TInputDigits> InputDigits(const std::vector<TLegendCurve>& curves)
{
    const auto inputs = [](const TOrbitInputs& in) {
        return std::array<double, 4>{in.Eccentricity, in.Step, in.StartAngle, in.VelocityIncrement};
    };
    std::vector<TInputDigits> digits(curves.size());
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<double> values;
        for (const TLegendCurve& curve : curves)
            values.push_back(inputs(curve.Inputs)[k]);
        const std::vector<int> apart = DistinguishingDigits(values);
        for (std::size_t c = 0; c < curves.size(); ++c)
            digits[c][k] = apart[c];
    }
    return digits;
}

std::vector<TProperty> Properties(const TLegendCurve& curve, const TInputDigits& digits,
                                  const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    const auto number = [&separator](double value, int significant) {
        return QString::fromStdString(RoundedValueText(value, significant, separator));
    };
    return {
        {gMode, ModeShortName(curve.Inputs.Mode)},
        {gNumbers, QStringLiteral("e=") + number(curve.Inputs.Eccentricity, digits[0])},
        {gNumbers, QStringLiteral("dt=") + number(curve.Inputs.Step, digits[1])},
        {gNumbers, QStringLiteral("φ0=") + number(curve.Inputs.StartAngle, digits[2])},
        {gNumbers, QStringLiteral("ΔV=") + number(curve.Inputs.VelocityIncrement, digits[3])},
        {gDrift, curve.Inputs.DriftOn ? QStringLiteral("снос вкл.") : QStringLiteral("снос выкл.")},
        {gSmoothed, curve.Smoothed ? QStringLiteral("сглажено") : QString()},
        {gKind, KindText(curve.Kind) + (curve.Doubted ? QStringLiteral(" (оценка ненадёжна)") : QString())},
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
    TLegendEntry(QCPLegend* legend, QCPAbstractPlottable* plottable, const QString& text, TLegendKind kind)
        : QCPPlottableLegendItem(legend, plottable), text_(text), kind_(kind)
    {
    }

    const QString& Text() const { return text_; }
    TLegendKind Kind() const { return kind_; }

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
    TLegendKind kind_;
};

const QColor kBoxFrame(0, 0, 0);
// In print and over the plot, the box keeps this far from the plot's and
// the picture's edges, and its contents this far from its frame.
constexpr int kBoxMargin = 6;
const QMargins kHeadingPadding(7, 4, 7, 0);

} // namespace

QRect TLegendBox::BoxRect() const
{
    QRect box;
    for (int row = 0; row < 2; ++row)
        if (QCPLayoutElement* element = row < rowCount() && columnCount() > 0 ? this->element(row, 0) : nullptr)
            box |= element->outerRect();
    return box;
}

void TLegendBox::draw(QCPPainter* painter)
{
    if (!Backing)
        return;
    painter->setPen(Frame);
    painter->setBrush(Qt::white);
    const QRect box = BoxRect();
    if (box.isEmpty())
        return;
    // Inside the rectangle, so that the frame's line is not cut at its edges.
    const double inset = Frame.style() == Qt::NoPen ? 0.0 : std::max(1.0, Frame.widthF()) / 2.0;
    painter->drawRect(QRectF(box).adjusted(inset, inset, -inset, -inset));
}

TLegendText LegendText(const std::vector<TLegendCurve>& curves, const QString& decimalSeparator)
{
    TLegendText text;
    if (curves.empty())
        return text;
    std::vector<std::vector<TProperty>> properties;
    const std::vector<TInputDigits> digits = InputDigits(curves);
    for (std::size_t c = 0; c < curves.size(); ++c)
        properties.push_back(Properties(curves[c], digits[c], decimalSeparator));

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
    headingMargins_ = heading_->margins();
    entryFont_ = legend->font();
    headingFont_ = headingFont;

    // The legend leaves the plotting area's inset for a column of its own.
    chart_->axisRect()->insetLayout()->take(legend);
    side_ = new TLegendBox;
    // Under the legend and its heading, over the curves.
    chart_->addLayer(QStringLiteral("legendBox"), legend->layer(), QCustomPlot::limBelow);
    side_->addElement(0, 0, heading_);
    side_->addElement(1, 0, legend);
    // What is left below the legend, so that its box is only as tall as its entries.
    side_->addElement(2, 0, new QCPLayoutElement(chart_));
    // Below the plot, what is left right of the legend, so that its box is
    // only as wide as its columns.
    // Every cell holds an element: QCustomPlot's layouts do not take empty cells everywhere.
    for (int row = 0; row < 3; ++row) {
        besideBoxes_[row] = new QCPLayoutElement(chart_);
        side_->addElement(row, 1, besideBoxes_[row]);
    }
    side_->setColumnStretchFactor(0, kTight);
    side_->setRowStretchFactor(0, kTight);
    side_->setRowStretchFactor(1, kTight);
    side_->setRowSpacing(0);
    // Clear of the panel's edges, as the axis labels are.
    side_->setMargins(QMargins(0, 6, 6, 6));
    PlaceAt(TLegendPlace::None, 0);
    // Fit chooses again at every replot: the axes' labels, whose width it
    // weighs, change with the view, and the chart's width with a resize.
    connect(chart_, &QCustomPlot::beforeReplot, this, [this] {
        if (listed_ && place_ == TLegendPlace::Fit)
            Arrange();
    });
}

void TChartLegend::SetPlace(TLegendPlace place)
{
    place_ = place;
    Arrange();
}

TLegendPlace TChartLegend::Arrange(int width)
{
    if (width <= 0)
        width = chart_->width();
    if (!listed_ || place_ == TLegendPlace::None) {
        PlaceAt(TLegendPlace::None, width);
        return TLegendPlace::None;
    }
    TLegendPlace place = place_;
    if (place == TLegendPlace::Fit) {
        // Laid out beside, at the width asked for, as a replot would lay it out.
        PlaceAt(TLegendPlace::Right, width);
        QCPLayoutGrid* plot = chart_->plotLayout();
        const QRect shown = plot->outerRect();
        plot->setOuterRect(QRect(0, 0, width, std::max(1, chart_->height())));
        for (const auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
            plot->update(phase);
        const int plotWidth = chart_->axisRect()->rect().width();
        plot->setOuterRect(shown);
        place = plotWidth < FitShare * width ? TLegendPlace::Below : TLegendPlace::Right;
    }
    PlaceAt(place, width);
    return place;
}

void TChartLegend::Show(const std::vector<TLegendCurve>& curves)
{
    QCPLegend* legend = chart_->legend;
    legend->clearItems();
    companions_.clear();
    // The live curves alone need no legend; a kept curve, a band or a reference does.
    listed_ = std::any_of(curves.begin(), curves.end(),
                          [](const TLegendCurve& c) { return !c.Live || c.Kind != TLegendKind::Curve; });
    if (!listed_) {
        headingText_.clear();
        heading_->setText(QString());
        Arrange();
        return;
    }
    const TLegendText text = LegendText(curves, decimalSeparator_);
    headingText_ = text.Heading;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        legend->addItem(new TLegendEntry(legend, curves[i].Graph, text.Entries[int(i)], curves[i].Kind));
        MarkShown(curves[i].Graph);
        if (curves[i].BandGraph)
            companions_.emplace_back(curves[i].BandGraph,
                                     text.Entries[int(i)] + QStringLiteral(": ") + KindText(TLegendKind::ErrorBand));
        if (curves[i].ReferenceGraph)
            companions_.emplace_back(curves[i].ReferenceGraph,
                                     text.Entries[int(i)] + QStringLiteral(": ") + KindText(TLegendKind::Reference));
    }
    Arrange();
}

void TChartLegend::ScaleFonts(double scale)
{
    const auto scaled = [scale](QFont font) {
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
        else
            font.setPointSizeF(font.pointSizeF() * scale);
        return font;
    };
    chart_->legend->setFont(scaled(entryFont_));
    for (int i = 0; i < chart_->legend->itemCount(); ++i)
        chart_->legend->item(i)->setFont(scaled(entryFont_));
    heading_->setFont(scaled(headingFont_));
}

QString LegendKindTip(TLegendKind kind)
{
    switch (kind) {
    case TLegendKind::ErrorBand:
        return QStringLiteral("Погрешность шага: оценка ошибки, которую даёт конечный шаг dt. Тот же расчёт "
                              "повторяется с шагом dt/2, и полоса ±|err| вокруг кривой — err = 2·(y(dt) − y(dt/2)).");
    case TLegendKind::Reference:
        return QStringLiteral("Эталон (физика): то же движение (притяжение и снос), проинтегрированное "
                              "независимо методом высокого порядка и взятое в те же моменты. Отличие кривой от "
                              "него — ошибка самой схемы расчёта, а не только шага.");
    case TLegendKind::Curve:
        break;
    }
    return QString();
}

void TChartLegend::SetPrintLook(bool print)
{
    print_ = print;
    QCPLegend* legend = chart_->legend;
    // In print the box behind is the legend's white and its frame, which
    // a brush of the legend's own would cover.
    legend->setBrush(print ? QBrush(Qt::NoBrush) : QBrush(QColor(255, 255, 255, 200)));
    legend->setBorderPen(print ? QPen(Qt::NoPen) : QPen(Qt::black, 0));
    side_->Frame = print ? QPen(kBoxFrame, 1) : QPen(Qt::NoPen);
    Arrange();
}

QString TChartLegend::EntryText(const QCPAbstractPlottable* plottable) const
{
    for (const auto& [companion, text] : companions_)
        if (companion == plottable)
            return text;
    for (int i = 0; i < chart_->legend->itemCount(); ++i) {
        auto* entry = dynamic_cast<TLegendEntry*>(chart_->legend->item(i));
        if (entry && entry->plottable() == plottable)
            return entry->Text();
    }
    return QString();
}

QString TChartLegend::TipAt(const QPoint& pos) const
{
    if (!chart_->legend->visible())
        return QString();
    for (int i = 0; i < chart_->legend->itemCount(); ++i) {
        const auto* entry = dynamic_cast<const TLegendEntry*>(chart_->legend->item(i));
        if (entry && entry->rect().contains(pos))
            return LegendKindTip(entry->Kind());
    }
    return QString();
}

QString TChartLegend::Heading() const { return headingText_; }

QRect TChartLegend::OuterRect() const { return side_->outerRect(); }

QRect TChartLegend::BoxRect() const { return side_->BoxRect(); }

void TChartLegend::MarkShown(QCPGraph* graph)
{
    if (QCPPlottableLegendItem* entry = chart_->legend->itemWithPlottable(graph))
        entry->setTextColor(graph->visible() ? chart_->legend->textColor() : kHiddenEntryText);
}

// Right, the heading and legend take a column right of the plotting area;
// below, a row under it, the heading on one line and the entries in as many
// columns as the width holds; in a corner they lie over the plotting area
// in its inset; away, they wait hidden in the inset, which gives them no
// room, and the plotting area fills the chart again.
void TChartLegend::PlaceAt(TLegendPlace place, int width)
{
    QCPLegend* legend = chart_->legend;
    const bool shown = place != TLegendPlace::None && place != TLegendPlace::Fit;
    legend->setVisible(shown);
    side_->setVisible(shown);
    heading_->setVisible(shown);
    placed_ = shown ? place : TLegendPlace::None;

    const bool below = place == TLegendPlace::Below;
    heading_->setText(below ? QString(headingText_).replace(QLatin1Char('\n'), QStringLiteral("; ")) : headingText_);
    int columns = 1;
    if (below) {
        int widest = 1;
        for (int i = 0; i < legend->itemCount(); ++i)
            widest = std::max(widest, legend->item(i)->minimumOuterSizeHint().width());
        const int room = width - side_->margins().left() - side_->margins().right() - legend->margins().left() -
                         legend->margins().right();
        const int spacing = legend->columnSpacing();
        columns = std::clamp((room + spacing) / (widest + spacing), 1, std::max(1, legend->itemCount()));
    }
    for (QCPLayoutElement* box : besideBoxes_) {
        box->setMinimumSize(0, 0);
        box->setMaximumSize(below ? QWIDGETSIZE_MAX : 0, QWIDGETSIZE_MAX);
    }
    side_->setColumnStretchFactor(1, below ? 1.0 : kTight);
    legend->setWrap(below ? columns : 0);
    legend->setFillOrder(below ? QCPLayoutGrid::foColumnsFirst : QCPLayoutGrid::foRowsFirst, true);

    // Over the plot a box keeps the curves from showing through; in print
    // it stands clear of every edge.
    const bool corner = shown && place != TLegendPlace::Right && place != TLegendPlace::Below;
    side_->Backing = shown && (corner || print_);
    side_->setMargins(side_->Backing ? QMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin)
                                     : QMargins(0, 6, 6, 6));
    heading_->setMargins(side_->Backing ? kHeadingPadding : headingMargins_);

    if (side_->layout())
        side_->layout()->take(side_);
    QCPLayoutGrid* plot = chart_->plotLayout();
    plot->simplify();
    switch (placed_) {
    case TLegendPlace::Right:
        plot->addElement(0, 1, side_);
        plot->setColumnStretchFactor(1, kTight);
        break;
    case TLegendPlace::Below:
        plot->addElement(1, 0, side_);
        plot->setRowStretchFactor(1, kTight);
        break;
    default: {
        Qt::Alignment alignment = Qt::AlignRight | Qt::AlignTop;
        if (placed_ == TLegendPlace::TopLeft)
            alignment = Qt::AlignLeft | Qt::AlignTop;
        else if (placed_ == TLegendPlace::BottomLeft)
            alignment = Qt::AlignLeft | Qt::AlignBottom;
        else if (placed_ == TLegendPlace::BottomRight)
            alignment = Qt::AlignRight | Qt::AlignBottom;
        chart_->axisRect()->insetLayout()->addElement(side_, alignment);
        break;
    }
    }
    if (QCPLayer* box = chart_->layer(QStringLiteral("legendBox")); box && side_->layer() != box)
        side_->setLayer(box);
}
