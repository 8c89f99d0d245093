#pragma once

// The results of a series over two inputs as a colour map: a cell a run,
// the first input across and the second up, coloured by one figure with
// its scale at the side. A cell waits white until its run ends; a run
// without the figure (a fault, a refused step) is "no value" in a grey of
// its own; a run with a note on its figures carries a dot. A key under the
// map names the three. The scale spans the values present, and gives way to
// a line that says why when there are none. The map fills in as cells
// arrive, a few times a second at most, so that a large grid keeps the
// window responsive.

#include "jobs/sweep.h"
#include "window/chart.h"

#include <QColor>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <qcustomplot.h>

// The colour of a cell with no value, and of one that waits.
extern const QColor kNoValueColour;
extern const QColor kWaitingColour;
// The dot over a cell whose run carries a note.
extern const QColor kNotedColour;

class TSeriesMap : public QCustomPlot {
    Q_OBJECT

public:
    // The text shown while the pointer rests on the cell of run `index`.
    using TCellText = std::function<QString(std::size_t index)>;

    explicit TSeriesMap(const TNumberSeparators& separators = {}, QWidget* parent = nullptr);

    // A new grid of first.Count × second.Count waiting cells, run `index`
    // at (index / second.Count, index % second.Count); the axes titled.
    void Begin(const TSweepAxis& first, const TSweepAxis& second, const QString& firstTitle,
               const QString& secondTitle, const QString& figureTitle);

    // The cell of run `index`: its figure, or nullopt for no value, and
    // whether the run carries a note. Drawn at the next refresh.
    void SetCell(std::size_t index, std::optional<double> value, bool noted = false);

    // The grid has ended: no more refreshes but this last one.
    void Finish();

    // Every cell waiting again, under a new figure's title; the marks stay.
    void ClearCells(const QString& figureTitle);

    // The runs whose cells are outlined as chosen.
    void MarkCells(const std::vector<std::size_t>& indices);

    // Draws what has arrived now, with the colour scale over every value.
    void Refresh();

    // The run of the cell under `pixel` (widget coordinates), if any.
    std::optional<std::size_t> CellAt(const QPointF& pixel) const;

    // The centre of the cell of run `index`, in widget coordinates.
    QPointF CellCentre(std::size_t index) const;

    // The value of run `index`'s cell: nullopt while it waits or has none.
    std::optional<double> CellValue(std::size_t index) const;
    // Whether run `index`'s cell has arrived without a value.
    bool IsNoValue(std::size_t index) const;
    // Whether run `index`'s cell carries the mark of a note.
    bool IsNoted(std::size_t index) const;
    // Whether the scale is shown: some cell has a value.
    bool ShowsScale() const;

    QCPColorMap* ColourMap;   // the cells with a value
    QCPColorMap* NoValueMap;  // the cells without one, in grey
    QCPColorScale* Scale;
    QCPGraph* Marks;          // the outlines of the chosen cells
    QCPGraph* NotedMarks;     // a dot over each noted cell
    QCPLegend* Key;           // waiting, no value, noted
    QCPItemText* NoValueLine; // why there is no scale
    QCPTextElement* Title;    // the figure shown and the inputs not varied

    TCellText CellText;

signals:
    // A left click on the cell of run `index`, with the keys held.
    void CellClicked(std::size_t index, Qt::KeyboardModifiers modifiers);

private:
    void Hovered(QMouseEvent* event);
    void Pressed(QMouseEvent* event);
    void RefreshIfChanged();
    // The data cell of run `index`: the key index counted from the smaller value.
    void CellOf(std::size_t index, int& keyIndex, int& valueIndex) const;
    double Coordinate(const TSweepAxis& axis, std::size_t i) const;

    TSweepAxis first_;
    TSweepAxis second_;
    void ShowScale(bool shown);

    std::vector<unsigned char> state_; // of each run: 0 waiting, 1 a value, 2 no value
    std::vector<bool> noted_;
    QString figureTitle_;
    std::optional<double> lowest_;
    std::optional<double> highest_;
    bool changed_ = false;
    QTimer refresh_;
};

// A row over `chart`'s plot with a title in it, empty until given a text.
QCPTextElement* AddTitleRow(QCustomPlot* chart);

// The range of a cell axis over `axis`: From to To in increasing order, a
// unit wide about From when every value is the same.
QCPRange CellAxisRange(const TSweepAxis& axis);
