/*
 * Shows a run's note as a text item over the plot and breaks its lines to the plot's current
 * width. Show and SetAllowed store their state, invalidate the remembered width and call Wrap,
 * which also runs before each replot. Wrap alone decides whether the box is visible and breaks the
 * text anew only when that width has changed.
 */
#include "window/note_box.h"

#include <QFontMetrics>

#include <qcustomplot.h>

namespace {

constexpr double kWidthShare = 0.5;
constexpr int kPadding = 4;

} // namespace

QStringList WrappedLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // Greedy: a word joins the line while the whole still fits. With width 100, words of 60
        // and 30 pixels and a space of 5 share a line at 95. The isEmpty test keeps an overlong
        // first word from pushing an empty line.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

TNoteBox::TNoteBox(QCustomPlot* chart) : QObject(chart), chart_(chart)
{
    box_ = new QCPItemText(chart);
    box_->setObjectName(QStringLiteral("NoteBox"));
    box_->setLayer(QStringLiteral("legend"));
    box_->setClipToAxisRect(true);
    box_->position->setType(QCPItemPosition::ptAxisRectRatio);
    box_->position->setCoords(0.01, 0.02);
    box_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    box_->setTextAlignment(Qt::AlignLeft);
    box_->setBrush(QBrush(Qt::white));
    box_->setPen(QPen(QColor(150, 30, 30), 1));
    box_->setColor(QColor(120, 0, 0));
    box_->setPadding(QMargins(kPadding, kPadding - 1, kPadding, kPadding - 1));
    box_->setSelectable(false);
    box_->setVisible(false);
    // The plotting area's width is known once laid out, and changes with the window.
    connect(chart_, &QCustomPlot::beforeReplot, this, &TNoteBox::Wrap);
}

void TNoteBox::Show(const QStringList& parts)
{
    parts_ = parts;
    // No real width is -1, so new parts are wrapped even if the plot has not been resized.
    wrappedWidth_ = -1;
    Wrap();
}

void TNoteBox::SetAllowed(bool allowed)
{
    allowed_ = allowed;
    wrappedWidth_ = -1;
    Wrap();
}

// A hidden box may still hold its former text, hence the visibility test.
QString TNoteBox::Text() const { return box_->visible() ? box_->text() : QString(); }

void TNoteBox::Wrap()
{
    const bool shown = allowed_ && !parts_.isEmpty();
    // Set before the early return, so hiding works even when the width is unchanged.
    box_->setVisible(shown);
    const int width = chart_->axisRect() ? chart_->axisRect()->width() : chart_->width();
    if (!shown || width == wrappedWidth_)
        return;
    wrappedWidth_ = width;
    const QFontMetrics metrics(box_->font());
    // An 800-pixel area gives 400; a 200-pixel one gives 120, more than its half, so that narrow
    // charts keep readable lines.
    const int room = std::max(120, static_cast<int>(width * kWidthShare));
    QStringList lines;
    for (const QString& part : parts_)
        lines += WrappedLines(part, metrics, room);
    box_->setText(lines.join(QLatin1Char('\n')));
}
