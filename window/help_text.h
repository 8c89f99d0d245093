#pragma once

// The window's own words on what its figures are and which keys it has.

#include <QString>

// The short help F1 shows: the accuracy figures, then the keys.
QString HelpText();

// The tooltip of the status line below the chart: what its figures are.
QString StatusFiguresTip();

// The series window's short help, which F1 there shows: the table, the
// charts and the accuracy columns.
QString SeriesHelpText();
