/*
 * Turns the std::string wording of a run's status, notes and durations into QStrings and puts the
 * result on a label. The text functions hand the separator down as a std::string and convert what
 * comes back. The longer RunStatusText also joins several pieces into one line, and ShowStatusText
 * cuts such a line to the label's width.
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
    // The cast picks the std::size_t overload, where an int would call this function again;
    // `count` must not be negative, as it would wrap to a huge number.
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
    // Where the line is cut, its most serious doubt stays in sight.
    const std::vector<std::string> note = study ? NoteParts(*study, separator) : std::vector<std::string>();
    // Only the first part leads: "A; B" with the notes N1 and N2 becomes "N1; A; B".
    if (!accuracy.empty() && !note.empty())
        line = note.front() + "; " + line;
    return QString::fromStdString(line);
}

QStringList NoteLines(const TStudyRecord* study, const QString& decimalSeparator)
{
    QStringList lines;
    if (study)
        for (const std::string& part : NoteParts(*study, decimalSeparator.toStdString()))
            lines.push_back(QString::fromStdString(part));
    return lines;
}

QString FailedCalculateStatusText(const QString& message)
{
    return QString::fromStdString(FailedStartLine(message.toStdString()));
}

void ShowStatusText(QLabel* label, const QString& text)
{
    // The cut fits the label's width at this moment, so after a resize the text has to be shown
    // again.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    // The whole line, then what its accuracy figures are, where it gives any.
    const bool figures = text.contains(QStringLiteral("погрешность шага")) || text.contains(QStringLiteral("от физики"));
    label->setToolTip(figures ? text + QStringLiteral("\n\n") + StatusFiguresTip() : text);
}
