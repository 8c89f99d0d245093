#include "cli/study.h"

#include "cli/kept_runs.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/sweep_identity.h"
#include "jobs/run_pool.h"
#include "jobs/study_output.h"
#include "text/data_package.h"
#include "text/system_reason.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace {

const char* const kProgram = "kestrova-run: ";

// The header line of the output the options ask for.
std::string OutputHeader(const TCliOptions& options, const TStudyOptions& study)
{
    return options.Summary ? StudySummaryHeader(study) : CurveCsvHeader();
}

// The rows of run `index` (from 0 in the whole sweep), numbered index + 1
// in a sweep: its curves, or its summary row.
// A front end that watches the records gets each with its rows.
std::string RecordRows(std::size_t index, TStudyRecord&& output, const TCliOptions& options,
                       const TStudyOptions& study, const TStudyHooks& hooks)
{
    const std::size_t number = index + 1;
    std::string rows;
    if (options.Summary) {
        rows = StudySummaryRow(number, output, study);
    } else {
        for (const TCurve& curve : StudyCurves(output, CurveSuffix(options, index)))
            rows += CurveCsvRows(curve);
    }
    if (hooks.Record)
        hooks.Record(index, std::move(output), rows);
    return rows;
}

// Writes, complete or not at all, the description of the output file with
// the columns of `header` beside it, and gives its name; nothing, and "",
// for standard output or a device.
std::string WriteDataPackage(const TCliOptions& options, const std::string& header,
                             const std::vector<std::string>& commandLine)
{
    struct stat existing;
    if (options.Output.empty() || (stat(options.Output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)))
        return "";
    TProvenance provenance = ProvenanceNow("kestrova-run");
    provenance.CommandLine = commandLine;
    const std::string path = DataPackagePath(options.Output);
    TOutput sidecar(path);
    sidecar.Write(DataPackageJson(options.Output, CsvColumns(header), provenance));
    sidecar.Commit();
    return path;
}

} // namespace

std::string CurveSuffix(const TCliOptions& options, std::size_t index)
{
    return options.Swept ? std::to_string(index + 1) : "";
}

std::string StudyOutputHeader(const TCliOptions& options)
{
    return OutputHeader(options, TStudyOptions{options.Smooth, options.StepError, options.Reference});
}

void CommitStudyOutput(TOutput& output, const TCliOptions& options, const std::string& header,
                       const std::vector<std::string>& commandLine)
{
    // The description first, the data last: a file under the output's
    // name always has its description beside it.
    const std::string sidecar = WriteDataPackage(options, header, commandLine);
    try {
        output.Commit();
    } catch (const TOutputError&) {
        if (!sidecar.empty())
            unlink(sidecar.c_str());
        throw;
    }
}

TExitStatus RunStudy(const TCliOptions& options, const std::vector<std::string>& commandLine,
                     const std::atomic<bool>& stop, const TStudyHooks& hooks)
{
    const TRunList runs = StudyRunList(options);
    // Parts share the runs made, by position; each run keeps its own index.
    const TRunRange range = SweepPart(RunListSize(runs), options.Part, options.Parts);
    const auto tell = [&hooks](const std::string& line) {
        if (hooks.Tell)
            hooks.Tell(line);
        else
            std::fprintf(stderr, "%s%s\n", kProgram, line.c_str());
    };
    try {
        // A front end that takes the records itself may want no standard output.
        std::optional<TOutput> output;
        if (!options.Output.empty() || !hooks.NoStandardOutput)
            output.emplace(options.Output);
        const TStudyOptions study{options.Smooth, options.StepError, options.Reference};
        const std::string header = OutputHeader(options, study);
        if (output)
            output->Write(header);
        // With --resume, every run is kept as it ends, beside the output,
        // and the output is written from the kept runs once they are all
        // there; the runs an earlier invocation kept are not made again.
        std::optional<TKeptRuns> kept;
        if (options.Resume)
            kept.emplace(KeptRunsPath(options.Output), SweepIdentity(options), range.First, range.Last);
        const std::size_t first = kept ? kept->Next() : range.First;
        TProgressLine progress(runs, first, range.Last, options.Jobs, !hooks.Tell && isatty(STDERR_FILENO) == 1);
        const auto print = [&](const std::string& line) {
            if (hooks.Tell)
                hooks.Tell(line);
            else
                progress.Print(kProgram + line);
        };
        bool anyFailed = false;
        if (kept) {
            for (const std::string& failure : kept->KeptFailures()) {
                anyFailed = true;
                print(failure);
            }
        }
        std::set<double> toldSteps;
        const TRunInputsAt inputsAt = [&runs](std::size_t position) { return RunListInputs(runs, position); };
        const TRecordSink write = [&](std::size_t position, TRunRecord&& record) {
            // After a stop nothing more is written or kept: the runs it cut
            // short are not whole, and a run kept after one of them would
            // leave a gap in the sweep order.
            if (stop.load())
                return;
            const std::size_t index = RunListIndex(runs, position);
            const bool computed = RunComputed(record.Outcome);
            const double seconds = record.Seconds;
            const std::string failure = FailureLine(index, record);
            if (!failure.empty()) {
                anyFailed = true;
                print(failure);
            }
            // Why a run found no point, once for each step that cannot.
            const std::string noSample = NoSampleInstantText(record.Inputs, ",");
            if (!noSample.empty() && toldSteps.insert(record.Inputs.Step).second)
                print(noSample);
            std::string rows = RecordRows(index, StudyRecord(std::move(record), study), options, study, hooks);
            if (kept)
                kept->Keep(TKeptRun{position, failure, std::move(rows)});
            else if (output)
                output->Write(rows);
            progress.Ended(position, computed, seconds);
        };
        const TRunJob job = [&study](const TOrbitInputs& inputs, const TRunProgress& runProgress) {
            return StudyRun(inputs, study, runProgress);
        };
        const TFewerWorkers fewer = [&](unsigned started, unsigned wanted, int error) {
            print(std::string("запущено потоков: ") + std::to_string(started) + " из " + std::to_string(wanted) + " (" +
                  SystemReason(error) + "); прогоны идут на них");
        };
        RunPool(first, range.Last, inputsAt, TPoolSettings{options.Jobs, TDeliveryOrder::Index, 0}, write,
                stop, job, fewer);
        if (stop.load())
            return esInterrupted;
        if (kept && output)
            kept->CopyRows([&output](const std::string& rows) { output->Write(rows); });
        if (output)
            CommitStudyOutput(*output, options, header, commandLine);
        if (kept)
            kept->Remove();
        return anyFailed ? esRunFailed : esSuccess;
    } catch (const TKeptRunsRefused& error) {
        tell(error.what());
        return esUsage;
    } catch (const TOutputError& error) {
        tell(error.what());
        return esOutputFailed;
    } catch (const TWorkersUnavailable&) {
        tell("не удалось запустить потоки; уменьшите --jobs");
        return esRunFailed;
    }
}
