#pragma once

// Axis labels with as many decimals as the tick step needs, so that
// neighbouring labels differ at any range: 0.6645, 0.665, 0.6655 rather
// than 0.665 three times.

#include "window/number_separators.h"

#include <QSharedPointer>

class QCPAxisTicker;

// The fewest decimals that write `step` exactly (up to 15), e.g. 2 for
// 0.05 and 4 for 0.0025; 0 for a whole or non-positive step.
int DecimalsOfStep(double step);

// A ticker whose labels are written by ChartNumberText with the decimals
// of the tick step. An axis of an input's values gives `mostSignificant` 6:
// its step never goes below what labels of 6 significant digits can tell
// apart; 0 sets no such bound.
QSharedPointer<QCPAxisTicker> MakeRangeDigitsTicker(const TNumberSeparators& separators = {},
                                                    int mostSignificant = 0);
