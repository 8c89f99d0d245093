#include "window/error_report.h"

#include "window/message_box.h"

#include <QString>

QString ErrorReportText(const QString& message)
{
    // A character outside the BMP ends in a low surrogate, which also sorts after ".".
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ReportError(const std::exception& error, QWidget* parent)
{
    TCentredMessageBox box(QMessageBox::Critical, ErrorReportText(QString::fromUtf8(error.what())), parent);
    box.exec();
}
