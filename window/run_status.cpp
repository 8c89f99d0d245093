#include "window/run_status.h"

#include "jobs/study_output.h"
#include "text/russian_words.h"

QString DurationText(double seconds, const QString& decimalSeparator)
{
    return QString::fromStdString(DurationText(seconds, decimalSeparator.toStdString()));
}

QString PointCountText(int count)
{
    return QString::fromStdString(PointCountText(static_cast<std::size_t>(count)));
}

QString RunStatusText(const TRunRecord& record, const QString& decimalSeparator)
{
    return QString::fromStdString(RunStatusLine(record, decimalSeparator.toStdString()));
}

QString FailedCalculateStatusText(const QString& message)
{
    return QString::fromStdString(FailedStartLine(message.toStdString()));
}
