#pragma once

// The one place where a failed command becomes words for the user.

#include <exception>

class QString;
class QWidget;

// The text of the error box: `message` with a full stop added when its last
// character sorts after "." ("abc" gets one, "(2)" and "..." do not).
QString ErrorReportText(const QString& message);

// Shows `error` in a modal error box and returns once it is closed.
void ReportError(const std::exception& error, QWidget* parent);
