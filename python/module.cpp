// The compiled part of the Python package: a study of the command line's
// library, run with the GIL released, its records handed to Python as the
// doubles themselves, never as text read back.

#include "cli/options.h"
#include "cli/output.h"
#include "cli/study.h"
#include "cli/sweep_identity.h"
#include "jobs/run_pool.h"
#include "jobs/study_output.h"
#include "text/curve_csv.h"
#include "text/mode_name.h"
#include "text/summary_columns.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace py = pybind11;

namespace {

// The options of `arguments`, as kestrova-run reads them after its name.
TCliOptions OptionsOf(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv{"kestrova-run"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    const TCommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (line.Action != TCliAction::Run)
        throw TUsageError("--help и --version здесь не нужны");
    return line.Options;
}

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

// One input of a listed run from Python: a number, or a text read as the
// command line reads it.
void SetListed(TOrbitInputs& inputs, const std::string& name, const py::handle& value)
{
    if (name == "drift") {
        if (py::isinstance<py::bool_>(value)) {
            inputs.DriftOn = value.cast<bool>();
            return;
        }
        const std::string text = py::str(value);
        if (text != "on" && text != "off")
            throw TUsageError(Quoted(name) + ": " + Quoted(text) + " — ожидается on или off");
        inputs.DriftOn = text == "on";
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
    if (py::isinstance<py::bool_>(value) || !py::hasattr(value, "__float__"))
        throw TUsageError(Quoted(name) + ": " + Quoted(py::str(py::repr(value))) + " не число");
    SetExact(inputs, name, value.cast<double>());
}

// The runs listed column by column: `columns` maps an input's name to its
// values, one per run; the inputs not given are `base`'s.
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

// A column's value for Python: a count as int, a figure as float, a text
// as str; a figure or count that does not exist, or an empty word, as None.
py::object Cell(const TSummaryColumn& column, const TSummaryValue& value)
{
    switch (column.Kind) {
    case TSummaryKind::Integer:
        return value.Count ? py::object(py::int_(*value.Count)) : py::none();
    case TSummaryKind::Number:
        return value.Number ? py::object(py::float_(*value.Number)) : py::none();
    case TSummaryKind::Word:
        return value.Text.empty() ? py::none() : py::object(py::str(value.Text));
    case TSummaryKind::Quoted:
        break;
    }
    return py::str(value.Text);
}

std::vector<std::string> ColumnNames(const std::string& header)
{
    std::vector<std::string> names;
    std::size_t begin = 0;
    for (std::size_t end; (end = header.find_first_of(",\n", begin)) != std::string::npos; begin = end + 1)
        names.push_back(header.substr(begin, end - begin));
    return names;
}

// What one study gives back.
struct TCollected {
    std::vector<std::vector<TSummaryValue>> SummaryRows;
    std::vector<TCurve> Curves;
    std::string Rows; // the output's rows, when kept
    std::string LastTold;
};

struct TStudyResult {
    TExitStatus Status = esSuccess;
    std::exception_ptr Failure;
};

// Runs the study on a thread of its own while this one waits with the GIL
// released, looking for a signal under the GIL every tenth of a second: a
// KeyboardInterrupt stops the runs, and nothing of the study is kept.
TStudyResult RunReleased(const TCliOptions& options, const std::vector<std::string>& commandLine,
                         const TStudyHooks& hooks)
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    TStudyResult result;
    bool interrupted = false;
    {
        py::gil_scoped_release released;
        std::thread study([&] {
            try {
                result.Status = RunStudy(options, commandLine, stop, hooks);
            } catch (...) {
                result.Failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            ended.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
            if (interrupted)
                continue;
            lock.unlock();
            {
                py::gil_scoped_acquire held;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    stop.store(true);
                }
            }
            lock.lock();
        }
        lock.unlock();
        study.join();
    }
    if (interrupted)
        throw py::error_already_set();
    if (result.Failure)
        std::rethrow_exception(result.Failure);
    return result;
}

// The study of `arguments` (kestrova-run's options) with the inputs named in
// `exact` set to those doubles and, if `listed` is given, its runs instead
// of the grid. Gives the header, the summary rows as cells and the curves
// as columns, as asked for, and the output's rows themselves with `keepRows`.
TCliOptions StudyOptions(const std::vector<std::string>& arguments, const py::dict& exact, const py::object& listed,
                         std::size_t listedCount)
{
    TCliOptions options = OptionsOf(arguments);
    for (const auto& item : exact)
        SetExact(options.Sweep.Base, py::str(item.first), item.second.cast<double>());
    if (!listed.is_none()) {
        if (!options.Sweep.Axes.empty())
            throw TUsageError("'--inputs' — не вместе с --sweep");
        options.Listed = ListedRuns(listed.cast<py::dict>(), listedCount, options.Sweep.Base);
        options.Swept = true;
    }
    return options;
}

py::dict Study(const std::vector<std::string>& arguments, const py::dict& exact, const py::object& listed,
               std::size_t listedCount, bool wantSummary, bool wantCurves, bool keepRows,
               const std::vector<std::string>& commandLine)
{
    const TCliOptions options = StudyOptions(arguments, exact, listed, listedCount);
    const std::vector<const TSummaryColumn*> columns =
        CsvSummaryColumns(SummaryOptionsOf(StudyOptionsOf(options)));
    TCollected collected;
    TStudyHooks hooks;
    hooks.NoStandardOutput = true;
    hooks.Tell = [&collected](const std::string& line) { collected.LastTold = line; };
    hooks.Record = [&](std::size_t index, TStudyRecord&& record, const std::string& rows) {
        if (keepRows)
            collected.Rows += rows;
        if (wantSummary) {
            std::vector<TSummaryValue> values;
            for (const TSummaryColumn* column : columns)
                values.push_back(SummaryValue(record, index + 1, column->Field));
            collected.SummaryRows.push_back(std::move(values));
        }
        if (wantCurves) {
            for (TCurve& curve : StudyCurves(record, CurveSuffix(options, index)))
                collected.Curves.push_back(std::move(curve));
        }
    };
    const TStudyResult result = RunReleased(options, commandLine, hooks);
    switch (result.Status) {
    case esUsage:
        throw TUsageError(collected.LastTold);
    case esOutputFailed:
        throw TOutputError(collected.LastTold);
    case esInterrupted:
        throw py::error_already_set();
    case esRunFailed:
    case esSuccess:
        break;
    }
    if (result.Status == esRunFailed && collected.LastTold.rfind("не удалось запустить потоки", 0) == 0)
        throw std::runtime_error(collected.LastTold);

    py::dict answer;
    answer["header"] = StudyOutputHeader(options);
    answer["failed"] = result.Status == esRunFailed;
    if (keepRows)
        answer["rows"] = py::bytes(collected.Rows);
    if (wantSummary) {
        std::vector<std::string> names;
        for (const TSummaryColumn* column : columns)
            names.push_back(column->Name);
        py::list rows;
        for (const std::vector<TSummaryValue>& values : collected.SummaryRows) {
            py::list cells;
            for (std::size_t k = 0; k < columns.size(); ++k)
                cells.append(Cell(*columns[k], values[k]));
            rows.append(cells);
        }
        answer["summary_columns"] = names;
        answer["summary"] = rows;
    }
    if (wantCurves) {
        // One entry per curve: its name, inputs, kind and points as arrays.
        py::list curves;
        for (const TCurve& curve : collected.Curves) {
            const std::size_t n = curve.Points.size();
            py::array_t<double> days(n);
            py::array_t<double> metres(n);
            double* x = days.mutable_data();
            double* y = metres.mutable_data();
            for (std::size_t k = 0; k < n; ++k) {
                x[k] = curve.Points[k].X;
                y[k] = curve.Points[k].Y;
            }
            const TOrbitInputs& in = curve.Inputs;
            curves.append(py::make_tuple(curve.Name, ModeName(in.Mode), in.Eccentricity, in.Step, in.StartAngle,
                                         in.VelocityIncrement, in.DriftOn ? "on" : "off",
                                         curve.Smoothed ? "yes" : "no", days, metres));
        }
        answer["curve_columns"] = ColumnNames(CurveCsvHeader());
        answer["curves"] = curves;
    }
    return answer;
}

// Writes the output of the study of `arguments` from the rows of its parts,
// in order, as kestrova-run writes its own: the same header, atomic
// replace and descriptor, the study's status `failed` when a part's run
// faulted or was refused.
void WriteJoined(const std::vector<std::string>& arguments, const std::vector<py::bytes>& parts, bool failed,
                 const std::vector<std::string>& commandLine)
{
    const TCliOptions options = OptionsOf(arguments);
    std::vector<std::string> rows;
    for (const py::bytes& part : parts)
        rows.push_back(part);
    py::gil_scoped_release released;
    const std::atomic<bool> stop{false};
    TStudyFiles files(options, &stop, [](const std::string&) {});
    const std::string header = StudyOutputHeader(options);
    files.Output.Write(header);
    for (const std::string& part : rows)
        files.Output.Write(part);
    CommitStudyFiles(files, options, header, commandLine, SweepIdentity(options), failed ? esRunFailed : esSuccess,
                     stop);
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
        } catch (const TOutputError& error) {
            PyErr_SetString(PyExc_OSError, error.what());
        }
    });
    module.def("study", &Study, py::arg("arguments"), py::arg("exact"), py::arg("listed"), py::arg("listed_count"),
               py::arg("summary"), py::arg("curves"), py::arg("keep_rows"), py::arg("command_line"));
    module.def("write_joined", &WriteJoined, py::arg("arguments"), py::arg("parts"), py::arg("failed"),
               py::arg("command_line"));
    module.def(
        "check",
        [](const std::vector<std::string>& arguments, const py::dict& exact, const py::object& listed,
           std::size_t listedCount) { StudyOptions(arguments, exact, listed, listedCount); },
        py::arg("arguments"), py::arg("exact"), py::arg("listed"), py::arg("listed_count"));
    module.def("default_jobs", &DefaultWorkerCount);
}
