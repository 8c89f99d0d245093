#pragma once

// The separators a chart writes its numbers with, apart from the chart, so
// that a window's header can name them without the plotting library's.

#include <QString>

// By default those of the C locale.
struct TNumberSeparators {
    QString Decimal = QStringLiteral(".");
    QString Group = QStringLiteral(",");
};
