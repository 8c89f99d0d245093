#include "window/save_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

QString AskWithFileDialog(QWidget* parent, const QString& caption, const QString& suggestedPath,
                          const QStringList& filters, QString* chosenFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filters.join(QStringLiteral(";;")),
                                        chosenFilter);
}

QString DefaultFileName(const QDateTime& when, const QString& extension)
{
    return QStringLiteral("kestrova-%1.%2").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")), extension);
}

QString FilterExtension(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    return pattern.match(filter).captured(1);
}

QString TSaveDialog::AskPath(QWidget* parent, const QString& caption, const QStringList& filters,
                             QString* chosenFilter)
{
    QString filter = lastFilter_.value(caption, filters.value(0));
    if (!filters.contains(filter))
        filter = filters.value(0);
    const QString suggested =
        QDir(Folder()).filePath(DefaultFileName(QDateTime::currentDateTime(), FilterExtension(filter)));
    const QString path = Ask(parent, caption, suggested, filters, &filter);
    askedCaption_ = caption;
    askedFilter_ = filter;
    *chosenFilter = filter;
    return path;
}

QString TSaveDialog::Folder() const { return folder_.isEmpty() ? QDir::homePath() : folder_; }

void TSaveDialog::Used(const QString& path)
{
    folder_ = QFileInfo(path).absolutePath();
    lastFilter_.insert(askedCaption_, askedFilter_);
}
