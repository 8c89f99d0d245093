/*
 * Converts QString arguments to std::string, lets the line builders word them and converts the
 * result back; only ShowStatusText touches a widget, fitting a finished line to its label.
 */
#include "window/run_status.h"

#include "jobs/study_output.h"
#include "text/russian_words.h"
#include "window/help_text.h"

#include <QFontMetrics>
#include <QLabel>

QString DurationText(double seconds, const QString& decimalSeparator)
{
    return QString::fromStdString(DurationText(seconds, decimalSeparator.toStdString()));
}

QString PointCountText(int count)
{
    // The cast picks the std::size_t overload, as a plain int would resolve to this very function.
    // A negative count would wrap to a huge one, so callers pass zero or more.
    return QString::fromStdString(PointCountText(static_cast<std::size_t>(count)));
}

QString RunStatusText(const TRunRecord& record, const QString& decimalSeparator)
{
    return QString::fromStdString(RunStatusLine(record, decimalSeparator.toStdString()));
}

QString RunStatusText(const TRunRecord& record, const TStudyRecord* study, const TAccuracyProgress& progress,
                      const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    std::string line = RunStatusLine(record, separator);
    const std::string accuracy = AccuracyStatusLine(study ? *study : TStudyRecord{}, progress, separator);
    if (!accuracy.empty())
        line += "; " + accuracy;
    return QString::fromStdString(line);
}

QString FailedCalculateStatusText(const QString& message)
{
    return QString::fromStdString(FailedStartLine(message.toStdString()));
}

void ShowStatusText(QLabel* label, const QString& text)
{
    // Cut for the label's width at this moment: a label widened later keeps the short text until
    // the next call.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    // The whole line, then what its accuracy figures are, where it gives any.
    const bool figures = text.contains(QStringLiteral("погрешность шага")) || text.contains(QStringLiteral("от физики"));
    label->setToolTip(figures ? text + QStringLiteral("\n\n") + StatusFiguresTip() : text);
}
