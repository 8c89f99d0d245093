#include "window/range_ticker.h"

#include <cmath>

int DecimalsOfStep(double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return 0;
    constexpr int kMostDecimals = 15;
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        // The step is a few significant digits times a power of ten: what is
        // left after them is the rounding of that power.
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * scaled && std::round(scaled) >= 1.0)
            return decimals;
    }
    return kMostDecimals;
}

TRangeDigitsTicker::TRangeDigitsTicker(const TNumberSeparators& separators) : separators_(separators) {}

// The labels of one axis are made right after its step is chosen.
double TRangeDigitsTicker::getTickStep(const QCPRange& range)
{
    const double step = QCPAxisTicker::getTickStep(range);
    decimals_ = DecimalsOfStep(step);
    return step;
}

QString TRangeDigitsTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return ChartNumberText(tick, separators_, decimals_);
}
