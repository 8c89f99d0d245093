// The chart: its value labels, the series binding for the core, and what
// its picture shows.

#include "orbit/errors.h"
#include "tests/support/window_test_support.h"
#include "window/chart.h"

#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QtTest>

#include <utility>
#include <vector>

namespace {

// Arial and the faces made with its metrics to stand in for it.
const QStringList kArialFaces{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};

// A chart as the window has it: 777 x 425, set up, two series bound.
struct TChartFixture {
    TChartFixture() : Graphs(SetUpChart(&Chart)), Series1(Graphs.Series1), Series2(Graphs.Series2)
    {
        Chart.resize(777, 425);
    }

    // Members are initialised in the order declared here, not in the order of the constructor's
    // list. Chart must come before Graphs, since SetUpChart works on it, and Graphs before the two
    // series, which take their graphs from it.
    QCustomPlot Chart;
    TChartGraphs Graphs;
    TChartSeries Series1;
    TChartSeries Series2;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data runs first and
// fills a table, then its namesake runs once per row. The slots that draw or hold points build
// their own charts, so no points carry over from one to the next.
class TestChart : public QObject {
    Q_OBJECT

private slots:
    void numberText_data();
    void numberText();
    void numberTextWithSeparators_data();
    void numberTextWithSeparators();
    void axisLabelsUseNumberText();
    void appendKeepsXOrder_data();
    void appendKeepsXOrder();
    void readOutsideThrowsListIndexError_data();
    void readOutsideThrowsListIndexError();
    void clearEmptiesTheGraph();
    void pictureShowsPanelAndSeries();
    void markerIsTwoByTwoRedSquare();
    void lineIsTwoPixelsWideWithoutGaps();
    void densePointsOnStraightStretchesDrawAsTheirCorners();
    void showAllPointsFitsBothAxes();
    void axisTitles();
};

void TestChart::numberText_data()
{
    // The column names and types must match the QFETCH lines in numberText, which look the values
    // up by name at run time.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("rounding noise below zero") << -1e-17 << "0";
    // At three decimals this is -0.000; once the trailing zeros are gone a bare minus would be
    // left, so the sign has to be judged after rounding, not from the value passed in.
    QTest::newRow("rounds to zero from below") << -0.0004 << "0";
    QTest::newRow("small integer") << 5.0 << "5";
    QTest::newRow("three digits, no group") << 999.0 << "999";
    QTest::newRow("first group") << 1000.0 << "1,000";
    QTest::newRow("semi-major axis") << 26656000.0 << "26,656,000";
    QTest::newRow("negative with groups") << -1234567.0 << "-1,234,567";
    QTest::newRow("trailing zeros stripped") << 1234.5 << "1,234.5";
    QTest::newRow("three decimals kept") << 0.125 << "0.125";
    QTest::newRow("fourth decimal rounded") << 1.23456 << "1.235";
    // Rounding to three decimals gives 1000.000, one digit longer than the whole part of the
    // input, so the groups must be cut from the rounded number.
    QTest::newRow("rounding carries into a group") << 999.9996 << "1,000";
    // In doubles this sum is 0.30000000000000004.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative fraction") << -0.25 << "-0.25";
    // 1000 seconds as a fraction of a day is 0.011574..., which rounds up to 0.012.
    QTest::newRow("day of a sample") << 1000.0 / 86400.0 << "0.012";
}

void TestChart::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ChartNumberText(value), text);
}

void TestChart::numberTextWithSeparators_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text");

    const QString nbsp = QStringLiteral("\u00A0");
    QTest::newRow("C") << 26656005.384 << "." << "," << "26,656,005.384";
    QTest::newRow("ru_RU") << 26656005.384 << "," << nbsp << QStringLiteral("26\u00A0656\u00A0005,384");
    // Both marks trade places against the C row, so replacing one and then the other in a finished
    // text would mix them up: the commas turned into dots could no longer be told from the decimal
    // point.
    QTest::newRow("de_DE") << 26656005.384 << "," << "." << "26.656.005,384";
    QTest::newRow("ru_RU, negative") << -1234.5 << "," << nbsp << QStringLiteral("-1\u00A0234,5");
    QTest::newRow("ru_RU, no group") << 0.25 << "," << nbsp << "0,25";
    QTest::newRow("ru_RU, whole") << 1000.0 << "," << nbsp << QStringLiteral("1\u00A0000");
    QTest::newRow("ru_RU, noise below zero") << -1e-17 << "," << nbsp << "0";
}

void TestChart::numberTextWithSeparators()
{
    QFETCH(double, value);
    QFETCH(QString, decimal);
    QFETCH(QString, group);
    QFETCH(QString, text);
    // The braces fill the separators by position: the decimal mark first, then the group mark.
    QCOMPARE(ChartNumberText(value, TNumberSeparators{decimal, group}), text);
}

void TestChart::axisLabelsUseNumberText()
{
    TChartFixture f;
    f.Series1.Append(0.25, 26655700.0);
    f.Series1.Append(27.0, 26656300.0);
    // The ticks are read right after this call with no replot in between, so the check relies on
    // it leaving the tick vectors up to date for the new ranges.
    ShowAllPoints(&f.Chart);

    for (QCPAxis* axis : {f.Chart.xAxis, f.Chart.yAxis}) {
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        // Without a tick the loop below would pass having compared nothing; the size check after
        // it keeps labels[i] within bounds.
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(labels.size(), ticks.size());
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(labels[i], ChartNumberText(ticks[i]));
    }
    // The Y values run from 26,655,700 to 26,656,300, so the round value 26,656,000 lies in the
    // middle and is expected among the ticks.
    QVERIFY(f.Chart.yAxis->tickVectorLabels().contains(QStringLiteral("26,656,000")));

    // A chart set up with regional separators labels its axes with them.
    QCustomPlot regional;
    const TNumberSeparators russian{QStringLiteral(","), QStringLiteral("\u00A0")};
    // The graphs returned by SetUpChart are a temporary that ends with this statement. The series
    // can go on using its graph because the plot owns it.
    TChartSeries series(SetUpChart(&regional, russian).Series1);
    series.Append(0.25, 26655700.0);
    series.Append(27.0, 26656300.0);
    ShowAllPoints(&regional);
    QVERIFY(regional.yAxis->tickVectorLabels().contains(QStringLiteral("26\u00A0656\u00A0000")));
    const QVector<double> days = regional.xAxis->tickVector();
    const QVector<QString> dayLabels = regional.xAxis->tickVectorLabels();
    for (int i = 0; i < days.size(); ++i)
        QCOMPARE(dayLabels[i], ChartNumberText(days[i], russian));
}

void TestChart::appendKeepsXOrder_data()
{
    QTest::addColumn<TPoints>("appended");
    QTest::addColumn<TPoints>("held");

    QTest::newRow("ascending") << TPoints{{1, 10}, {2, 20}, {3, 30}} << TPoints{{1, 10}, {2, 20}, {3, 30}};
    QTest::newRow("descending") << TPoints{{3, 30}, {2, 20}, {1, 10}} << TPoints{{1, 10}, {2, 20}, {3, 30}};
    QTest::newRow("into the middle") << TPoints{{1, 10}, {3, 30}, {2, 20}} << TPoints{{1, 10}, {2, 20}, {3, 30}};
    QTest::newRow("equal X at the end goes last") << TPoints{{1, 10}, {1, 11}} << TPoints{{1, 10}, {1, 11}};
    // The second point with X = 2 lands between {2, 20} and {3, 30}: a new point goes in before
    // the first greater X, so points with equal X stay in the order they were appended.
    QTest::newRow("equal X inside goes after its equals")
        << TPoints{{1, 10}, {2, 20}, {3, 30}, {2, 21}} << TPoints{{1, 10}, {2, 20}, {2, 21}, {3, 30}};
    QTest::newRow("equal to the first X goes after it")
        << TPoints{{1, 10}, {3, 30}, {1, 11}} << TPoints{{1, 10}, {1, 11}, {3, 30}};
    QTest::newRow("before every point") << TPoints{{2, 20}, {3, 30}, {0, 0}} << TPoints{{0, 0}, {2, 20}, {3, 30}};
}

void TestChart::appendKeepsXOrder()
{
    QFETCH(TPoints, appended);
    QFETCH(TPoints, held);

    TChartFixture f;
    Fill(f.Series1, appended);

    QCOMPARE(f.Series1.Count(), int(held.size()));
    QVERIFY(PointsOf(f.Series1) == held);
    // What the series holds is what the graph draws.
    QCOMPARE(f.Graphs.Series1->dataCount(), int(held.size()));
    // Both series live in one chart, so this shows that filling the first leaves the second alone.
    QCOMPARE(f.Series2.Count(), 0);
}

void TestChart::readOutsideThrowsListIndexError_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("index");

    QTest::newRow("empty series, index 0") << 0 << 0;
    // With two points the valid indexes are 0 and 1, so 2 is the first one past the end.
    QTest::newRow("two points, index 2") << 2 << 2;
    QTest::newRow("negative index") << 2 << -1;
}

void TestChart::readOutsideThrowsListIndexError()
{
    QFETCH(int, points);
    QFETCH(int, index);

    TChartFixture f;
    for (int i = 0; i < points; ++i)
        f.Series1.Append(i, i);

    const QString expected = QStringLiteral("List index out of bounds (%1)").arg(index);
    for (bool readX : {true, false}) {
        // Stays empty if nothing is thrown, and the comparison below then fails. An exception of
        // another type is not caught here and fails the test as well.
        QString message;
        try {
            static_cast<void>(readX ? f.Series1.X(index) : f.Series1.Y(index));
        } catch (const TListIndexError& error) {
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(message, expected);
    }
}

void TestChart::clearEmptiesTheGraph()
{
    TChartFixture f;
    f.Series2.Append(1, 1);
    f.Series2.Append(2, 2);
    f.Series2.Clear();
    QCOMPARE(f.Series2.Count(), 0);
    QCOMPARE(f.Graphs.Series2->dataCount(), 0);
    // Appending after Clear shows that the series is still bound to its graph and that neither old
    // point comes back.
    f.Series2.Append(5, 50);
    QVERIFY(PointsOf(f.Series2) == (TPoints{{5, 50}}));
}

void TestChart::pictureShowsPanelAndSeries()
{
    TChartFixture f;
    ShowAllPoints(&f.Chart);
    const QImage empty = ChartPicture(&f.Chart);
    QCOMPARE(empty.size(), QSize(777, 425));
    QVERIFY(!empty.hasAlphaChannel());
    // The gradient runs from (128, 255, 128) at the top to yellow at the bottom,
    // also inside the plotting area.
    const QColor top = empty.pixelColor(2, 0);
    const QColor bottom = empty.pixelColor(2, 424);
    QVERIFY2(qAbs(top.red() - 128) <= 2 && top.green() == 255 && qAbs(top.blue() - 128) <= 2,
             qPrintable(top.name()));
    QVERIFY2(bottom.red() >= 253 && bottom.green() == 255 && bottom.blue() <= 2, qPrintable(bottom.name()));
    // Steps off the exact centre, where a grid line could cross and hide the gradient.
    const QPoint inside = f.Chart.axisRect()->rect().center() + QPoint(3, 3);
    const QColor middle = empty.pixelColor(inside);
    // Halfway down, red is about (128 + 255) / 2 = 191 and blue about 64, while green stays at
    // 255. The wide limits allow for the plotting area not being centred in the picture.
    QVERIFY2(middle.green() == 255 && middle.red() > 150 && middle.red() < 230 && middle.blue() < 100,
             qPrintable(middle.name()));
    // Establishes that an empty chart has no pure red, so the red counted further down comes from
    // the points.
    QCOMPARE(PixelsOf(empty, QColor(255, 0, 0)), 0);

    for (int i = 0; i <= 20; ++i) {
        f.Series1.Append(i, i % 2);
        f.Series2.Append(i, 0.5 + 0.01 * i);
    }
    ShowAllPoints(&f.Chart);
    const QImage drawn = ChartPicture(&f.Chart);
    QVERIFY(PixelsOf(drawn, QColor(255, 0, 0)) > 100);
    QVERIFY(PixelsOf(drawn, QColor(0, 128, 0)) > 100);
}

void TestChart::markerIsTwoByTwoRedSquare()
{
    TChartFixture f;
    // With the connecting line off, what is left of the series is its marker. The point (1, 1)
    // sits in the middle of both ranges, clear of the axes.
    f.Graphs.Series1->setLineStyle(QCPGraph::lsNone);
    f.Series1.Append(1.0, 1.0);
    f.Chart.xAxis->setRange(0, 2);
    f.Chart.yAxis->setRange(0, 2);
    f.Chart.replot();
    const QImage picture = ChartPicture(&f.Chart);

    QCOMPARE(PixelsOf(picture, QColor(255, 0, 0)), 4);
    // A looser count that would also catch blended edge pixels. The panel's green is 255, so the
    // background stays out of it; getting 4 again means the square has no soft border.
    const int reddish = PixelsWhere(picture, [](const QColor& c) { return c.red() > 200 && c.green() < 200; });
    QCOMPARE(reddish, 4);
}

// How much of a column of the picture's plotting area the green line covers,
// in pixels: read from the green channel, which is 255 all over the panel.
double GreenLineCover(const QImage& picture, int column, const QRect& area)
{
    double cover = 0.0;
    for (int row = area.top(); row <= area.bottom(); ++row)
        cover += (255.0 - picture.pixelColor(column, row).green()) / (255.0 - 128.0);
    return cover;
}

void TestChart::lineIsTwoPixelsWideWithoutGaps()
{
    TChartFixture f;
    f.Chart.show();
    // The grid would darken the green channel too.
    f.Chart.xAxis->grid()->setVisible(false);
    f.Chart.yAxis->grid()->setVisible(false);
    // Sharp turns as a half-sum run has them, then a level stretch.
    Fill(f.Series2, {{0, 0}, {1, 9}, {1.5, 1}, {2, 8.5}, {3, 0.5}, {3.2, 9.5}, {4, 5}, {9, 5}, {10, 5.2}});
    f.Chart.xAxis->setRange(-0.5, 10.5);
    f.Chart.yAxis->setRange(-1, 10);
    // Must come before the pixel positions are read: the replot lays out the margins around the
    // plotting area for the new tick labels, and coordToPixel depends on that layout.
    f.Chart.replot();
    // Tick marks reach into the plotting area from its edges.
    const QRect area = f.Chart.axisRect()->rect().adjusted(0, 8, 0, -8);
    // The columns at the line's two ends may be partly covered, so two pixels are left out at
    // either side.
    const int first = int(f.Chart.xAxis->coordToPixel(0)) + 2;
    const int last = int(f.Chart.xAxis->coordToPixel(10)) - 2;
    // The level stretch runs from X = 4 to 9; half a unit is left off at both ends to keep the
    // bends out of the exact check.
    const int levelFrom = int(f.Chart.xAxis->coordToPixel(4.5));
    const int levelTo = int(f.Chart.xAxis->coordToPixel(8.5));

    // What is copied and what is shown.
    for (const QImage& picture : {ChartPicture(&f.Chart), f.Chart.grab().toImage()}) {
        for (int column = first; column <= last; ++column) {
            const double cover = GreenLineCover(picture, column, area);
            // A slanted line cuts a column over a longer distance than its width, so a 2 pixel
            // line covers at least 2 in every column it crosses. Less than 1.9 means a gap or a
            // thinned turn; steep stretches may go far above.
            QVERIFY2(cover >= 1.9, qPrintable(QStringLiteral("column %1: %2").arg(column).arg(cover)));
            if (column >= levelFrom && column <= levelTo)
                QVERIFY2(qAbs(cover - 2.0) <= 0.1, qPrintable(QStringLiteral("column %1: %2").arg(column).arg(cover)));
        }
    }
}

void TestChart::densePointsOnStraightStretchesDrawAsTheirCorners()
{
    // The corners of a zigzag, of a level stretch bent by about a pixel and
    // a half and of a rise that turns back down along itself, and the same
    // line with many points on each of its straight stretches, some of them
    // repeated.
    const std::vector<std::pair<double, double>> corners{{0, 0},    {1, 9},     {1.2, 1}, {4, 8},
                                                         {4.1, 5}, {7, 5.05}, {10, 5}, {10, 8}, {10, 6.5}};
    std::vector<std::pair<double, double>> dense;
    for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
        // The nine corners make eight stretches, with 8, 10 and so on up to 22 points, so the
        // spacing differs from one to the next.
        const int steps = 8 + 2 * int(c);
        // Starts on the stretch's first corner and stops short of its last, which the next stretch
        // adds as its own start. The final corner has no such successor and is added after the
        // loops.
        for (int k = 0; k < steps; ++k) {
            const double t = double(k) / steps;
            dense.push_back({corners[c].first + t * (corners[c + 1].first - corners[c].first),
                             corners[c].second + t * (corners[c + 1].second - corners[c].second)});
            // Repeats the points at k = 3, 10 and 17 where the stretch is that long. In total the
            // nine corners grow to 120 points, 17 repeats and the final corner, 138 in all.
            if (k % 7 == 3)
                dense.push_back(dense.back());
        }
    }
    dense.push_back(corners.back());

    std::vector<QImage> pictures;
    for (const auto& points : {corners, dense}) {
        // A new chart per pass, so the two pictures can differ by nothing but their points.
        TChartFixture f;
        f.Graphs.Series2->setPen(QPen(QColor(0, 128, 0), 1.5));
        // The last two stretches stand at X = 10 throughout, up from 5 to 8 and back to 6.5. They
        // keep their shape because points with equal X stay in the order appended.
        Fill(f.Series2, points);
        f.Chart.xAxis->setRange(-0.5, 10.5);
        f.Chart.yAxis->setRange(-1, 10);
        f.Chart.replot();
        pictures.push_back(ChartPicture(&f.Chart));
    }
    int differing = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
        for (int x = 0; x < pictures[0].width(); ++x) {
            const QColor a = pictures[0].pixelColor(x, y);
            const QColor b = pictures[1].pixelColor(x, y);
            // The three channel differences are summed, so 2 in each still passes as rounding,
            // while 7 in a single channel counts as a different pixel.
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 6)
                ++differing;
        }
    QCOMPARE(differing, 0);
}

void TestChart::showAllPointsFitsBothAxes()
{
    TChartFixture f;
    f.Series1.Append(0.25, 26655650.0);
    f.Series1.Append(27.1, 26656340.0);
    // Gives the highest Y, while the first series gives the lowest Y and both ends of X. The
    // ranges must therefore span both series together, with no margin added.
    f.Series2.Append(3.0, 26656400.0);
    ShowAllPoints(&f.Chart);
    QCOMPARE(f.Chart.xAxis->range().lower, 0.25);
    QCOMPARE(f.Chart.xAxis->range().upper, 27.1);
    // QCOMPARE on doubles allows a relative error of about 1e-12, here some hundred-thousandths of
    // a metre.
    QCOMPARE(f.Chart.yAxis->range().lower, 26655650.0);
    QCOMPARE(f.Chart.yAxis->range().upper, 26656400.0);
}

void TestChart::axisTitles()
{
    TChartFixture f;
    // The titles are the Russian words for days and metres.
    const std::pair<QCPAxis*, QString> titled[] = {{f.Chart.xAxis, QStringLiteral("дни")},
                                                   {f.Chart.yAxis, QStringLiteral("метры")}};
    for (const auto& [axis, title] : titled) {
        QCOMPARE(axis->label(), title);
        QCOMPARE(axis->labelColor(), QColor(Qt::black));
        QVERIFY(axis->labelFont().bold());
        // pixelSize() is -1 for a font sized in points, so this also requires the size to have
        // been set in pixels.
        QCOMPARE(axis->labelFont().pixelSize(), 12);
        // Arial where it is installed, else a face with its metrics that the
        // font system puts in its place (Liberation Sans on Debian).
        QCOMPARE(axis->labelFont().family(), QStringLiteral("Arial"));
        const QString face = QFontInfo(axis->labelFont()).family();
        QVERIFY2(kArialFaces.contains(face), qPrintable(face));
        // The zero line is solid unless given the grid's own dotted pen.
        QCOMPARE(axis->grid()->pen().style(), Qt::DotLine);
        QCOMPARE(axis->grid()->zeroLinePen(), axis->grid()->pen());
    }
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// defined in this source file, so moc's output has to be included after it.
QTEST_MAIN(TestChart)
#include "chart_test.moc"
