#pragma once

// Half-sums lie near 2.67e7 m and the departures of the two other modes
// near 0: drawn on one value axis, either family would be a flat line.
// Each family gets an axis of its own: the first family listed the left
// one, the other the right one, each titled by its modes.

#include "orbit/types.h"

#include <utility>
#include <vector>

#include <qcustomplot.h>

enum class TValueFamily { HalfSum, Departure };

TValueFamily FamilyOf(TPlotMode mode);

// Gives the right axis of `chart` the left one's look, hidden.
void SetUpSecondValueAxis(QCustomPlot* chart);

// Puts each graph of `curves` (in legend order, with the mode of its run)
// on the value axis of its family. With one family the right axis goes and
// the left one is titled "метры"; an axis that comes into use is scaled to
// its curves, the others keep their ranges. The caller repaints.
void PlaceOnValueAxes(QCustomPlot* chart, const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves);
