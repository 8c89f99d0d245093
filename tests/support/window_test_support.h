#pragma once

// Helpers the window's tests share: point lists, pixel counts, the four
// fields of the form, and a button press that closes the message boxes its
// command shows; with them the core's shared test inputs.

#include "orbit/point_series.h"
#include "orbit/types.h"
#include "tests/support/core_test_support.h"

#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class TForm1;

using TPoints = std::vector<std::pair<double, double>>;
Q_DECLARE_METATYPE(TPoints)

// The points `series` holds, in its order.
TPoints PointsOf(const TPointSeries& series);

// Appends `points` to `series` one by one, in their order.
void Fill(TPointSeries& series, const TPoints& points);

// How many pixels of `image` pass `test`; how many are exactly `colour`.
int PixelsWhere(const QImage& image, const std::function<bool(const QColor&)>& test);
int PixelsOf(const QImage& image, const QColor& colour);

// What a command showed in its message boxes; the last one's details.
struct TShownBox {
    int Shown = 0;
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    bool ButtonWithoutIcon = false;
    bool CentredOnScreen = false;
    bool BusyCursor = false; // an override cursor was set while the box showed
};

// Clicks `button` and closes every message box its command shows, also
// those at the end of a run it started, which it waits for. Inside
// a box's loop it only records: a failing check there would leave the box
// open, so the checks come after it has closed.
TShownBox Press(QAbstractButton* button);

// The same for any act of the user on `form` (a shortcut, a menu command);
// with no form, no run is waited for.
TShownBox Perform(TForm1* form, const std::function<void()>& act);

// Shows `form` as the active window, where its keyboard shortcuts work.
bool ShowActive(TForm1& form);

// Writes texts[0..3] into Edit1..Edit4.
void SetFields(TForm1& form, const QStringList& texts);

class QAbstractItemView;

// What `view`'s model gives for a cell in `role`, as a string.
QString CellText(const QAbstractItemView* view, int row, int column, int role = Qt::DisplayRole);

// The title of `view`'s column `column`.
QString ColumnTitle(const QAbstractItemView* view, int column);

