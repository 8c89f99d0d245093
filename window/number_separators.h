#pragma once

#include <QString>

// The separators the chart writes its numbers with; by default those of
// the C locale.
struct TNumberSeparators {
    QString Decimal = QStringLiteral(".");
    QString Group = QStringLiteral(",");
};
