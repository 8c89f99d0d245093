#pragma once

// The save dialog as the window's saving commands use it.

#include "window/picture_layout.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QDateTime;
class QWidget;

// Asks for the name of a file to write: over `parent`, with `caption`, the
// suggested path and the filters; `chosenFilter` holds the filter to
// preselect and receives the one chosen. Empty when the user cancels.
using TAskFileName = std::function<QString(QWidget* parent, const QString& caption, const QString& suggestedPath,
                                           const QStringList& filters, QString* chosenFilter)>;

// The standard save dialog; it adds the chosen filter's extension to a name
// typed without one and asks before replacing an existing file.
QString AskWithFileDialog(QWidget* parent, const QString& caption, const QString& suggestedPath,
                          const QStringList& filters, QString* chosenFilter);

// The standard save dialog with the picture's size, legend, font scale and
// look below the file name, starting from `layout` and leaving the choice there
// unless the user cancels; `chartSize` is what "как на экране" stands for.
QString AskWithPictureDialog(QWidget* parent, const QString& caption, const QString& suggestedPath,
                             const QStringList& filters, QString* chosenFilter, TPictureLayout& layout,
                             const QSize& chartSize);

// "kestrova-YYYYMMDD-HHMMSS.<extension>" for the moment `when`.
QString DefaultFileName(const QDateTime& when, const QString& extension);

// The extension a filter such as "Рисунок PNG (*.png)" stands for: "png";
// empty when it names none.
QString FilterExtension(const QString& filter);

// `path` with the extension of `filter` added when its name has none
// ("рисунок" with "Рисунок PNG (*.png)" is "рисунок.png"); as it is
// otherwise, and when the filter names no extension.
QString WithFilterExtension(const QString& path, const QString& filter);

// Offers a default name in the folder last used (the home folder at first)
// with the filter chosen last time for the same caption (the first one at
// first). Nothing is kept from one start of the program to the next.
class TSaveDialog {
public:
    // The dialog itself; tests put a function in its place.
    TAskFileName Ask = AskWithFileDialog;

    // The path the user chose, with the chosen filter's extension when
    // typed without one; empty when cancelled. `chosenFilter` receives the
    // chosen filter.
    QString AskPath(QWidget* parent, const QString& caption, const QStringList& filters, QString* chosenFilter);

    // AskPath for a picture: the standard dialog also offers its layout,
    // which Picture keeps; a dialog put in Ask's place leaves Picture as it is.
    QString AskPicturePath(QWidget* parent, const QString& caption, const QStringList& filters,
                           QString* chosenFilter, const QSize& chartSize);

    // How the next picture is laid out: what the dialog chose last, as the
    // chart is shown at first.
    TPictureLayout Picture;

    // Makes the folder of `path`, a file just written, the one offered next,
    // and the filter last chosen the one preselected next.
    void Used(const QString& path);

    // The folder offered next.
    QString Folder() const;

private:
    QString AskWith(const TAskFileName& ask, QWidget* parent, const QString& caption, const QStringList& filters,
                    QString* chosenFilter);

    QString folder_; // empty until a file has been written
    QHash<QString, QString> lastFilter_; // by caption
    QString askedCaption_;                // of the last question, until Used
    QString askedFilter_;
};
