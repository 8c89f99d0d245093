#pragma once

// The words the window uses for a run, as QStrings: its duration, and the
// one-line status after it that says how it ended and what it found.

#include "jobs/run_record.h"
#include "jobs/study_output.h"

#include <QString>
#include <QStringList>

class QLabel;

// A duration for the user: "0,35 с" and "2,1 с" under ten seconds, "14 с"
// under a minute, then "1 мин 05 с" and "1 ч 02 мин"; decimals with
// `decimalSeparator`.
QString DurationText(double seconds, const QString& decimalSeparator);

// "1 точка", "2 точки", "5 точек": a number of points in the nominative.
QString PointCountText(int count);

// The status after `record`'s run, e.g. "Готово: 109 точек за 0,35 с".
QString RunStatusText(const TRunRecord& record, const QString& decimalSeparator);

// The same, followed by how far the estimate and the reference of `study`
// (none yet: only their progress) have come, after a "; "; led by the
// note's most serious part where the accuracy has a note.
QString RunStatusText(const TRunRecord& record, const TStudyRecord* study, const TAccuracyProgress& progress,
                      const QString& decimalSeparator);

// The note of `study` (none: empty) part by part, the most serious first.
QStringList NoteLines(const TStudyRecord* study, const QString& decimalSeparator);

// The status after a Calculate that failed before its run could start.
QString FailedCalculateStatusText(const QString& message);

// Shows `text` on `label`'s one line, cut with "…" where it is wider, and
// the whole of it in the label's tooltip, followed, where the line gives
// accuracy figures, by StatusFiguresTip after a blank line.
void ShowStatusText(QLabel* label, const QString& text);
