// Exploring the chart: wheel zoom, left-drag pan, right-drag rectangle zoom,
// double-click restore, the point tooltip, the context menu, and the text
// the menu copies.

#include "tests/support/window_test_support.h"
#include "window/chart.h"
#include "window/chart_explorer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// "дни<TAB>метры<LF>" byte for byte, as a spreadsheet receives it.
const std::string kHeaderBytes = "\xD0\xB4\xD0\xBD\xD0\xB8\t\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80\xD1\x8B\n";

// The first string is the decimal mark and the second groups the thousands. With this pair a tip
// reads 26,656,005.38, and with the Russian pair the same value reads 26 656 005,38 with no-break
// spaces between the groups.
const TNumberSeparators kCSeparators{QStringLiteral("."), QStringLiteral(",")};
const TNumberSeparators kRussianSeparators{QStringLiteral(","), QStringLiteral("\u00A0")};

// A chart as the window has it, with its explorer.
struct TExploredChart {
    // The same separators go to SetUpChart and to the explorer, so the axes and the tips format
    // numbers alike. The explorer receives pointers to both series of this fixture, not copies, so
    // it sees whatever Show puts into them later.
    explicit TExploredChart(const TNumberSeparators& separators = kCSeparators)
        : Graphs(SetUpChart(&Chart, separators)), Series1(Graphs.Series1), Series2(Graphs.Series2),
          Explorer(new TChartExplorer(&Chart, {&Series1, &Series2}, separators))
    {
        // The size is fixed because the data rows give pointer offsets in pixels and expect
        // certain points to lie a known number of pixels apart. Another size would change those
        // distances.
        Chart.resize(777, 425);
        // A hidden widget gets its resize event only when shown: until then
        // the plot would lay itself out for its default size.
        Chart.show();
    }

    // Both series are filled before the ranges are set, so the view spans the two together.
    // Leaving out the second argument gives Series2 no points, which is how most tests look at a
    // run alone.
    void Show(const TPoints& points1, const TPoints& points2 = {})
    {
        Fill(Series1, points1);
        Fill(Series2, points2);
        ShowAllPoints(&Chart);
    }

    // Rounded to a whole pixel, since mouse positions are whole. The result can be half a pixel
    // off on each axis, so converting it back with CoordOf does not return exactly x and y.
    QPoint PixelOf(double x, double y) const
    {
        return QPointF(Chart.xAxis->coordToPixel(x), Chart.yAxis->coordToPixel(y)).toPoint();
    }
    // Reads the ranges as they are at the moment of the call. A test that wants the coordinates
    // from before a zoom or a pan must take them before it sends the events.
    QPointF CoordOf(const QPoint& pixel) const
    {
        return {Chart.xAxis->pixelToCoord(pixel.x()), Chart.yAxis->pixelToCoord(pixel.y())};
    }
    // The centre of the plotting area, not of the widget: the axis labels take up room around it.
    // The offsets in the data rows are counted from here.
    QPoint Centre() const { return Chart.axisRect()->rect().center(); }

    // `button` is the button that changed and `buttons` those held after the event. So a move
    // passes NoButton with the held one, and a release passes the button with nothing held.
    // sendEvent runs the handler before it returns, so the effect can be checked at once.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& pos)
    {
        QMouseEvent event(type, pos, Chart.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&Chart, &event);
    }
    // Two moves rather than one, to catch a pan that adds the whole offset again at each move.
    // Dragged by 120 pixels, such a pan would go 60 and then 120 more, ending at 180.
    void Drag(Qt::MouseButton button, const QPoint& from, const QPoint& to)
    {
        Mouse(QEvent::MouseButtonPress, button, button, from);
        Mouse(QEvent::MouseMove, Qt::NoButton, button, (from + to) / 2);
        Mouse(QEvent::MouseMove, Qt::NoButton, button, to);
        Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
    }
    // The angle is in eighths of a degree as Qt counts it: 120 is one notch of a common wheel, and
    // positive turns away from the user. The pixel delta stays empty, so the angle alone carries
    // the turn.
    void Wheel(const QPoint& pos, int angle)
    {
        QWheelEvent event(pos, Chart.mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Chart, &event);
    }
    // The order in which Qt delivers a real double-click: the second press arrives as
    // MouseButtonDblClick, not as another press. The first press and release therefore also pass
    // through the code for left drags, as a drag that goes nowhere.
    void DoubleClick(const QPoint& pos)
    {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pos);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pos);
        Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, pos);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pos);
    }

    // Members are built in the order they are declared. SetUpChart takes the address of this
    // chart, the series take the graphs it returns and the explorer takes the series, so moving
    // one of these lines would hand out something not yet built.
    QCustomPlot Chart;
    TChartGraphs Graphs;
    TChartSeries Series1;
    TChartSeries Series2;
    TChartExplorer* Explorer;
};

// Half-sum points as a run gives them: a quarter day apart, tens of metres around the axis.
const TPoints kRun{{0.25, 26656005.38}, {0.75, 26655950.5}, {1.25, 26656080.0}, {1.75, 26655990.25},
                   {2.25, 26656120.75}};

// Closes the open context menu, returning its entries and their states.
struct TMenuSeen {
    // Stays false when no menu was open. Both lists are then empty, and at equal indices they
    // describe the same entry.
    bool Open = false;
    QStringList Texts;
    QList<bool> Enabled;
};

// Looks at the popup that is open at this moment, so it has to be called after the event that
// should open it. A popup that is not a QMenu counts as none and is left open.
TMenuSeen CloseMenu()
{
    TMenuSeen seen;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return seen;
    seen.Open = true;
    for (QAction* action : menu->actions()) {
        seen.Texts << action->text();
        seen.Enabled << action->isEnabled();
    }
    // The texts and states have been copied by now, so nothing reads the menu once it has been
    // closed.
    menu->close();
    return seen;
}

void CompareRanges(const QCPRange& actual, const QCPRange& expected)
{
    // The tolerance is a share of the span, not of the values. The metres are near 2.7e7 but kRun
    // spans only 170.25 of them, so 1e-9 of the span is about 1.7e-7 m: far below a pixel, yet
    // well above the 4e-9 m between neighbouring doubles of that size.
    const double tolerance = 1e-9 * expected.size();
    // A failure here returns from this helper only. The test is marked as failed, but its caller
    // goes on with the lines after the call.
    QVERIFY2(std::abs(actual.lower - expected.lower) <= tolerance && std::abs(actual.upper - expected.upper) <= tolerance,
             qPrintable(QStringLiteral("[%1, %2] instead of [%3, %4]")
                            .arg(actual.lower, 0, 'g', 17)
                            .arg(actual.upper, 0, 'g', 17)
                            .arg(expected.lower, 0, 'g', 17)
                            .arg(expected.upper, 0, 'g', 17)));
}

} // namespace

// Qt Test runs the private slots as tests, taking the rows from the slot with the same name plus
// _data. init and cleanup are not tests themselves: they run before and after each row, so rows
// share no state through the clipboard or an open menu.
class TestExplore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wheelZoomsAboutThePointer_data();
    void wheelZoomsAboutThePointer();
    void leftDragPans_data();
    void leftDragPans();
    void rightDragZoomsIntoTheRectangle_data();
    void rightDragZoomsIntoTheRectangle();
    void restoreShowsAllPoints_data();
    void restoreShowsAllPoints();
    void eachActionReplotsOnce_data();
    void eachActionReplotsOnce();

    void pointTip_data();
    void pointTip();
    void pointTipOverZoomedView();
    void tooltipEventShowsTheTip();

    void contextMenu_data();
    void contextMenu();
    void contextMenuEvents_data();
    void contextMenuEvents();
};

// The row with copying disabled expects a clipboard without text. Text left by an earlier row, or
// by another program, would make it fail.
void TestExplore::init() { QGuiApplication::clipboard()->clear(); }

void TestExplore::cleanup()
{
    // A failed check may leave a menu open; it must not reach the next test.
    CloseMenu();
}

void TestExplore::wheelZoomsAboutThePointer_data()
{
    QTest::addColumn<QPoint>("offset"); // from the centre of the plotting area
    QTest::addColumn<int>("angle");

    // At the centre, a zoom about the middle of the view and one about the pointer give the same
    // result. The rows away from the centre tell the two apart.
    QTest::newRow("in, at the centre") << QPoint(0, 0) << 120;
    QTest::newRow("in, near the top left") << QPoint(-300, -150) << 120;
    QTest::newRow("in, two notches, near the bottom right") << QPoint(250, 120) << 240;
    QTest::newRow("out, left of the centre") << QPoint(-200, 40) << -120;
}

void TestExplore::wheelZoomsAboutThePointer()
{
    QFETCH(QPoint, offset);
    QFETCH(int, angle);

    TExploredChart c;
    c.Show(kRun);
    const QPoint pointer = c.Centre() + offset;
    // Taken before the wheel turns: this is the point of the chart that must still lie under the
    // same pixel afterwards.
    const QPointF under = c.CoordOf(pointer);
    const double width = c.Chart.xAxis->range().size();
    const double height = c.Chart.yAxis->range().size();

    c.Wheel(pointer, angle);

    // Forward narrows both ranges, backward widens them; what was under the
    // pointer stays there.
    const double widthRatio = c.Chart.xAxis->range().size() / width;
    const double heightRatio = c.Chart.yAxis->range().size() / height;
    // Only the direction is checked, with a margin of one percent, so the zoom step can be changed
    // without touching this test.
    QVERIFY2(angle > 0 ? widthRatio < 0.99 : widthRatio > 1.01, qPrintable(QString::number(widthRatio)));
    // Both axes must scale by the same factor, or the wheel would stretch the curve in one
    // direction.
    QVERIFY2(std::abs(heightRatio - widthRatio) <= 1e-6, qPrintable(QString::number(heightRatio)));
    const QPointF stays = c.CoordOf(pointer);
    QVERIFY(std::abs(stays.x() - under.x()) <= 1e-9 * width);
    QVERIFY(std::abs(stays.y() - under.y()) <= 1e-9 * height);
}

void TestExplore::leftDragPans_data()
{
    QTest::addColumn<QPoint>("move");

    QTest::newRow("right") << QPoint(120, 0);
    QTest::newRow("up") << QPoint(0, -80);
    QTest::newRow("down and left") << QPoint(-150, 60);
}

void TestExplore::leftDragPans()
{
    QFETCH(QPoint, move);

    TExploredChart c;
    c.Show(kRun);
    // The drag is laid evenly about the centre, which keeps both ends inside the plotting area.
    // For the move (-150, 60) it starts at (75, -30) from the centre and ends at (-75, 30).
    const QPoint from = c.Centre() - move / 2;
    const QPoint to = from + move;
    const QPointF grabbed = c.CoordOf(from);
    const QCPRange x = c.Chart.xAxis->range();
    const QCPRange y = c.Chart.yAxis->range();

    c.Drag(Qt::LeftButton, from, to);

    // The ranges keep their size, and what was grabbed moved with the pointer.
    QVERIFY(std::abs(c.Chart.xAxis->range().size() - x.size()) <= 1e-9 * x.size());
    QVERIFY(std::abs(c.Chart.yAxis->range().size() - y.size()) <= 1e-9 * y.size());
    const QPointF dropped = c.CoordOf(to);
    QVERIFY(std::abs(dropped.x() - grabbed.x()) <= 1e-9 * x.size());
    QVERIFY(std::abs(dropped.y() - grabbed.y()) <= 1e-9 * y.size());
    // A left drag must not set off what belongs to the right button: neither the zoom rectangle
    // nor the menu.
    QVERIFY(c.Explorer->ZoomBand()->isHidden());
    QVERIFY(!QApplication::activePopupWidget());
}

void TestExplore::rightDragZoomsIntoTheRectangle_data()
{
    QTest::addColumn<QPoint>("from"); // offsets from the centre of the plotting area
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("clipped"); // the rectangle reaches beyond the plotting area

    QTest::newRow("down and right") << QPoint(-200, -100) << QPoint(100, 50) << false;
    QTest::newRow("up and left") << QPoint(150, 120) << QPoint(-50, -30) << false;
    // With a chart 777 pixels wide, 700 pixels right of the centre lies outside the widget as
    // well. The zoom has to stop at the edge of the plotting area.
    QTest::newRow("beyond the plotting area") << QPoint(100, 0) << QPoint(700, 400) << true;
}

void TestExplore::rightDragZoomsIntoTheRectangle()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, clipped);

    TExploredChart c;
    c.Show(kRun);
    const QPoint start = c.Centre() + from;
    const QPoint end = c.Centre() + to;
    const QRect area = c.Chart.axisRect()->rect();
    // The upper end of the x axis lies at left + width. QRect::right() is one pixel less, so using
    // it would put the expected range slightly short of the end.
    const QPoint last(area.left() + area.width(), area.top() + area.height());
    // The corners are sorted so that a drag up and left expects the same kind of rectangle as one
    // down and right. Only the right and bottom are limited to the plotting area, as no row drags
    // past its left or top.
    const QPoint corner1(std::min(start.x(), end.x()), std::min(start.y(), end.y()));
    const QPoint corner2(std::min(std::max(start.x(), end.x()), last.x()), std::min(std::max(start.y(), end.y()), last.y()));
    // Converted before the drag, while the axes still have the ranges in which the rectangle is
    // drawn. After the release the same pixels mean other coordinates.
    const QPointF topLeft = c.CoordOf(corner1);
    const QPointF bottomRight = c.CoordOf(corner2);

    c.Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, start);
    c.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, end);
    // The rectangle shows while the button is down.
    QVERIFY(!c.Explorer->ZoomBand()->isHidden());
    // The band follows the whole drag, even in the row that goes beyond the plotting area. The
    // clipping applies to the resulting ranges and not to what is drawn.
    QCOMPARE(c.Explorer->ZoomBand()->geometry(), QRect(start, end).normalized());
    c.Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, end);

    QVERIFY(c.Explorer->ZoomBand()->isHidden());
    // The release of the right button either zooms or opens the menu. After a drag this long the
    // menu must stay away.
    QVERIFY(!QApplication::activePopupWidget());
    CompareRanges(c.Chart.xAxis->range(), QCPRange(topLeft.x(), bottomRight.x()));
    // Pixels grow downwards and metres upwards, so the bottom corner gives the lower end of the
    // range.
    CompareRanges(c.Chart.yAxis->range(), QCPRange(bottomRight.y(), topLeft.y()));
    if (clipped)
        QCOMPARE(c.Chart.xAxis->range().upper, c.CoordOf(last).x());
}

void TestExplore::restoreShowsAllPoints_data()
{
    QTest::addColumn<bool>("byMenu"); // "Показать всё" rather than a double-click

    QTest::newRow("double-click") << false;
    QTest::newRow("menu: show all") << true;
}

void TestExplore::restoreShowsAllPoints()
{
    QFETCH(bool, byMenu);

    TExploredChart c;
    c.Show(kRun, {{0.5, 26656200.0}, {2.0, 26655900.0}});
    const QCPRange x = c.Chart.xAxis->range();
    const QCPRange y = c.Chart.yAxis->range();
    // The ranges fit the points without a margin. The days come from kRun, while both ends of the
    // metres come from the second series, so a restore that looked at Series1 alone would show up.
    QCOMPARE(x, QCPRange(0.25, 2.25));
    QCOMPARE(y, QCPRange(26655900.0, 26656200.0));

    // Three notches in, then a pan, then a rectangle: the restore has to undo all of them
    // together, not just the latest.
    c.Wheel(c.Centre() + QPoint(100, 50), 360);
    c.Drag(Qt::LeftButton, c.Centre(), c.Centre() + QPoint(70, -40));
    c.Drag(Qt::RightButton, c.Centre() - QPoint(90, 60), c.Centre() + QPoint(60, 30));
    // Makes sure the view really moved. Otherwise the final comparison would pass even if the
    // restore did nothing.
    QVERIFY(c.Chart.xAxis->range() != x);
    QVERIFY(c.Chart.yAxis->range() != y);

    if (byMenu) {
        const QPoint at = c.Centre() + QPoint(-100, 80);
        c.Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
        c.Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        // Triggering an action from code does not close the popup, so the menu is closed by hand
        // on the next line.
        menu->actions().at(1)->trigger();
        menu->close();
    } else {
        c.DoubleClick(c.Centre());
    }

    // Compared exactly, without the tolerance of CompareRanges: the restore computes the ranges
    // anew from the same points and should reach the same doubles.
    QCOMPARE(c.Chart.xAxis->range(), x);
    QCOMPARE(c.Chart.yAxis->range(), y);
}

// Passed through the data rows as int, which Qt Test can store without a metatype declaration for
// the enum.
enum TAction { WheelNotch, DragMove, TwoDragMoves, RectangleZoom, DoubleClick, ShowAllFromMenu };

void TestExplore::eachActionReplotsOnce_data()
{
    QTest::addColumn<int>("action");

    QTest::newRow("a wheel notch") << int(WheelNotch);
    QTest::newRow("a move of a left drag") << int(DragMove);
    // Moves that come faster than the chart replots share one replot.
    QTest::newRow("two moves before the next replot") << int(TwoDragMoves);
    QTest::newRow("a right drag") << int(RectangleZoom);
    QTest::newRow("a double-click") << int(DoubleClick);
    QTest::newRow("the menu's show all") << int(ShowAllFromMenu);
}

void TestExplore::eachActionReplotsOnce()
{
    QFETCH(int, action);

    TExploredChart c;
    c.Show(kRun);
    const QPoint at = c.Centre();
    // The press belongs to the preparation. It is sent before the counter is connected, so only
    // the moves are counted.
    if (action == DragMove || action == TwoDragMoves)
        c.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    // Filling and showing the chart may leave a replot queued. It has to run now, or it would be
    // counted as the action's own.
    QCoreApplication::processEvents();
    int replots = 0;
    connect(&c.Chart, &QCustomPlot::afterReplot, [&replots] { ++replots; });

    switch (action) {
    case WheelNotch:
        c.Wheel(at, 120);
        break;
    case TwoDragMoves:
        // No events are processed between this move and the one in the next case, so a replot
        // queued here is still waiting when the second move arrives. That is the situation this
        // row is about.
        c.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(10, 5));
        [[fallthrough]];
    case DragMove:
        c.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(20, 10));
        break;
    case RectangleZoom:
        c.Drag(Qt::RightButton, at - QPoint(90, 60), at + QPoint(60, 30));
        break;
    case DoubleClick:
        c.DoubleClick(at);
        break;
    case ShowAllFromMenu:
        // The menu is built but not opened, so the count holds only what the entry itself causes.
        c.Explorer->MakeContextMenu()->actions().at(1)->trigger();
        break;
    }
    QCoreApplication::processEvents();
    // The first pass runs a replot queued by the action. The second catches one queued during the
    // first, which would bring the count to two.
    QCoreApplication::processEvents();

    QCOMPARE(replots, 1);
}

void TestExplore::pointTip_data()
{
    QTest::addColumn<TPoints>("series1");
    QTest::addColumn<TPoints>("series2");
    QTest::addColumn<QPointF>("near"); // the point the pointer is put beside
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("russian"); // the separators of ru_RU rather than those of C
    QTest::addColumn<QString>("tip");

    const TPoints smoothed{{0.75, 26656030.0}, {1.25, 26656060.0}};
    QTest::newRow("on a point") << kRun << TPoints{} << QPointF(0.25, 26656005.38) << QPoint(0, 0) << false
                                << "дни: 0.25\nметры: 26,656,005.38";
    QTest::newRow("beside it, regional separators")
        << kRun << TPoints{} << QPointF(0.25, 26656005.38) << QPoint(3, -4) << true
        << QString::fromUtf8("дни: 0,25\nметры: 26\u00A0656\u00A0005,38");
    // The pointer's pixel lies within half a pixel of the point's on each axis.
    QTest::newRow("7 px away: still named") << kRun << TPoints{} << QPointF(1.25, 26656080.0) << QPoint(0, 7)
                                            << false << "дни: 1.25\nметры: 26,656,080";
    // The two rows put the reach between 7 and 10 pixels. With half a pixel of rounding on each
    // axis the first pointer is at most about 7.5 pixels away and this one at least 9.5, so
    // neither is a borderline case.
    QTest::newRow("10 px away: none") << kRun << TPoints{} << QPointF(1.25, 26656080.0) << QPoint(-10, 0) << false
                                      << "";
    QTest::newRow("empty chart") << TPoints{} << TPoints{} << QPointF(1.0, 1.0) << QPoint(0, 0) << false << "";
    QTest::newRow("a smoothed point") << TPoints{} << smoothed << QPointF(0.75, 26656030.0) << QPoint(2, 2)
                                      << false << "дни: 0.75\nметры: 26,656,030";
    // Series2's point lies some 4.7 px right of Series1's.
    const TPoints apart1{{0.0, 0.0}, {1.5, 50.0}, {3.0, 100.0}};
    const TPoints apart2{{1.52, 50.0}};
    QTest::newRow("both series: the smoothed point is nearer")
        << apart1 << apart2 << QPointF(1.5, 50.0) << QPoint(3, 0) << false << "дни: 1.52\nметры: 50";
    QTest::newRow("both series: the raw point is nearer")
        << apart1 << apart2 << QPointF(1.5, 50.0) << QPoint(-1, 0) << false << "дни: 1.5\nметры: 50";
}

void TestExplore::pointTip()
{
    QFETCH(TPoints, series1);
    QFETCH(TPoints, series2);
    QFETCH(QPointF, near);
    QFETCH(QPoint, offset);
    QFETCH(bool, russian);
    QFETCH(QString, tip);

    TExploredChart c(russian ? kRussianSeparators : kCSeparators);
    c.Show(series1, series2);
    // PixelOf is called after Show, because the pixel of a point depends on the ranges Show has
    // set.
    QCOMPARE(c.Explorer->PointTip(c.PixelOf(near.x(), near.y()) + offset), tip);
}

void TestExplore::pointTipOverZoomedView()
{
    // A point zoomed out of the plotting area is not drawn, so not named,
    // even where it lies within reach of the pointer.
    TExploredChart c;
    c.Show(kRun);
    const QPoint first = c.PixelOf(kRun.front().first, kRun.front().second);
    // The lower end moves to 5 pixels right of the first point, which leaves that point just
    // outside the view. The upper end and the y axis stay as they were.
    c.Chart.xAxis->setRange(c.CoordOf(first + QPoint(5, 0)).x(), kRun.back().first);
    c.Chart.replot();
    // The left edge at the height of the hidden point. The point lies about 5 pixels away, less
    // than the 7 at which pointTip still expects a name, so only its being out of view can explain
    // an empty tip.
    const QPoint edge(c.Chart.axisRect()->rect().left(), first.y());
    QCOMPARE(c.Explorer->PointTip(edge), QString());
    // The first point still drawn is.
    const QPoint second = c.PixelOf(kRun[1].first, kRun[1].second);
    QCOMPARE(c.Explorer->PointTip(second), QStringLiteral("дни: 0.75\nметры: 26,655,950.5"));
}

void TestExplore::tooltipEventShowsTheTip()
{
    TExploredChart c;
    c.Show(kRun);
    QVERIFY(QTest::qWaitForWindowExposed(&c.Chart));
    const QPoint at = c.PixelOf(0.75, 26655950.5) + QPoint(1, 1);
    // Qt sends this event when the pointer has rested for a while. Sending it directly saves the
    // test that wait.
    QHelpEvent help(QEvent::ToolTip, at, c.Chart.mapToGlobal(at));
    QApplication::sendEvent(&c.Chart, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("дни: 0.75\nметры: 26,655,950.5"));

    // Away from every point the tip goes.
    const QPoint away = c.Centre() + QPoint(0, 150);
    // Checks first that no point is within reach of this place. Otherwise a tip that stays would
    // say nothing about hiding.
    QCOMPARE(c.Explorer->PointTip(away), QString());
    QHelpEvent none(QEvent::ToolTip, away, c.Chart.mapToGlobal(away));
    QApplication::sendEvent(&c.Chart, &none);
    // QToolTip hides after a short delay, so the check is repeated until it holds or times out.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestExplore::contextMenu_data()
{
    QTest::addColumn<TPoints>("series1");
    QTest::addColumn<TPoints>("series2");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QByteArray>("copied"); // empty: the entry is disabled

    // The copied numbers follow the decimal mark of the locale but carry no thousands groups: the
    // tip's 26,656,005.38 is copied as 26656005.38, which a spreadsheet can take as a number.
    const TPoints raw{{0.25, 26656005.38}, {0.75, 26655950.5}};
    const TPoints smoothed{{0.75, 26656030.125}};
    QTest::newRow("empty chart: copy disabled") << TPoints{} << TPoints{} << false << QByteArray();
    QTest::newRow("raw points") << raw << TPoints{} << false
                                << QByteArray::fromStdString(kHeaderBytes + "0.25\t26656005.38\n0.75\t26655950.5\n");
    QTest::newRow("raw points, comma") << raw << TPoints{} << true
                                       << QByteArray::fromStdString(kHeaderBytes + "0,25\t26656005,38\n0,75\t26655950,5\n");
    QTest::newRow("smoothed points only") << TPoints{} << smoothed << false
                                          << QByteArray::fromStdString(kHeaderBytes + "0.75\t26656030.125\n");
    // With both series present only the raw points are copied. The smoothed ones are copied when
    // they are alone.
    QTest::newRow("both: the raw points") << raw << smoothed << false
                                          << QByteArray::fromStdString(kHeaderBytes + "0.25\t26656005.38\n0.75\t26655950.5\n");
}

void TestExplore::contextMenu()
{
    QFETCH(TPoints, series1);
    QFETCH(TPoints, series2);
    QFETCH(bool, russian);
    QFETCH(QByteArray, copied);

    TExploredChart c(russian ? kRussianSeparators : kCSeparators);
    c.Show(series1, series2);
    const QCPRange x = c.Chart.xAxis->range();
    const QCPRange y = c.Chart.yAxis->range();

    // A right click that barely moves opens the menu and leaves the view alone.
    const QPoint at = c.Centre();
    c.Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    // The pointer travels about two pixels, as a hand does during a click. This must still count
    // as a click, so the drag threshold cannot be zero.
    c.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, at + QPoint(2, 1));
    c.Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at + QPoint(2, 1));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // value(0) gives a null pointer for a menu without entries, where at(0) would stop the
    // program.
    QAction* copy = menu->actions().value(0);
    QVERIFY(copy);
    if (copy->isEnabled())
        copy->trigger();
    // The menu is closed before the comparisons, because a failed one leaves the test at once.
    const TMenuSeen seen = CloseMenu();

    QCOMPARE(seen.Texts, (QStringList{"Копировать данные", "Показать всё"}));
    QCOMPARE(seen.Enabled, (QList<bool>{!copied.isEmpty(), true}));
    QCOMPARE(c.Chart.xAxis->range(), x);
    QCOMPARE(c.Chart.yAxis->range(), y);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (copied.isEmpty()) {
        QVERIFY(!data || !data->hasText());
        return;
    }
    QVERIFY(data && data->hasText());
    // The raw bytes are compared rather than text(), so the encoding, the tabs and the line feeds
    // are checked as another program would receive them.
    QCOMPARE(data->data(QStringLiteral("text/plain")), copied);
}

void TestExplore::contextMenuEvents_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("opens");

    // X11 asks for a menu at the right button's press, before a drag could
    // begin: the release decides instead.
    QTest::newRow("mouse") << int(QContextMenuEvent::Mouse) << false;
    QTest::newRow("keyboard: the menu key") << int(QContextMenuEvent::Keyboard) << true;
}

void TestExplore::contextMenuEvents()
{
    QFETCH(int, reason);
    QFETCH(bool, opens);

    TExploredChart c;
    c.Show(kRun);
    // Sent without a preceding press, so the menu can only come from this event. A request with
    // the mouse as its reason must open nothing.
    QContextMenuEvent request(QContextMenuEvent::Reason(reason), c.Centre(), c.Chart.mapToGlobal(c.Centre()));
    QApplication::sendEvent(&c.Chart, &request);
    const TMenuSeen seen = CloseMenu();
    QCOMPARE(seen.Open, opens);
    if (opens)
        QCOMPARE(seen.Enabled, (QList<bool>{true, true}));
}

// Supplies main with a QApplication, which widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT class declared in this source; without it the program would
// not link.
QTEST_MAIN(TestExplore)
#include "explore_test.moc"
