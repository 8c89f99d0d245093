/*
 * Turns a caught exception's UTF-8 what() into a sentence and shows it in a critical box that
 * blocks until closed.
 */
#include "window/error_report.h"

#include "text/russian_words.h"
#include "window/message_box.h"

#include <QString>

QString ErrorReportText(const QString& message)
{
    return QString::fromStdString(SentenceText(message.toStdString()));
}

void ReportError(const std::exception& error, QWidget* parent)
{
    TCentredMessageBox box(QMessageBox::Critical, ErrorReportText(QString::fromUtf8(error.what())), parent);
    box.exec();
}
