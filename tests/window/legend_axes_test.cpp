// The chart's legend beside the plot, the second value axis for the other
// family of modes, and tick labels that stay distinct at any zoom.

#include "window/axis_families.h"
#include "window/chart.h"
#include "window/chart_legend.h"
#include "window/kept_curves.h"
#include "window/range_ticker.h"

#include <QImage>

#include <cmath>
#include <QSet>
#include <QRegularExpression>
#include <QtTest>

#include <qcustomplot.h>

namespace {

TOrbitInputs Inputs(double eccentricity = 0.005, double angle = 1.57, TPlotMode mode = pmHalfSumOfApsides)
{
    TOrbitInputs inputs;
    inputs.Eccentricity = eccentricity;
    inputs.Step = 2;
    inputs.StartAngle = angle;
    inputs.VelocityIncrement = 0;
    inputs.DriftOn = true;
    inputs.Mode = mode;
    return inputs;
}

// A gently rising curve over the whole run around `level` metres.
std::vector<TChartPoint> Curve(double level)
{
    std::vector<TChartPoint> points;
    for (int i = 0; i <= 100; ++i)
        points.push_back({i * 0.2735, level + 30.0 * i / 100.0});
    return points;
}

struct TChartFixture {
    TChartFixture() : Graphs(SetUpChart(&Chart))
    {
        Chart.resize(777, 425);
        Kept = new TKeptCurves(&Chart, QStringLiteral(","));
        Chart.show();
    }

    // The red curve of a run of `inputs`.
    void Live(const TOrbitInputs& inputs)
    {
        const double level = inputs.Mode == pmHalfSumOfApsides ? 2.6656e7 : 0.0;
        Graphs.Series1->data()->set(GraphData(Curve(level)), true);
        Kept->SetLive(Graphs, inputs);
    }

    void Keep(const TOrbitInputs& inputs, bool smoothed = false)
    {
        Kept->Keep(inputs, smoothed, Curve(inputs.Mode == pmHalfSumOfApsides ? 2.6656e7 : 0.0));
    }

    QCustomPlot Chart;
    TChartGraphs Graphs;
    TKeptCurves* Kept;
};

QStringList TickLabels(QCPAxis* axis)
{
    axis->parentPlot()->replot();
    const QVector<QString> labels = axis->tickVectorLabels();
    return QStringList(labels.begin(), labels.end());
}

} // namespace

class TestLegendAxes : public QObject {
    Q_OBJECT

private slots:
    void legendText_data();
    void legendText();
    void legendBesideThePlot();
    void liveChartUnchanged();
    void legendBelowWhenBesideIsTooWide();
    void clickOnALiveEntry();
    void otherFamilyOnTheRightAxis();
    void dashedKeptLineStaysDashed();
    void ticksDistinctAtDeepZoom_data();
    void ticksDistinctAtDeepZoom();
    void decimalsOfStep();
    void shortValueScale();
    void wheelStopsWhileTwoLabelsRemain();
    void inputTicksHaveSixDigits();
};

void TestLegendAxes::legendText_data()
{
    QTest::addColumn<std::vector<TLegendCurve>>("curves");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("entries");

    const TOrbitInputs base = Inputs();
    QTest::newRow("kept as the run")
        << std::vector<TLegendCurve>{{nullptr, base, false, true}, {nullptr, base, false, false}}
        << QStringLiteral("полусумма\ne=0,005 dt=2 φ0=1,57 ΔV=0\nснос вкл.")
        << QStringList{QStringLiteral("расчёт"), QStringLiteral("кривая 1")};
    QTest::newRow("two eccentricities, one smoothed")
        << std::vector<TLegendCurve>{{nullptr, base, false, false}, {nullptr, Inputs(0.01), true, false}}
        << QStringLiteral("полусумма\ndt=2 φ0=1,57 ΔV=0\nснос вкл.")
        << QStringList{QStringLiteral("e=0,005"), QStringLiteral("e=0,01; сглажено")};
    TOrbitInputs driftOff = base;
    driftOff.DriftOn = false;
    QTest::newRow("run, its smoothing, a kept mode and drift")
        << std::vector<TLegendCurve>{{nullptr, driftOff, false, true},
                                     {nullptr, driftOff, true, true},
                                     {nullptr, Inputs(0.005, 1.57, pmAxisMinusRadius), false, false}}
        << QStringLiteral("e=0,005 dt=2 φ0=1,57 ΔV=0")
        << QStringList{QStringLiteral("расчёт: полусумма; снос выкл."),
                       QStringLiteral("расчёт: полусумма; снос выкл.; сглажено"),
                       QStringLiteral("полуось минус апсиды; снос вкл.")};
    QTest::newRow("eccentricities apart at the eighth digit")
        << std::vector<TLegendCurve>{{nullptr, base, false, false},
                                     {nullptr, Inputs(0.0050000001), false, false},
                                     {nullptr, Inputs(0.007), false, false}}
        << QStringLiteral("полусумма\ndt=2 φ0=1,57 ΔV=0\nснос вкл.")
        << QStringList{QStringLiteral("e=0,005"), QStringLiteral("e=0,0050000001"), QStringLiteral("e=0,007")};
    QTest::newRow("angles apart at the last digit")
        << std::vector<TLegendCurve>{{nullptr, Inputs(0.005, 0.1), false, false},
                                     {nullptr, Inputs(0.005, std::nextafter(0.1, 1.0)), false, false}}
        << QStringLiteral("полусумма\ne=0,005 dt=2 ΔV=0\nснос вкл.")
        << QStringList{QStringLiteral("φ0=0,1"), QStringLiteral("φ0=0,10000000000000002")};
    QTest::newRow("two alike kept")
        << std::vector<TLegendCurve>{{nullptr, base, false, false}, {nullptr, base, false, false}}
        << QStringLiteral("полусумма\ne=0,005 dt=2 φ0=1,57 ΔV=0\nснос вкл.")
        << QStringList{QStringLiteral("кривая 1"), QStringLiteral("кривая 2")};
}

void TestLegendAxes::legendText()
{
    QFETCH(std::vector<TLegendCurve>, curves);
    QFETCH(QString, heading);
    QFETCH(QStringList, entries);
    const TLegendText text = LegendText(curves, QStringLiteral(","));
    QCOMPARE(text.Heading, heading);
    QCOMPARE(text.Entries, entries);
}

// With eight kept curves beside the run, the legend and its heading take a
// column of their own: nothing of them lies in the plotting area, and the
// picture keeps the chart's size.
void TestLegendAxes::legendBesideThePlot()
{
    TChartFixture f;
    f.Live(Inputs());
    for (int i = 0; i < TKeptCurves::Capacity; ++i)
        f.Keep(Inputs(0.005, 1.0 + 0.25 * i));
    ShowAllPoints(&f.Chart);

    QCPLegend* legend = f.Chart.legend;
    QVERIFY(legend->visible());
    QCOMPARE(legend->itemCount(), 1 + TKeptCurves::Capacity);
    const QRect plot = f.Chart.axisRect()->outerRect();
    QVERIFY2(!f.Kept->Legend().OuterRect().intersects(plot), "the legend lies over the plotting area");
    QVERIFY(QRect(0, 0, 777, 425).contains(f.Kept->Legend().OuterRect()));
    QVERIFY(legend->outerRect().bottom() < 425);
    QCOMPARE(f.Kept->Legend().Heading(), QStringLiteral("полусумма\ne=0,005 dt=2 ΔV=0\nснос вкл."));
    // Each entry names its curve's own starting angle, and its icon its pen.
    for (int i = 0; i < TKeptCurves::Capacity; ++i) {
        auto* entry = qobject_cast<QCPPlottableLegendItem*>(legend->item(1 + i));
        QVERIFY(entry);
        QCOMPARE(entry->plottable(), f.Kept->Curves()[std::size_t(i)].Graph);
        QVERIFY(entry->rect().width() > 60);
    }
    QCOMPARE(ChartPicture(&f.Chart).size(), QSize(777, 425));
}

// Eight curves in mixed modes at the window's width: beside, the legend
// would leave the plot under 60 % of the chart, so it goes below in
// columns; twice as wide, it fits beside. Either way the plot keeps 60 %.
void TestLegendAxes::legendBelowWhenBesideIsTooWide()
{
    TChartFixture f;
    f.Live(Inputs(0.005, 1.57, pmAxisMinusHalfSum));
    for (int i = 0; i < TKeptCurves::Capacity; ++i)
        f.Keep(Inputs(0.005 + 0.001 * i, 1.0 + 0.123457 * i, i % 2 ? pmAxisMinusRadius : pmHalfSumOfApsides));
    ShowAllPoints(&f.Chart);
    TChartLegend& legend = f.Kept->Legend();
    const struct {
        int width;
        TLegendPlace placed;
    } cases[] = {{777, TLegendPlace::Below}, {1800, TLegendPlace::Right}};
    for (const auto& c : cases) {
        f.Chart.resize(c.width, 425);
        f.Chart.replot();
        QCOMPARE(int(legend.Placed()), int(c.placed));
        const QRect plot = f.Chart.axisRect()->rect();
        QVERIFY2(plot.width() >= TChartLegend::FitShare * c.width, qPrintable(QString::number(plot.width())));
        QVERIFY(!legend.OuterRect().intersects(f.Chart.axisRect()->outerRect()));
        QVERIFY(QRect(0, 0, c.width, 425).contains(legend.OuterRect()));
        if (c.placed == TLegendPlace::Below) {
            QVERIFY(legend.OuterRect().top() >= f.Chart.axisRect()->outerRect().bottom());
            QVERIFY(f.Chart.legend->columnCount() > 1);
            QVERIFY(!legend.Heading().isEmpty());
        }
    }
    // A place chosen holds at any width.
    legend.SetPlace(TLegendPlace::Right);
    f.Chart.resize(777, 425);
    QCOMPARE(int(legend.Placed()), int(TLegendPlace::Right));
    legend.SetPlace(TLegendPlace::None);
    QVERIFY(!f.Chart.legend->visible());
    QCOMPARE(f.Chart.plotLayout()->elementCount(), 1);
}

// Without kept curves the chart is what it was before any was kept.
void TestLegendAxes::liveChartUnchanged()
{
    TChartFixture f;
    f.Live(Inputs());
    ShowAllPoints(&f.Chart);
    const QImage before = ChartPicture(&f.Chart);
    const QRect plotBefore = f.Chart.axisRect()->outerRect();

    f.Keep(Inputs(0.01, 1.57, pmAxisMinusRadius));
    ShowAllPoints(&f.Chart);
    const QRect plotBeside = f.Chart.axisRect()->outerRect();
    QVERIFY(plotBeside.width() < plotBefore.width() || plotBeside.height() < plotBefore.height());
    f.Kept->RemoveAll();
    ShowAllPoints(&f.Chart);

    QVERIFY(!f.Chart.legend->visible());
    QCOMPARE(f.Chart.axisRect()->outerRect(), plotBefore);
    QCOMPARE(f.Chart.plotLayout()->columnCount(), 1);
    QCOMPARE(ChartPicture(&f.Chart), before);
}

void TestLegendAxes::clickOnALiveEntry()
{
    TChartFixture f;
    f.Live(Inputs());
    f.Keep(Inputs(0.01));
    f.Chart.replot();
    QCPAbstractLegendItem* entry = f.Chart.legend->itemWithPlottable(f.Graphs.Series1);
    QVERIFY(entry);
    QTest::mouseClick(&f.Chart, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
    QVERIFY(!f.Graphs.Series1->visible());
    QTest::mouseClick(&f.Chart, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
    QVERIFY(f.Graphs.Series1->visible());

    // Hidden, it shows again with the points of the next run.
    QTest::mouseClick(&f.Chart, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
    QVERIFY(!f.Graphs.Series1->visible());
    f.Graphs.Series1->data()->clear();
    f.Kept->Refresh();
    f.Live(Inputs(0.02));
    QVERIFY(f.Graphs.Series1->visible());
    QVERIFY(f.Chart.legend->itemWithPlottable(f.Graphs.Series1));
}

// Half-sums beside departures: each family on an axis of its own, the
// first listed on the left; back on one axis once the other family goes.
void TestLegendAxes::otherFamilyOnTheRightAxis()
{
    TChartFixture f;
    f.Live(Inputs(0.005, 1.57, pmAxisMinusHalfSum));
    f.Keep(Inputs());
    f.Keep(Inputs(0.005, 1.57, pmAxisMinusRadius));
    ShowAllPoints(&f.Chart);

    QCOMPARE(f.Graphs.Series1->valueAxis(), f.Chart.yAxis);
    QCOMPARE(f.Kept->Curves()[0].Graph->valueAxis(), f.Chart.yAxis2);
    QCOMPARE(f.Kept->Curves()[1].Graph->valueAxis(), f.Chart.yAxis);
    QVERIFY(f.Chart.yAxis2->visible());
    QCOMPARE(f.Chart.yAxis->label(), QStringLiteral("полуось минус полусумма, полуось минус апсиды, м"));
    QCOMPARE(f.Chart.yAxis2->label(), QStringLiteral("полусумма, м"));
    // Neither family is flattened: each fills much of the height.
    for (QCPAxis* axis : {f.Chart.yAxis, f.Chart.yAxis2})
        QVERIFY2(axis->range().size() < 100.0, qPrintable(axis->label()));
    QVERIFY(f.Chart.axisRect()->rangeZoomAxes(Qt::Vertical).contains(f.Chart.yAxis2));

    f.Kept->RemoveAll();
    QVERIFY(!f.Chart.yAxis2->visible());
    QCOMPARE(f.Chart.yAxis->label(), QStringLiteral("метры"));
    QCOMPARE(f.Graphs.Series1->valueAxis(), f.Chart.yAxis);
}

// A dashed kept curve of many points a pixel apart: its dashes run on from
// point to point, so about a third of its length is gap, as a polyline's.
void TestLegendAxes::dashedKeptLineStaysDashed()
{
    TChartFixture f;
    QCPGraph* graph = AddChartLine(&f.Chart, Qt::black);
    graph->setPen(KeptCurvePen(TKeptCurves::Capacity / 2)); // black, dashed
    for (int i = 0; i <= 2000; ++i)
        graph->addData(i * 0.01, 1.1); // off the grid's lines
    f.Chart.xAxis->setRange(0, 20);
    f.Chart.yAxis->setRange(0, 2);
    f.Chart.replot();
    const QImage picture = ChartPicture(&f.Chart);
    const QRect plot = f.Chart.axisRect()->rect();
    const int row = int(f.Chart.yAxis->coordToPixel(1.1));
    int drawn = 0;
    for (int x = plot.left() + 2; x < plot.right() - 2; ++x) {
        bool inColumn = false;
        // The dark line against the light panel.
        for (int y = row - 2; y <= row + 2; ++y)
            inColumn = inColumn || picture.pixelColor(x, y).lightness() < 120;
        drawn += inColumn;
    }
    const double share = double(drawn) / double(plot.width() - 4);
    QVERIFY2(share > 0.5 && share < 0.85, qPrintable(QString::number(share)));
}

void TestLegendAxes::ticksDistinctAtDeepZoom_data()
{
    QTest::addColumn<bool>("slopeChart");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("days, 4 thousandths") << false << 11.6025 << 11.6065;
    QTest::newRow("days, a thousandth") << false << 11.6030 << 11.6040;
    QTest::newRow("days, a millionth") << false << 11.603 << 11.603001;
    QTest::newRow("metres of a half-sum") << false << 26656015.2 << 26656015.202;
    QTest::newRow("slopes of a step sweep") << true << 0.6638 << 0.6652;
    QTest::newRow("slopes, far in") << true << 0.66451 << 0.664512;
}

void TestLegendAxes::ticksDistinctAtDeepZoom()
{
    QFETCH(bool, slopeChart);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QCustomPlot chart;
    chart.resize(777, 425);
    SetUpChart(&chart);
    chart.show();
    if (slopeChart)
        chart.xAxis->setTicker(MakeRangeDigitsTicker());
    chart.xAxis->setRange(lower, upper);
    const QStringList labels = TickLabels(chart.xAxis);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    if (slopeChart)
        QVERIFY2(labels.size() >= 3, qPrintable(labels.join(' ')));
}

void TestLegendAxes::decimalsOfStep()
{
    const std::pair<double, int> cases[] = {{5, 0}, {0.5, 1}, {0.05, 2}, {0.25, 2}, {0.0025, 4}, {2e-7, 7}, {0, 0}};
    for (const auto& [step, decimals] : cases)
        QCOMPARE(DecimalsOfStep(step), decimals);
}

// A hundred wheel steps into a half-sum curve: each axis stops with at
// least two labels that read differently, the time axis too.
void TestLegendAxes::wheelStopsWhileTwoLabelsRemain()
{
    TChartFixture f;
    f.Live(Inputs());
    ShowAllPoints(&f.Chart);
    QVERIFY(QTest::qWaitForWindowExposed(&f.Chart));
    f.Chart.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom); // as the window's chart
    const QPoint centre = f.Chart.axisRect()->rect().center();
    for (int step = 0; step < 100; ++step) {
        QWheelEvent wheel(centre, f.Chart.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.Chart, &wheel);
    }
    for (QCPAxis* axis : {f.Chart.xAxis, f.Chart.yAxis}) {
        QVERIFY2(axis->range().size() >= 0.002 && axis->range().size() < 0.004,
                 qPrintable(QString::number(axis->range().size())));
        const QStringList labels = TickLabels(axis);
        QVERIFY2(labels.size() >= 2, qPrintable(labels.join(' ')));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    }
    // A range set narrower, as for a curve flatter than that, is widened about its middle.
    f.Chart.yAxis->setRange(26656000.0, 26656000.0001);
    QVERIFY(f.Chart.yAxis->range().size() >= 0.002);
    QVERIFY(f.Chart.yAxis->range().contains(26656000.00005));
}

// An input's axis, as the map's: labels of at most 6 significant digits,
// still at least two that read differently.
void TestLegendAxes::inputTicksHaveSixDigits()
{
    QCustomPlot chart;
    chart.resize(777, 425);
    SetUpChartPanel(&chart);
    chart.show();
    chart.xAxis->setTicker(MakeRangeDigitsTicker(TNumberSeparators{}, 6));
    chart.xAxis->setRange(1234.5, 1234.52);
    const QStringList labels = TickLabels(chart.xAxis);
    QVERIFY2(labels.size() >= 2, qPrintable(labels.join(' ')));
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    for (const QString& label : labels) {
        QString digits = label;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        while (digits.endsWith(QLatin1Char('0')) && digits.size() > 1)
            digits.chop(1);
        QVERIFY2(digits.size() <= 6, qPrintable(label));
    }
}

// Large values close together read beside an offset, large values far
// apart in kilometres, others as they are.
void TestLegendAxes::shortValueScale()
{
    struct {
        double lower, upper;
        TShortValueScale scale;
        const char* title;
    } const cases[] = {
        {26655950.0, 26656450.0, {26656000.0, 1.0, false}, "a − 26 656 000, м"},
        {26656012.0, 26656019.0, {26656020.0, 1.0, false}, "a − 26 656 020, м"},
        {26656000.0, 26656000.0, {26656000.0, 1.0, false}, "a − 26 656 000, м"},
        {-26656450.0, -26655950.0, {-26656000.0, 1.0, false}, "a + 26 656 000, м"},
        {26.0e6, 27.5e6, {0.0, 1000.0, true}, "a, км"},
        {-133000.0, 133000.0, {0.0, 1000.0, true}, "a, км"},
        {0.0, 50.0, {}, "a, м"},
        {99999.0, 99999.5, {}, "a, м"},
    };
    for (const auto& c : cases) {
        const TShortValueScale scale = ShortValueScale(c.lower, c.upper);
        QVERIFY2(scale == c.scale, qPrintable(QStringLiteral("%1 %2: %3 / %4")
                                                  .arg(c.lower, 0, 'f', 1)
                                                  .arg(c.upper, 0, 'f', 1)
                                                  .arg(scale.Offset, 0, 'f', 1)
                                                  .arg(scale.Divisor)));
        QCOMPARE(ShortValueTitle(QStringLiteral("a"), scale), QString::fromUtf8(c.title));
    }
}

QTEST_MAIN(TestLegendAxes)
#include "legend_axes_test.moc"
