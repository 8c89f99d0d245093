#include "cli/study.h"

#include "cli/kept_runs.h"
#include "cli/output.h"
#include "cli/printable_text.h"
#include "cli/progress_line.h"
#include "cli/sweep_identity.h"
#include "jobs/run_pool.h"
#include "jobs/study_output.h"
#include "text/data_package.h"
#include "text/system_reason.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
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
std::string RecordRows(std::size_t index, TRunRecord&& record, const TCliOptions& options,
                       const TStudyOptions& study)
{
    const TStudyRecord output = StudyRecord(std::move(record), study);
    const std::size_t number = index + 1;
    if (options.Summary)
        return StudySummaryRow(number, output, study);
    std::string rows;
    for (const TCurve& curve : StudyCurves(output, options.Swept ? std::to_string(number) : ""))
        rows += CurveCsvRows(curve);
    return rows;
}

// The status the study `identity` ended with, when `options.Output` is
// already its complete output: the descriptor beside it names the study
// and the file's size, and the file has that size.
std::optional<int> FinishedStatus(const TCliOptions& options, const std::string& identity)
{
    struct stat output;
    if (stat(options.Output.c_str(), &output) != 0 || !S_ISREG(output.st_mode))
        return std::nullopt;
    std::ifstream in(DataPackagePath(options.Output), std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string study = "\"study\": {\"identity\": " + JsonText(identity) + ", \"status\": ";
    const std::size_t at = json.find(study);
    const std::string bytes = "\"bytes\": " + std::to_string(output.st_size) + ",";
    if (at == std::string::npos || json.find(bytes) == std::string::npos)
        return std::nullopt;
    const std::size_t number = at + study.size();
    if (json.compare(number, 2, "0}") == 0)
        return esSuccess;
    if (json.compare(number, 2, "1}") == 0)
        return esRunFailed;
    return std::nullopt;
}

} // namespace

TExitStatus RunStudy(const TCliOptions& options, const std::vector<std::string>& commandLine,
                     const std::atomic<bool>& stop)
{
    const TRunRange range = SweepPart(*SweepRunCount(options.Sweep), options.Part, options.Parts);
    const std::string identity = SweepIdentity(options);
    // Kept runs need a file to be written from at the end.
    if (options.Resume && IsStreamPath(options.Output)) {
        std::fprintf(stderr, "%s'--resume' — только с --output FILE, а '%s' — не обычный файл\n", kProgram,
                     PrintableText(options.Output).c_str());
        return esUsage;
    }
    try {
        // The same --resume command again, after the study ended: its output stays as it is.
        if (options.Resume && access(KeptRunsPath(options.Output).c_str(), F_OK) != 0) {
            if (const std::optional<int> status = FinishedStatus(options, identity)) {
                std::fprintf(stderr, "%s'%s' уже посчитан этой серией; ничего не пересчитано\n", kProgram,
                             PrintableText(options.Output).c_str());
                return static_cast<TExitStatus>(*status);
            }
        }
        // Every file the study writes is made, or refused, before the first run.
        TOutput output(options.Output, &stop);
        std::optional<TOutput> sidecar;
        if (output.IsFile())
            sidecar.emplace(DataPackagePath(options.Output), &stop);
        else if (!output.Path().empty())
            std::fprintf(stderr, "%s'%s' — не обычный файл; описание .datapackage.json рядом не пишется\n",
                         kProgram, PrintableText(output.Path()).c_str());
        const TStudyOptions study{options.Smooth, options.StepError, options.Reference, options.ErrorCheck};
        const std::string header = OutputHeader(options, study);
        output.Write(header);
        // With --resume, every run is kept as it ends, beside the output,
        // and the output is written from the kept runs once they are all
        // there; the runs an earlier invocation kept are not made again.
        std::optional<TKeptRuns> kept;
        if (options.Resume) {
            kept.emplace(KeptRunsPath(options.Output), identity, range.First, range.Last, options.Output);
            if (!kept->SetAsideNote().empty())
                std::fprintf(stderr, "%s%s\n", kProgram, kept->SetAsideNote().c_str());
        }
        const std::size_t first = kept ? kept->Next() : range.First;
        TProgressLine progress(options.Sweep, first, range.Last, options.Jobs, isatty(STDERR_FILENO) == 1);
        bool anyFailed = false;
        if (kept) {
            for (const std::string& failure : kept->KeptFailures()) {
                anyFailed = true;
                progress.Print(kProgram + failure);
            }
        }
        std::set<double> toldSteps;
        const TRunInputsAt inputsAt = [&options](std::size_t index) { return SweepRunInputs(options.Sweep, index); };
        const TRecordSink write = [&](std::size_t index, TRunRecord&& record) {
            // After a stop nothing more is written or kept: the runs it cut
            // short are not whole, and a run kept after one of them would
            // leave a gap in the sweep order.
            if (stop.load())
                return;
            const bool computed = RunComputed(record.Outcome);
            const double seconds = record.Seconds;
            const std::string failure = FailureLine(index, record);
            if (!failure.empty()) {
                anyFailed = true;
                progress.Print(kProgram + failure);
            }
            // Why a run found no point, once for each step that cannot.
            const std::string noSample = NoSampleInstantText(record.Inputs, ",");
            if (!noSample.empty() && toldSteps.insert(record.Inputs.Step).second)
                progress.Print(kProgram + noSample);
            std::string rows = RecordRows(index, std::move(record), options, study);
            if (kept)
                kept->Keep(TKeptRun{index, failure, std::move(rows)});
            else
                output.Write(rows);
            progress.Ended(index, computed, seconds);
        };
        const TRunJob job = [&study](const TOrbitInputs& inputs, const TRunProgress& runProgress) {
            try {
                return StudyRun(inputs, study, runProgress);
            } catch (const std::bad_alloc&) {
                // The run's points are freed on the way here; the others go on.
                TRunRecord record;
                record.Inputs = inputs;
                record.Outcome = TRunOutcome::Faulted;
                record.Message = SystemReason(ENOMEM);
                return record;
            }
        };
        const TFewerWorkers fewer = [&](unsigned started, unsigned wanted, int error) {
            progress.Print(kProgram + std::string("запущено потоков: ") + std::to_string(started) + " из " +
                           std::to_string(wanted) + " (" + SystemReason(error) + "); прогоны идут на них");
        };
        TPoolSettings pool{options.Jobs, TDeliveryOrder::Index, 0};
        pool.PartsPerRun = StudyRunParts(study);
        RunPool(first, range.Last, inputsAt, pool, write, stop, job, fewer);
        if (stop.load())
            return esInterrupted;
        if (kept)
            kept->CopyRows([&output](const std::string& rows) { output.Write(rows); });
        const TExitStatus status = anyFailed ? esRunFailed : esSuccess;
        if (sidecar) {
            TProvenance provenance = ProvenanceNow("kestrova-run");
            provenance.CommandLine = commandLine;
            provenance.StudyIdentity = identity;
            provenance.StudyStatus = status;
            provenance.Bytes = static_cast<long long>(output.Written());
            sidecar->Write(DataPackageJson(options.Output, CsvColumns(header), provenance));
            sidecar->Prepare();
        }
        output.Prepare();
        // The final commit: a stop that came before it leaves every earlier
        // file as it was; the renames that follow are not stopped, so a
        // stop during them finds the study complete, and the process then
        // ends by the signal all the same. The description goes first, the
        // data last: a file under the output's name always has its
        // description beside it.
        if (stop.load())
            return esInterrupted;
        if (sidecar)
            sidecar->Rename();
        try {
            output.Rename();
        } catch (const TOutputError&) {
            if (sidecar)
                unlink(DataPackagePath(options.Output).c_str());
            throw;
        }
        if (kept)
            kept->Remove();
        return status;
    } catch (const TOutputStopped&) {
        return esInterrupted;
    } catch (const TKeptRunsRefused& error) {
        std::fprintf(stderr, "%s%s\n", kProgram, error.what());
        return esUsage;
    } catch (const TOutputError& error) {
        std::fprintf(stderr, "%s%s\n", kProgram, error.what());
        return esOutputFailed;
    } catch (const TWorkersUnavailable&) {
        std::fprintf(stderr, "%sне удалось запустить потоки; уменьшите --jobs\n", kProgram);
        return esRunFailed;
    }
}
