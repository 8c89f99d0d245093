#pragma once

// Axis labels with as many decimals as the tick step needs, so that
// neighbouring labels differ at any range: 0.6645, 0.665, 0.6655 rather
// than 0.665 three times.

#include "window/chart.h"

#include <qcustomplot.h>

// The fewest decimals that write `step` exactly (up to 15), e.g. 2 for
// 0.05 and 4 for 0.0025; 0 for a whole or non-positive step.
int DecimalsOfStep(double step);

class TRangeDigitsTicker : public QCPAxisTicker {
public:
    // An axis of an input's values gives `mostSignificant` 6: its step
    // never goes below what labels of 6 significant digits can tell apart;
    // 0 sets no such bound.
    explicit TRangeDigitsTicker(const TNumberSeparators& separators = {}, int mostSignificant = 0);

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    TNumberSeparators separators_;
    int mostSignificant_;
    int decimals_ = 0; // of the step of the ticks being labelled
};
