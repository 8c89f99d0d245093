// The compiled part of the Python package: a study described by Python's
// keywords, run by the study library with the GIL released, its records
// handed to Python as the doubles themselves, never as text read back.

#include "cli/options.h"
#include "jobs/run_pool.h"
#include "jobs/study_output.h"
#include "jobs/thread_start.h"
#include "kestrova/version.h"
#include "study/join.h"
#include "study/kept_runs.h"
#include "study/output.h"
#include "study/study.h"
#include "study/sweep_identity.h"
#include "text/curve_csv.h"
#include "text/mode_name.h"
#include "text/sigma_text.h"
#include "text/summary_columns.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace py = pybind11;

namespace {

// Sets the inputs named as the CSV names them ("e", "dt", "phi0", "dv") to exact doubles.
void SetExact(TOrbitInputs& inputs, const std::string& name, double value)
{
    if (name == "e")
        inputs.Eccentricity = value;
    else if (name == "dt")
        inputs.Step = value;
    else if (name == "phi0")
        inputs.StartAngle = value;
    else if (name == "dv")
        inputs.VelocityIncrement = value;
    else
        throw TUsageError("неизвестный вход '" + name + "'");
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// One input of a listed run, as the Python layer checked it: a bool for
// drift, a text for mode, a float (or a text read as the command line
// reads numbers) for the others.
void SetListed(TOrbitInputs& inputs, const std::string& name, const py::handle& value)
{
    if (name == "drift") {
        inputs.DriftOn = value.cast<bool>();
        return;
    }
    if (name == "mode") {
        const std::string text = py::str(value);
        if (!ParseModeName(text, inputs.Mode))
            throw TUsageError(Quoted(name) + ": " + Quoted(text) +
                              " — ожидается half-sum, axis-minus-radius или axis-minus-half-sum");
        return;
    }
    if (py::isinstance<py::str>(value)) {
        SetExact(inputs, name, OptionNumber(name.c_str(), value.cast<std::string>()));
        return;
    }
    SetExact(inputs, name, value.cast<double>());
}

// The runs listed column by column: `columns` maps an input's name to its
// values, one per run; a None keeps `base`'s value.
std::vector<TOrbitInputs> ListedRuns(const py::dict& columns, std::size_t count, const TOrbitInputs& base)
{
    std::vector<TOrbitInputs> runs(count, base);
    for (const auto& item : columns) {
        const std::string name = py::str(item.first);
        const py::sequence values = py::reinterpret_borrow<py::sequence>(item.second);
        if (values.size() != count)
            throw TUsageError(Quoted(name) + ": значений не столько, сколько прогонов");
        for (std::size_t k = 0; k < count; ++k) {
            if (!values[k].is_none())
                SetListed(runs[k], name, values[k]);
        }
    }
    return runs;
}

// One summary column's values, run by run, in the member its kind reads.
struct TSummaryColumnValues {
    std::vector<long long> Counts;
    std::vector<bool> Present; // of Counts
    std::vector<double> Numbers; // NaN where the figure does not exist
    std::vector<std::string> Texts;

    void Add(const TSummaryColumn& column, TSummaryValue&& value)
    {
        switch (column.Kind) {
        case TSummaryKind::Integer:
            Counts.push_back(value.Count ? static_cast<long long>(*value.Count) : 0);
            Present.push_back(value.Count.has_value());
            break;
        case TSummaryKind::Number:
            Numbers.push_back(value.Number ? *value.Number : std::numeric_limits<double>::quiet_NaN());
            break;
        case TSummaryKind::Word:
        case TSummaryKind::Quoted:
            Texts.push_back(std::move(value.Text));
            break;
        }
    }
};

// The summary's columns for Python, one entry per column: a count as int64
// values with a mask of those that exist, a figure as float64 (NaN where
// it does not exist), a text as str (None where a word is empty).
py::dict SummaryColumnsOf(const std::vector<const TSummaryColumn*>& columns,
                          const std::vector<TSummaryColumnValues>& values)
{
    py::dict answer;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TSummaryColumn& column = *columns[c];
        const TSummaryColumnValues& column_values = values[c];
        switch (column.Kind) {
        case TSummaryKind::Integer: {
            const std::size_t n = column_values.Counts.size();
            py::array_t<long long> counts(n);
            py::array_t<bool> present(n);
            std::copy(column_values.Counts.begin(), column_values.Counts.end(), counts.mutable_data());
            std::copy(column_values.Present.begin(), column_values.Present.end(), present.mutable_data());
            answer[column.Name] = py::make_tuple("integer", counts, present);
            break;
        }
        case TSummaryKind::Number: {
            py::array_t<double> numbers(column_values.Numbers.size());
            std::copy(column_values.Numbers.begin(), column_values.Numbers.end(), numbers.mutable_data());
            answer[column.Name] = py::make_tuple("number", numbers);
            break;
        }
        case TSummaryKind::Word:
        case TSummaryKind::Quoted: {
            const std::size_t n = column_values.Texts.size();
            py::list texts(n);
            for (std::size_t k = 0; k < n; ++k) {
                const std::string& text = column_values.Texts[k];
                texts[k] = column.Kind == TSummaryKind::Word && text.empty() ? py::object(py::none())
                                                                             : py::object(py::str(text));
            }
            answer[column.Name] = py::make_tuple("text", texts);
            break;
        }
        }
    }
    return answer;
}

// The curves for Python as columns: per curve its name, inputs and number
// of points; every curve's points one after another.
py::dict CurveColumnsOf(const std::vector<TCurve>& curves)
{
    const std::size_t n = curves.size();
    std::size_t points = 0;
    for (const TCurve& curve : curves)
        points += curve.Points.size();
    py::list names(n);
    py::list modes(n);
    py::array_t<double> e(n), dt(n), phi0(n), dv(n);
    py::array_t<bool> drift(n), smoothed(n);
    py::array_t<long long> counts(n);
    py::array_t<double> days(points), metres(points);
    double* x = days.mutable_data();
    double* y = metres.mutable_data();
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const TCurve& curve = curves[k];
        const TOrbitInputs& in = curve.Inputs;
        names[k] = py::str(curve.Name);
        modes[k] = py::str(ModeName(in.Mode));
        e.mutable_data()[k] = in.Eccentricity;
        dt.mutable_data()[k] = in.Step;
        phi0.mutable_data()[k] = in.StartAngle;
        dv.mutable_data()[k] = in.VelocityIncrement;
        drift.mutable_data()[k] = in.DriftOn;
        smoothed.mutable_data()[k] = curve.Smoothed;
        counts.mutable_data()[k] = static_cast<long long>(curve.Points.size());
        for (const TChartPoint& point : curve.Points) {
            x[at] = point.X;
            y[at] = point.Y;
            ++at;
        }
    }
    py::dict answer;
    answer["curve"] = names;
    answer["mode"] = modes;
    answer["e"] = e;
    answer["dt"] = dt;
    answer["phi0"] = phi0;
    answer["dv"] = dv;
    answer["drift"] = drift;
    answer["smoothed"] = smoothed;
    answer["counts"] = counts;
    answer["days"] = days;
    answer["metres"] = metres;
    // The mark of each point, None where it has none, when any curve carries marks.
    if (CurvesCarryMarks(curves)) {
        py::list marks(points);
        std::size_t point = 0;
        for (const TCurve& curve : curves) {
            for (std::size_t i = 0; i < curve.Points.size(); ++i, ++point) {
                const bool marked = i < curve.Marks.size() && !curve.Marks[i].empty();
                marks[point] = marked ? py::object(py::str(curve.Marks[i])) : py::object(py::none());
            }
        }
        answer["mark"] = marks;
    }
    return answer;
}

std::vector<std::string> ColumnNames(const std::string& header)
{
    std::vector<std::string> names;
    std::size_t begin = 0;
    for (std::size_t end; (end = header.find_first_of(",\n", begin)) != std::string::npos; begin = end + 1)
        names.push_back(header.substr(begin, end - begin));
    return names;
}

// An OSError of Python's own kind for the errno (FileNotFoundError for
// ENOENT, PermissionError for EACCES, ...), with its errno and filename.
py::object OutputErrorObject(const TOutputError& error)
{
    const py::object oserror = py::reinterpret_borrow<py::object>(PyExc_OSError);
    if (error.Error == 0)
        return oserror(py::str(error.what()));
    py::object filename = py::none();
    if (!error.Path.empty()) {
        filename = py::reinterpret_steal<py::object>(
            PyUnicode_DecodeFSDefaultAndSize(error.Path.data(), static_cast<Py_ssize_t>(error.Path.size())));
        if (!filename)
            throw py::error_already_set();
    }
    return oserror(error.Error, py::str(error.what()), filename);
}

void SetOutputError(const TOutputError& error)
{
    const py::object raised = OutputErrorObject(error);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
}

// What one study gives back.
struct TCollected {
    std::vector<TSummaryColumnValues> Summary; // one per column
    std::vector<TCurve> Curves;
    std::string Rows; // the output's rows, when kept
    std::exception_ptr Failure; // why the study failed, as the library threw it
};

// Where the study stands, for the waiting thread to tell Python.
struct TProgressState {
    std::size_t Done = 0;
    std::size_t Total = 0;
    double SecondsLeft = std::numeric_limits<double>::quiet_NaN(); // NaN: no estimate yet
    bool Changed = false;
};

// What the waiting thread calls under the GIL: `progress(done, total,
// seconds_left)` after runs ended, `shouldStop()` every tenth of a second.
struct TPythonCalls {
    py::object Progress;
    py::object ShouldStop;
};

// Runs the study on a thread of its own while this one waits with the GIL
// released. Every tenth of a second, and whenever a run ends, it looks
// under the GIL for a signal, for a stop asked for from Python, and tells
// the progress: a KeyboardInterrupt, an exception of a callback, or a stop
// stops the runs, and nothing of the study is kept. Gives the study's
// status; a stop asked for gives esInterrupted.
TExitStatus RunReleased(const TStudyDescription& options, const std::vector<std::string>& commandLine,
                        TStudyHooks hooks, const TPythonCalls& calls)
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    TProgressState state;
    TExitStatus status = esSuccess;
    std::exception_ptr thrown;
    bool pythonError = false;
    bool stopAsked = false;
    std::optional<py::error_already_set> raised;
    if (!calls.Progress.is_none()) {
        hooks.Progress = [&](std::size_t doneRuns, std::size_t total, std::optional<double> secondsLeft) {
            std::lock_guard<std::mutex> lock(mutex);
            state.Done = doneRuns;
            state.Total = total;
            state.SecondsLeft = secondsLeft.value_or(std::numeric_limits<double>::quiet_NaN());
            state.Changed = true;
            woken.notify_all();
        };
    }
    {
        py::gil_scoped_release released;
        std::thread study;
        try {
            study = std::thread([&] {
                TExitStatus ended = esSuccess;
                std::exception_ptr failure;
                try {
                    ended = RunStudy(options, commandLine, stop, hooks);
                } catch (...) {
                    failure = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(mutex);
                status = ended;
                thrown = failure;
                done = true;
                woken.notify_all();
            });
        } catch (...) {
            // No thread for the study: as the pool tells a refused thread.
            throw TWorkersUnavailable(FailedThreadStartError(std::current_exception()));
        }
        std::unique_lock<std::mutex> lock(mutex);
        bool finished = false;
        while (!finished) {
            woken.wait_for(lock, std::chrono::milliseconds(100), [&] { return done || state.Changed; });
            finished = done;
            const bool tell = state.Changed;
            const TProgressState told = state;
            state.Changed = false;
            if (pythonError)
                continue;
            lock.unlock();
            {
                py::gil_scoped_acquire held;
                try {
                    if (PyErr_CheckSignals() != 0)
                        throw py::error_already_set();
                    if (!calls.ShouldStop.is_none() && calls.ShouldStop().cast<bool>())
                        stopAsked = true;
                    if (tell && !stopAsked) {
                        const py::object left = std::isnan(told.SecondsLeft) ? py::object(py::none())
                                                                             : py::object(py::float_(told.SecondsLeft));
                        calls.Progress(told.Done, told.Total, left);
                    }
                } catch (py::error_already_set& error) {
                    raised.emplace(std::move(error));
                    pythonError = true;
                }
                if (pythonError || stopAsked)
                    stop.store(true);
            }
            lock.lock();
        }
        lock.unlock();
        study.join();
    }
    if (raised)
        throw std::move(*raised);
    if (thrown)
        std::rethrow_exception(thrown);
    return stopAsked ? esInterrupted : status;
}

// What a study keyword holds, when given (not None).
py::object Given(const py::dict& study, const char* name)
{
    return study.contains(name) ? py::reinterpret_borrow<py::object>(study[name]) : py::object(py::none());
}

bool Flag(const py::dict& study, const char* name)
{
    const py::object value = Given(study, name);
    return !value.is_none() && value.cast<bool>();
}

// "sensitivity", "sigma" (the text of --sigma) and "monte_carlo" (the
// number of runs and the seed), checked as kestrova-run checks them.
void ReadDerivativesAndDraws(const py::dict& study, TStudyDescription& options)
{
    options.Sensitivity = Flag(study, "sensitivity");
    const py::object sigma = Given(study, "sigma");
    if (!sigma.is_none()) {
        try {
            options.Sigmas = ReadInputSigmas(sigma.cast<std::string>(), "sigma");
        } catch (const TSigmaTextError& refusal) {
            throw TUsageError(refusal.what());
        }
    }
    const py::object drawn = Given(study, "monte_carlo");
    if (drawn.is_none())
        return;
    const auto [runs, seed] = drawn.cast<std::pair<std::size_t, std::uint64_t>>();
    if (runs == 0)
        throw TUsageError("'n': 0 — ожидается целое число прогонов от 1");
    if (!options.Sigmas)
        throw TUsageError("'monte_carlo' — нужен sigma: разброс входов");
    if (options.Swept || options.Sensitivity || options.StepError || options.Reference)
        throw TUsageError("'monte_carlo' — не вместе с серией, sensitivity, error и reference");
    options.MonteCarlo = runs;
    options.Seed = seed;
    options.Summary = true;
}

// The study Python describes by keywords, already checked there one by
// one: "inputs" (e, dt, phi0, dv as floats, drift as bool, mode as its
// name), "sweeps" (texts NAME=FROM:TO:COUNT), "listed" with "count" (the
// runs' inputs by column), the flags "smooth", "error", "error_check",
// "reference", "summary", "output", "jobs" and "part" (K, N). Checks what
// joins them as kestrova-run checks its options; throws TUsageError.
TStudyDescription StudyOf(const py::dict& study)
{
    TStudyDescription options;
    TOrbitInputs& base = options.Sweep.Base;
    base = DefaultInputs();
    const py::dict inputs = Given(study, "inputs").is_none() ? py::dict() : study["inputs"].cast<py::dict>();
    for (const auto& item : inputs) {
        const std::string name = py::str(item.first);
        if (name == "drift")
            base.DriftOn = item.second.cast<bool>();
        else if (name == "mode") {
            if (!ParseModeName(item.second.cast<std::string>(), base.Mode))
                throw TUsageError(Quoted("mode") + ": " + Quoted(item.second.cast<std::string>()) +
                                  " — ожидается half-sum, axis-minus-radius или axis-minus-half-sum");
        } else
            SetExact(base, name, item.second.cast<double>());
    }
    const py::object sweeps = Given(study, "sweeps");
    if (!sweeps.is_none()) {
        for (const std::string& text : sweeps.cast<std::vector<std::string>>()) {
            const TSweepAxis axis = ParseSweepAxis(text);
            for (const TSweepAxis& earlier : options.Sweep.Axes) {
                if (earlier.Input == axis.Input)
                    throw TUsageError(Quoted(text) + ": вход " + SweepInputName(axis.Input) + " задан дважды");
            }
            options.Sweep.Axes.push_back(axis);
        }
    }
    if (!SweepRunCount(options.Sweep))
        throw TUsageError("слишком много прогонов");
    const py::object listed = Given(study, "listed");
    if (!listed.is_none()) {
        if (!options.Sweep.Axes.empty())
            throw TUsageError("прогоны списком — не вместе с серией");
        options.Listed = ListedRuns(listed.cast<py::dict>(), study["count"].cast<std::size_t>(), base);
        options.ListedHash = ListedRunsHash(*options.Listed);
    }
    options.Swept = !options.Sweep.Axes.empty() || options.Listed;
    options.Smooth = Flag(study, "smooth");
    options.ErrorCheck = Flag(study, "error_check");
    options.Located = Flag(study, "located");
    options.Extrapolated = Flag(study, "extrapolated");
    options.StepError = Flag(study, "error") || options.ErrorCheck || options.Extrapolated;
    options.Reference = Flag(study, "reference");
    options.Summary = Flag(study, "summary");
    ReadDerivativesAndDraws(study, options);
    if (options.Smooth && base.Mode != pmHalfSumOfApsides)
        throw TUsageError("'smooth' — только с mode='half-sum'");
    if (options.Smooth && options.Listed) {
        const std::vector<TOrbitInputs>& runs = *options.Listed;
        const auto other = std::find_if(runs.begin(), runs.end(),
                                        [](const TOrbitInputs& run) { return run.Mode != pmHalfSumOfApsides; });
        if (other != runs.end())
            throw TUsageError("'smooth' — только с mode='half-sum', а у прогона " +
                              std::to_string(other - runs.begin() + 1) + " mode='" + ModeName(other->Mode) + "'");
    }
    // Located apsides exist only where the mode samples apsides.
    const bool radiusMode = base.Mode == pmAxisMinusRadius;
    if (options.Located && radiusMode)
        throw TUsageError("'located' — только с mode='half-sum' или 'axis-minus-half-sum'");
    if (options.Extrapolated && radiusMode)
        throw TUsageError("'extrapolated' — только с mode='half-sum' или 'axis-minus-half-sum'");
    const py::object jobs = Given(study, "jobs");
    options.Jobs = jobs.is_none() ? DefaultWorkerCount() : jobs.cast<unsigned>();
    const py::object output = Given(study, "output");
    options.Output = output.is_none() ? "" : output.cast<std::string>();
    const py::object part = Given(study, "part");
    if (!part.is_none()) {
        const auto [k, n] = part.cast<std::pair<std::size_t, std::size_t>>();
        if (k < 1 || k > n)
            throw TUsageError("часть " + std::to_string(k) + " из " + std::to_string(n) + " — ожидается 1 ≤ K ≤ N");
        options.Part = k;
        options.Parts = n;
    }
    return options;
}

// Runs the study and gives the header, the summary's columns and the
// curves' columns, as asked for, and the output's rows themselves with
// `keepRows`; "stopped" when `shouldStop` stopped it.
py::dict Study(const py::dict& study, bool wantCurves, bool keepRows, const std::vector<std::string>& commandLine,
               const py::object& progress, const py::object& shouldStop)
{
    const TStudyDescription options = StudyOf(study);
    const bool wantSummary = options.Summary;
    const std::vector<const TSummaryColumn*> columns =
        CsvSummaryColumns(StudyOptionsOf(options));
    TCollected collected;
    collected.Summary.resize(columns.size());
    TStudyHooks hooks;
    hooks.NoStandardOutput = true;
    hooks.Tell = [](const std::string&) {};
    hooks.Failed = [&collected](std::exception_ptr failure) { collected.Failure = std::move(failure); };
    hooks.Record = [&](std::size_t index, TStudyRecord&& record, const std::string& rows) {
        if (keepRows)
            collected.Rows += rows;
        if (wantSummary) {
            for (std::size_t c = 0; c < columns.size(); ++c)
                collected.Summary[c].Add(*columns[c], SummaryValue(record, index + 1, columns[c]->Field));
        }
        if (wantCurves) {
            for (TCurve& curve : StudyCurves(record, CurveSuffix(options, index)))
                collected.Curves.push_back(std::move(curve));
        }
    };
    const TExitStatus status = RunReleased(options, commandLine, hooks, TPythonCalls{progress, shouldStop});
    py::dict answer;
    switch (status) {
    case esOutputFailed:
    case esUsage:
        if (collected.Failure)
            std::rethrow_exception(collected.Failure);
        throw std::logic_error("a study failed without saying why");
    case esInterrupted:
        answer["stopped"] = true;
        return answer;
    case esRunFailed:
        // Threads refused: the runs could not be made at all.
        if (collected.Failure)
            std::rethrow_exception(collected.Failure);
        break;
    case esSuccess:
        break;
    }
    answer["stopped"] = false;
    answer["header"] = StudyOutputHeader(options);
    answer["failed"] = status == esRunFailed;
    if (keepRows)
        answer["rows"] = py::bytes(collected.Rows);
    if (wantSummary) {
        std::vector<std::string> names;
        for (const TSummaryColumn* column : columns)
            names.push_back(column->Name);
        answer["summary_columns"] = names;
        answer["summary"] = SummaryColumnsOf(columns, collected.Summary);
    }
    if (wantCurves) {
        answer["curve_columns"] = ColumnNames(CurveCsvHeader(StudyCurvesCarryMarks(StudyOptionsOf(options))));
        answer["curves"] = CurveColumnsOf(collected.Curves);
    }
    return answer;
}

// The number of runs of the study, before it starts.
std::size_t RunCount(const py::dict& study)
{
    const TStudyDescription options = StudyOf(study);
    return RunListSize(StudyRunList(options));
}

// Makes the output's files as the study would, and removes them: a path
// that cannot be written is refused before any run is made elsewhere.
void CheckOutput(const py::dict& study)
{
    const TStudyDescription options = StudyOf(study);
    py::gil_scoped_release released;
    const std::atomic<bool> stop{false};
    TStudyFiles files(options, &stop, [](const std::string&) {});
}

// Writes the output of `study` from the rows of its parts, in order, as
// kestrova-run writes its own.
void WriteJoined(const py::dict& study, const std::vector<py::bytes>& parts, bool failed,
                 const std::vector<std::string>& commandLine)
{
    const TStudyDescription options = StudyOf(study);
    std::vector<std::string> rows;
    for (const py::bytes& part : parts)
        rows.push_back(part);
    py::gil_scoped_release released;
    WriteJoinedStudy(options, rows, failed, commandLine);
}

} // namespace

PYBIND11_MODULE(_kestrova, module)
{
    module.doc() = "The compiled studies of kestrova";
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const TUsageError& error) {
            PyErr_SetString(PyExc_ValueError, error.what());
        } catch (const TKeptRunsRefused& error) {
            PyErr_SetString(PyExc_ValueError, error.what());
        } catch (const TOutputError& error) {
            SetOutputError(error);
        } catch (const TWorkersUnavailable&) {
            PyErr_SetString(PyExc_RuntimeError, "не удалось запустить потоки; уменьшите jobs");
        }
    });
    module.attr("__version__") = KESTROVA_VERSION;
    module.def("study", &Study, py::arg("study"), py::arg("curves"), py::arg("keep_rows"), py::arg("command_line"),
               py::arg("progress") = py::none(), py::arg("should_stop") = py::none());
    module.def("write_joined", &WriteJoined, py::arg("study"), py::arg("parts"), py::arg("failed"),
               py::arg("command_line"));
    module.def("check_output", &CheckOutput, py::arg("study"));
    module.def("run_count", &RunCount, py::arg("study"));
    module.def("default_jobs", &DefaultWorkerCount);
    module.def(
        "number", [](const std::string& name, const std::string& text) { return OptionNumber(name.c_str(), text); },
        py::arg("name"), py::arg("text"));
}
