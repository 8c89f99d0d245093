#pragma once

// Half-sums lie near 2.67e7 m and the departures of the two other modes
// near 0: drawn on one value axis, either family would be a flat line.
// Each family gets an axis of its own: the first family listed the left
// one, the other the right one, each titled by its modes.

#include "orbit/types.h"
#include "window/number_separators.h"
#include "window/range_ticker.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <utility>
#include <vector>

#include <qcustomplot.h>

enum class TValueFamily { HalfSum, Departure };

TValueFamily FamilyOf(TPlotMode mode);

// Gives the right axis of `chart` the left one's look, hidden.
void SetUpSecondValueAxis(QCustomPlot* chart);

// What a value axis shows, by the families of its curves: "a" for the
// half-sums, the modes' short names for the departures.
QString FamilyQuantity(const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves, TValueFamily family);

// A value axis's title that names its quantity and its short labels'
// offset and unit: "a − 26 656 000, м", "a, км", "a, м".
QString ShortValueTitle(const QString& quantity, const TShortValueScale& scale,
                        const TNumberSeparators& separators = {});

// The value axes of a chart, titled as the main window titles them
// ("метры") or, while Short, by their quantity with labels kept short by
// an offset or kilometres, following their ranges at every replot. Lives
// on the chart as a child; PlaceOnValueAxes hands it the quantities.
class TValueAxisTitles : public QObject {
    Q_OBJECT

public:
    TValueAxisTitles(QCustomPlot* chart, const TNumberSeparators& separators);

    // The titles as set in the main window and each axis's quantity.
    void SetQuantities(const QString& leftTitle, const QString& leftQuantity, const QString& rightTitle,
                       const QString& rightQuantity);

    // Short labels and quantity titles, or the main window's labels and titles.
    void SetShort(bool on);
    bool Short() const { return short_; }

    // The titles of the short labels for the axes' present ranges.
    void Update();

private:
    QCustomPlot* chart_;
    TNumberSeparators separators_;
    bool short_ = false;
    QString titles_[2];
    QString quantities_[2];
    QSharedPointer<QCPAxisTicker> plainTickers_[2];
};

// Puts each graph of `curves` (in legend order, with the mode of its run)
// on the value axis of its family. With one family the right axis goes and
// the left one is titled "метры"; an axis that comes into use is scaled to
// its curves, the others keep their ranges. The caller repaints.
void PlaceOnValueAxes(QCustomPlot* chart, const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves);
