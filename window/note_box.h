#pragma once

// The note of the run shown, whole, inside the chart's plotting area: an
// opaque framed box in its upper left corner, one part per line, the most
// serious first, each part wrapped to at most half the plotting area's
// width. The main window's layout stays as it is; the box is read without
// hovering.

#include <QObject>
#include <QStringList>

class QCPItemText;
class QFontMetrics;
class QCustomPlot;

// `text` broken at spaces into lines no wider than `width` pixels; a word
// wider than that stands on a line of its own.
QStringList WrappedLines(const QString& text, const QFontMetrics& metrics, int width);

class TNoteBox : public QObject {
    Q_OBJECT

public:
    explicit TNoteBox(QCustomPlot* chart);

    // Shows `parts` (none: no box). The caller repaints.
    void Show(const QStringList& parts);

    // Whether the box may show at all: off while the chart's own window
    // gives the note in its strip. The caller repaints.
    void SetAllowed(bool allowed);

    // The text the box shows, wrapped; empty while it shows none.
    QString Text() const;

private:
    void Wrap();

    QCustomPlot* chart_;
    QCPItemText* box_;
    QStringList parts_;
    bool allowed_ = true;
    int wrappedWidth_ = -1;
};
