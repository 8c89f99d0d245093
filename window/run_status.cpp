#include "window/run_status.h"

#include "window/error_report.h"

#include <cmath>

namespace {

// Russian counts: 1, 21, 31 ... take the singular; 2-4, 22-24 ... the
// paucal; the rest, 11-14 included, the plural.
enum TCountForm { cfOne, cfFew, cfMany };

TCountForm CountForm(int count)
{
    const int lastTwo = count % 100;
    const int last = count % 10;
    if (last == 1 && lastTwo != 11)
        return cfOne;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return cfFew;
    return cfMany;
}

// "после 1 точки", "после 5 точек": the genitive after "после".
QString PointCountAfterText(int count)
{
    return QString::number(count) + (CountForm(count) == cfOne ? QStringLiteral(" точки") : QStringLiteral(" точек"));
}

QString Decimals(double value, int decimals, const QString& decimalSeparator)
{
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), decimalSeparator);
}

QString TwoDigits(long long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

QString DurationText(double seconds, const QString& decimalSeparator)
{
    if (seconds < 1.0)
        return Decimals(seconds, 2, decimalSeparator) + QStringLiteral(" с");
    if (seconds < 10.0)
        return Decimals(seconds, 1, decimalSeparator) + QStringLiteral(" с");
    const long long whole = std::llround(seconds);
    if (whole < 60)
        return QString::number(whole) + QStringLiteral(" с");
    if (whole < 3600)
        return QString::number(whole / 60) + QStringLiteral(" мин ") + TwoDigits(whole % 60) + QStringLiteral(" с");
    return QString::number(whole / 3600) + QStringLiteral(" ч ") + TwoDigits(whole % 3600 / 60) + QStringLiteral(" мин");
}

QString PointCountText(int count)
{
    static const char* const endings[] = {" точка", " точки", " точек"};
    return QString::number(count) + QString::fromUtf8(endings[CountForm(count)]);
}

QString RunStatusText(const TRunRecord& record, const QString& decimalSeparator)
{
    const int count = static_cast<int>(record.Points.size());
    const QString found = count == 0 ? QStringLiteral("ни одной точки") : PointCountText(count);
    const QString duration = DurationText(record.Seconds, decimalSeparator);
    const QString fault = ErrorReportText(QString::fromStdString(record.Message));
    switch (record.Outcome) {
    case TRunOutcome::Finished:
        return QStringLiteral("Готово: %1 за %2").arg(found, duration);
    case TRunOutcome::Stopped:
        return QStringLiteral("Остановлено пользователем: %1 за %2").arg(found, duration);
    case TRunOutcome::Faulted:
        if (count > 0)
            return QStringLiteral("Ошибка после %1: %2").arg(PointCountAfterText(count), fault);
        return QStringLiteral("Ошибка: ") + fault;
    case TRunOutcome::Refused:
        break;
    }
    return QStringLiteral("Ошибка: ") + fault;
}

QString FailedCalculateStatusText(const QString& message)
{
    return QStringLiteral("Ошибка: ") + ErrorReportText(message);
}
