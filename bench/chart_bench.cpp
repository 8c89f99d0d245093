// Times the window's chart offscreen, as the form sets it up (777 x 425):
// one replot with the points of a half-sum run (109), of a radius-mode run
// (2358), of ten curves of 2358 points and of a run with eight kept curves
// and their legend, also in the chart's own window at 1920 x 1080; one wheel step, one drag move and a
// whole Calculate, also with the band of the step's error and the physical
// reference shown. "replots" counts the replots one action causes.

#include "orbit/point_series.h"
#include "orbit/run.h"
#include "window/Unit1.h"
#include "window/accuracy_layers.h"
#include "window/chart.h"
#include "window/chart_window.h"
#include "window/kept_curves.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPoint>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <algorithm>
#include <vector>

namespace {

const TMemorySeries& RunPoints(TPlotMode mode)
{
    static TMemorySeries halfSum;
    static TMemorySeries radius;
    TMemorySeries& points = mode == pmAxisMinusRadius ? radius : halfSum;
    if (points.Count() == 0)
        RunCalculation(TOrbitInputs{0.005, 2.0, 1.57, 0.0, true, mode}, points);
    return points;
}

void Copy(const TMemorySeries& points, double shift, TPointSeries& series)
{
    for (const TChartPoint& point : points.Points())
        series.Append(point.X, point.Y + shift);
}

enum class TLoad { HalfSum, Radius, TenRadius, EightKept };

// A shown form whose chart holds `load` and shows all of it, counting replots.
struct TShownChart {
    explicit TShownChart(TLoad load)
    {
        Form.show();
        Chart = Form.Chart1();
        const TMemorySeries& points = RunPoints(load == TLoad::HalfSum ? pmHalfSumOfApsides : pmAxisMinusRadius);
        Copy(points, 0.0, *Form.Series1());
        // Kept curves beside the live one: nearly on top of it, each as tall.
        for (int k = 1; load == TLoad::TenRadius && k < 10; ++k) {
            TChartSeries kept(AddChartLine(Chart, QColor::fromHsv(36 * k, 255, 200)));
            Copy(points, 1000.0 * k, kept);
        }
        // Kept curves as the user keeps them, each with its legend entry.
        const TOrbitInputs inputs{0.005, 2.0, 1.57, 0.0, true, pmAxisMinusRadius};
        Form.KeptCurves()->SetLive({Form.Series1()->Graph(), Form.Series2()->Graph()}, inputs);
        for (int k = 1; load == TLoad::EightKept && k <= TKeptCurves::Capacity; ++k) {
            TOrbitInputs keptInputs = inputs;
            keptInputs.StartAngle = 1.57 + 0.25 * k;
            std::vector<TChartPoint> shifted;
            for (const TChartPoint& point : points.Points())
                shifted.push_back({point.X, point.Y + 1000.0 * k});
            Form.KeptCurves()->Keep(keptInputs, false, shifted);
        }
        QObject::connect(Chart, &QCustomPlot::afterReplot, [this] { ++Replots; });
        ShowAllPoints(Chart);
        Settle();
    }

    // Lets queued replots and paints happen.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QPoint Centre() const { return Chart->axisRect()->rect().center(); }

    void Wheel(int angle)
    {
        QWheelEvent event(Centre(), Chart->mapToGlobal(Centre()), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Chart, &event);
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& pos)
    {
        QMouseEvent event(type, pos, Chart->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(Chart, &event);
    }

    TForm1 Form;
    QCustomPlot* Chart = nullptr;
    long Replots = 0;
};

void ReportReplots(benchmark::State& state, const TShownChart& shown, long before)
{
    state.counters["replots"] = benchmark::Counter(double(shown.Replots - before) / double(state.iterations()));
    state.counters["points"] = shown.Form.Series1()->Count();
}

// A replot of the buffers and the chart's paint from them.
void BM_Replot(benchmark::State& state, TLoad load)
{
    TShownChart shown(load);
    const long before = shown.Replots;
    for (auto _ : state)
        shown.Chart->replot(QCustomPlot::rpImmediateRefresh);
    ReportReplots(state, shown, before);
}

// The same replot in the chart's own window at 1920 x 1080.
void BM_ChartWindowReplot(benchmark::State& state, TLoad load)
{
    TShownChart shown(load);
    shown.Form.ChartWindow()->Open(QSize(1920, 1080));
    ShowAllPoints(shown.Chart);
    TShownChart::Settle();
    const long before = shown.Replots;
    for (auto _ : state)
        shown.Chart->replot(QCustomPlot::rpImmediateRefresh);
    ReportReplots(state, shown, before);
    state.counters["width"] = shown.Chart->width();
}

// Switches the band and the reference on, calculates in `mode` and waits
// until both are shown.
void CalculateWithAccuracy(TForm1& form, QRadioButton* mode)
{
    form.StepErrorAction()->setChecked(true);
    form.ReferenceAction()->setChecked(true);
    mode->setChecked(true);
    QEventLoop shown;
    QObject::connect(&form, &TForm1::AccuracyFinished, &shown, &QEventLoop::quit);
    form.Button1Click();
    shown.exec();
    TShownChart::Settle();
}

// One wheel notch, in and out by turns, until the new view is painted.
void BM_WheelStep(benchmark::State& state, TLoad load)
{
    TShownChart shown(load);
    const long before = shown.Replots;
    int angle = 120;
    for (auto _ : state) {
        shown.Wheel(angle);
        TShownChart::Settle();
        angle = -angle;
    }
    ReportReplots(state, shown, before);
}

// The same with the band and the reference drawn, after a real Calculate.
void BM_WheelStepWithAccuracy(benchmark::State& state, TPlotMode mode)
{
    TShownChart shown(TLoad::HalfSum);
    CalculateWithAccuracy(shown.Form, mode == pmAxisMinusRadius ? shown.Form.RadioButton2() : shown.Form.RadioButton3());
    const long before = shown.Replots;
    int angle = 120;
    for (auto _ : state) {
        shown.Wheel(angle);
        TShownChart::Settle();
        angle = -angle;
    }
    ReportReplots(state, shown, before);
    state.counters["band"] = double(shown.Form.AccuracyLayers()->Band().Lower->dataCount());
    state.counters["reference"] = double(shown.Form.AccuracyLayers()->Reference()->dataCount());
}

// One move of a left drag, back and forth, until the new view is painted.
void BM_DragMove(benchmark::State& state, TLoad load)
{
    TShownChart shown(load);
    const QPoint centre = shown.Centre();
    shown.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    TShownChart::Settle();
    const long before = shown.Replots;
    int offset = 20;
    for (auto _ : state) {
        shown.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, centre + QPoint(offset, offset / 2));
        TShownChart::Settle();
        offset = -offset;
    }
    ReportReplots(state, shown, before);
    shown.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre);
}

// "РАССЧИТАТЬ!" at the defaults, from the click to the painted chart, with
// the band and the reference switched off or on. With them on, the time
// after the red curve's end, until both are shown, is not counted.
void BM_CalculateToChart(benchmark::State& state, bool accuracy)
{
    TShownChart shown(TLoad::HalfSum);
    shown.Form.StepErrorAction()->setChecked(accuracy);
    shown.Form.ReferenceAction()->setChecked(accuracy);
    const long before = shown.Replots;
    double bandSeconds = 0.0; // from the click until the band and the reference show
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The run goes on beside the window: wait for its end in the event loop.
        QEventLoop ended;
        QObject::connect(&shown.Form, &TForm1::RunFinished, &ended, &QEventLoop::quit);
        shown.Form.Button1Click();
        if (shown.Form.IsRunning())
            ended.exec();
        TShownChart::Settle();
        state.PauseTiming();
        if (shown.Form.IsAccuracyRunning()) {
            QEventLoop accuracyShown;
            QObject::connect(&shown.Form, &TForm1::AccuracyFinished, &accuracyShown, &QEventLoop::quit);
            accuracyShown.exec();
        }
        bandSeconds += clock.nsecsElapsed() * 1e-9;
        state.ResumeTiming();
    }
    ReportReplots(state, shown, before);
    if (accuracy)
        state.counters["band_s"] = bandSeconds / double(state.iterations());
}

} // namespace

// On a shared machine the least of several repetitions
// (--benchmark_repetitions=N) is the figure to read.
double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

#define CHART_BENCHMARK(...) BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least)

CHART_BENCHMARK(BM_Replot, half_sum, TLoad::HalfSum);
CHART_BENCHMARK(BM_Replot, radius, TLoad::Radius);
CHART_BENCHMARK(BM_Replot, ten_radius, TLoad::TenRadius);
CHART_BENCHMARK(BM_Replot, eight_kept, TLoad::EightKept);
CHART_BENCHMARK(BM_ChartWindowReplot, eight_kept, TLoad::EightKept);
CHART_BENCHMARK(BM_WheelStep, half_sum, TLoad::HalfSum);
CHART_BENCHMARK(BM_WheelStep, radius, TLoad::Radius);
CHART_BENCHMARK(BM_WheelStep, eight_kept, TLoad::EightKept);
CHART_BENCHMARK(BM_DragMove, half_sum, TLoad::HalfSum);
CHART_BENCHMARK(BM_DragMove, radius, TLoad::Radius);
CHART_BENCHMARK(BM_WheelStepWithAccuracy, half_sum, pmHalfSumOfApsides);
CHART_BENCHMARK(BM_WheelStepWithAccuracy, radius, pmAxisMinusRadius);
// Side by side: the red curve's time with both off and with both on.
BENCHMARK_CAPTURE(BM_CalculateToChart, both_off, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(BM_CalculateToChart, both_on, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->ComputeStatistics("min", Least);

int main(int argc, char** argv)
{
    // No X server needed unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
