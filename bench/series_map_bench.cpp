// Times the series window's colour map offscreen: one refresh of a full
// 100 x 100 map (the data range and a replot), and whole grids of quick
// runs (steps of 2000 and 200 s) from Start to their end, with the longest time
// the window's thread went without serving a 10 ms timer ("max_stall_ms")
// and the number of map replots ("replots") during the series; and the start
// of a grid of 100,000 runs: how long Start and the first pass of the event
// loop hold the window's thread ("start_ms"; "start_cpu_ms" the processor
// time it spent itself, the rest it waited for a processor beside the
// workers), and the longest stall in the half second after it
// ("max_stall_ms"), the table and the map shown.

#include "orbit/types.h"
#include "window/series_map.h"
#include "window/series_window.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// The processor time of the calling thread so far: what the window's thread
// spends itself, apart from the time it waits for a processor.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void BM_MapRefresh(benchmark::State& state)
{
    TSeriesMap map;
    map.resize(480, 420);
    map.show();
    map.Begin({TSweepInput::Angle, 0.0, 6.2832, 100}, {TSweepInput::Eccentricity, 0.001, 0.01, 100}, "a", "b", "c");
    for (std::size_t run = 0; run < 10000; ++run)
        map.SetCell(run, static_cast<double>(run % 97));
    for (auto _ : state) {
        map.SetCell(0, 1.0);
        map.Refresh();
        map.replot(QCustomPlot::rpImmediateRefresh);
    }
}

void BM_GridSeries(benchmark::State& state)
{
    TOrbitInputs inputs{0.005, static_cast<double>(state.range(0)), 1.57, 0.0, true, pmHalfSumOfApsides};
    double stall = 0.0;
    int replots = 0;
    for (auto _ : state) {
        TSeriesWindow window([&inputs](TSweepInput) { return inputs; }, QStringLiteral("."));
        window.resize(1060, 700);
        window.show();
        window.ParameterBox()->setCurrentIndex(2);
        window.FromEdit()->setText("0");
        window.ToEdit()->setText("6.2832");
        window.CountEdit()->setText(QString::number(state.range(1)));
        window.SecondParameterBox()->setCurrentIndex(window.SecondParameterBox()->findData(0));
        window.SecondFromEdit()->setText("0.001");
        window.SecondToEdit()->setText("0.01");
        window.SecondCountEdit()->setText(QString::number(state.range(1)));
        QApplication::processEvents();
        QObject::connect(window.Map(), &QCustomPlot::afterReplot, [&replots] { ++replots; });

        QEventLoop loop;
        QObject::connect(&window, &TSeriesWindow::SeriesEnded, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, static_cast<double>(sinceTick.restart()));
        });
        sinceTick.start();
        tick.start();
        window.Start();
        if (window.IsRunning())
            loop.exec();
        tick.stop();
        stall = std::max(stall, static_cast<double>(sinceTick.elapsed()));
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["replots"] = replots;
}

void BM_HundredThousandRowsStart(benchmark::State& state)
{
    TOrbitInputs inputs{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};
    double start = 0.0;
    double startCpu = 0.0;
    double stall = 0.0;
    for (auto _ : state) {
        TSeriesWindow window([&inputs](TSweepInput) { return inputs; }, QStringLiteral("."));
        window.resize(1060, 700);
        window.show();
        window.ParameterBox()->setCurrentIndex(2);
        window.FromEdit()->setText("0");
        window.ToEdit()->setText("6.2832");
        window.CountEdit()->setText("100");
        window.SecondParameterBox()->setCurrentIndex(window.SecondParameterBox()->findData(0));
        window.SecondFromEdit()->setText("0.001");
        window.SecondToEdit()->setText("0.01");
        window.SecondCountEdit()->setText("1000");
        QApplication::processEvents();

        QElapsedTimer held;
        held.start();
        const double cpuBefore = ThreadCpuMilliseconds();
        window.Start();
        QApplication::processEvents();
        start = std::max(start, static_cast<double>(held.elapsed()));
        startCpu = std::max(startCpu, ThreadCpuMilliseconds() - cpuBefore);

        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, static_cast<double>(sinceTick.restart()));
        });
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        loop.exec();
        tick.stop();
        window.Stop();
    }
    state.counters["start_ms"] = start;
    state.counters["start_cpu_ms"] = startCpu;
    state.counters["max_stall_ms"] = stall;
}

} // namespace

BENCHMARK(BM_MapRefresh)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
// Steps of 2000 s (a flood of results) and 200 s; grids of 100 x 100 and 316 x 316.
BENCHMARK(BM_GridSeries)
    ->Args({2000, 100})
    ->Args({200, 100})
    ->Args({2000, 316})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_HundredThousandRowsStart)->Unit(benchmark::kMillisecond)->Iterations(3);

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
