/*
 * Drives the form as a user would and collects what came of it, for tests that then check plain
 * values. A press goes through Perform, which polls for message boxes with a timer while the act
 * runs, notes each box and closes it, and then waits for any run the act left going. The other
 * helpers move points, count pixels and read item models without touching that path.
 */
#include "tests/support/window_test_support.h"

#include "window/Unit1.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QtTest>

TPoints PointsOf(const TPointSeries& series)
{
    TPoints points;
    for (int i = 0; i < series.Count(); ++i)
        points.emplace_back(series.X(i), series.Y(i));
    return points;
}

void Fill(TPointSeries& series, const TPoints& points)
{
    for (const auto& [x, y] : points)
        series.Append(x, y);
}

int PixelsWhere(const QImage& image, const std::function<bool(const QColor&)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                ++count;
    return count;
}

int PixelsOf(const QImage& image, const QColor& colour)
{
    return PixelsWhere(image, [&colour](const QColor& pixel) { return pixel == colour; });
}

// The form is taken from the button's own window; a button in some other window gives a null form,
// so its command is done without waiting for a run.
TShownBox Press(QAbstractButton* button)
{
    return Perform(qobject_cast<TForm1*>(button->window()), [button] { button->click(); });
}

TShownBox Perform(TForm1* form, const std::function<void()>& act)
{
    TShownBox seen;
    QTimer closer;
    // With an interval of 0 the timer fires on every pass of an event loop, the nested loop of a
    // modal box included, so it can close a box while act() is still blocked in it.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen.Shown;
        seen.Caption = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons.clear();
        for (QAbstractButton* b : box->buttons())
            seen.Buttons << b->text();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.ButtonWithoutIcon = ok && ok->icon().isNull();
        // One pixel of slack each way, as the centre of a rectangle is rounded to whole pixels.
        const QPoint offset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        seen.CentredOnScreen = qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
        seen.BusyCursor = QApplication::overrideCursor() != nullptr;
        if (ok)
            ok->click();
        else
            box->done(0);
    });
    closer.start();
    act();
    // A Calculate returns while its run goes on: its end (and the error box
    // it may bring) is part of the command.
    if (form && form->IsRunning()) {
        QEventLoop loop;
        QObject::connect(form, &TForm1::RunFinished, &loop, &QEventLoop::quit);
        // The closer still ticks in this loop, so a box brought by the run's end is recorded and
        // closed too.
        loop.exec();
    }
    return seen;
}

bool ShowActive(TForm1& form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

void SetFields(TForm1& form, const QStringList& texts)
{
    form.Edit1()->setText(texts[0]);
    form.Edit2()->setText(texts[1]);
    form.Edit3()->setText(texts[2]);
    form.Edit4()->setText(texts[3]);
}

QString CellText(const QAbstractItemView* view, int row, int column, int role)
{
    return view->model()->index(row, column).data(role).toString();
}

QString ColumnTitle(const QAbstractItemView* view, int column)
{
    return view->model()->headerData(column, Qt::Horizontal).toString();
}
