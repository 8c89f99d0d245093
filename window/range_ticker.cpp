#include "window/range_ticker.h"

#include "window/chart.h"

#include <qcustomplot.h>

#include <algorithm>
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

namespace {

class TRangeDigitsTicker : public QCPAxisTicker {
public:
    TRangeDigitsTicker(const TNumberSeparators& separators, int mostSignificant)
        : separators_(separators), mostSignificant_(mostSignificant)
    {
    }

protected:
    // The labels of one axis are made right after its step is chosen.
    double getTickStep(const QCPRange& range) override
    {
        double step = QCPAxisTicker::getTickStep(range);
        const double magnitude = std::max(std::abs(range.lower), std::abs(range.upper));
        if (mostSignificant_ > 0 && magnitude > 0.0 && std::isfinite(magnitude)) {
            // Multiples of this power of ten write the largest value in mostSignificant_ digits.
            const double least = std::pow(10.0, std::floor(std::log10(magnitude)) - (mostSignificant_ - 1));
            step = std::max(step, least);
        }
        decimals_ = DecimalsOfStep(step);
        return step;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        return ChartNumberText(tick, separators_, decimals_);
    }

private:
    TNumberSeparators separators_;
    int mostSignificant_;
    int decimals_ = 0; // of the step of the ticks being labelled
};

class TShortValueTicker : public QCPAxisTicker {
public:
    explicit TShortValueTicker(const TNumberSeparators& separators) : separators_(separators) {}

protected:
    double getTickStep(const QCPRange& range) override
    {
        const double step = std::max(QCPAxisTicker::getTickStep(range), kSmallestTickStep);
        scale_ = ShortValueScale(range.lower, range.upper);
        decimals_ = DecimalsOfStep(step / scale_.Divisor);
        return step;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        const double shown = (tick - scale_.Offset) / scale_.Divisor;
        return ChartNumberText(shown, separators_, decimals_);
    }

private:
    TNumberSeparators separators_;
    TShortValueScale scale_; // of the range being labelled
    int decimals_ = 0;
};

} // namespace

TShortValueScale ShortValueScale(double lower, double upper)
{
    constexpr double kLongLabel = 1e5; // six digits before the point
    constexpr double kLeastSize = 100.0; // values per unit of spread to take an offset
    const double magnitude = std::max(std::abs(lower), std::abs(upper));
    if (!(magnitude >= kLongLabel) || !std::isfinite(magnitude))
        return {};
    const double spread = std::abs(upper - lower);
    if (spread * kLeastSize < magnitude) {
        const double unit = spread > 0.0 ? std::pow(10.0, std::ceil(std::log10(spread))) : 1.0;
        const double middle = lower / 2.0 + upper / 2.0;
        return {std::round(middle / unit) * unit, 1.0, false};
    }
    return {0.0, 1000.0, true};
}

QSharedPointer<QCPAxisTicker> MakeShortValueTicker(const TNumberSeparators& separators)
{
    return QSharedPointer<TShortValueTicker>::create(separators);
}

QSharedPointer<QCPAxisTicker> MakeRangeDigitsTicker(const TNumberSeparators& separators, int mostSignificant)
{
    return QSharedPointer<TRangeDigitsTicker>::create(separators, mostSignificant);
}
