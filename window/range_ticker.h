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

// How a value axis writes its labels short: each label is
// (value − Offset) / Divisor, in the unit named by Kilometres.
struct TShortValueScale {
    double Offset = 0.0;
    double Divisor = 1.0;
    bool Kilometres = false;
    bool operator==(const TShortValueScale& other) const
    {
        return Offset == other.Offset && Divisor == other.Divisor && Kilometres == other.Kilometres;
    }
};

// The scale that keeps the labels of metres in [lower, upper] short. Values
// under 100 000 m are left as they are. Larger ones spread over less than a
// hundredth of their size are measured from an offset, the middle rounded
// to the power of ten at or above the spread (26 656 000 for 26 655 950 to
// 26 656 450); otherwise they are written in kilometres.
TShortValueScale ShortValueScale(double lower, double upper);

// A ticker of metres whose labels follow ShortValueScale of the axis's
// range, written by ChartNumberText with the decimals of the tick step;
// its step never falls below the chart's smallest.
QSharedPointer<QCPAxisTicker> MakeShortValueTicker(const TNumberSeparators& separators = {});
