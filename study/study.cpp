#include "study/study.h"

#include "study/kept_runs.h"
#include "study/output.h"
#include "study/printable_text.h"
#include "study/progress_line.h"
#include "study/standard_error.h"
#include "study/sweep_identity.h"
#include "jobs/monte_carlo_band.h"
#include "jobs/run_pool.h"
#include "jobs/sensitivity_record.h"
#include "jobs/study_output.h"
#include "text/data_package.h"
#include "text/system_reason.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace {

// A run that ran out of memory: its points are freed on the way here, and
// the other runs go on.
TRunRecord OutOfMemoryRecord(const TOrbitInputs& inputs)
{
    TRunRecord record;
    record.Inputs = inputs;
    record.Outcome = TRunOutcome::Faulted;
    record.Message = SystemReason(ENOMEM);
    return record;
}

const char* const kProgram = "kestrova-run: ";

// The header line of the output the options ask for.
std::string OutputHeader(const TStudyDescription& options, const TStudyOptions& study)
{
    return options.Summary ? StudySummaryHeader(study) : CurveCsvHeader(StudyCurvesCarryMarks(study));
}

// The rows of run `index` (from 0 in the whole sweep), numbered index + 1
// in a sweep: its curves, or its summary row. A front end that watches the
// records gets each with its rows.
std::string RecordRows(std::size_t index, TStudyRecord&& output, const TStudyDescription& options,
                       const TStudyOptions& study, const TStudyHooks& hooks)
{
    const std::size_t number = index + 1;
    std::string rows;
    if (options.Summary) {
        rows = StudySummaryRow(number, output, study);
    } else {
        const bool marks = StudyCurvesCarryMarks(study);
        for (const TCurve& curve : StudyCurves(output, CurveSuffix(options, index)))
            rows += CurveCsvRows(curve, marks);
    }
    if (hooks.Record)
        hooks.Record(index, std::move(output), rows);
    return rows;
}

// The content of `path` if it is a regular file, else "": a FIFO or a
// device there is never read, so nothing waits on it.
std::string RegularFileText(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        char piece[1 << 14];
        for (ssize_t got; (got = read(fd, piece, sizeof piece)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                text.clear();
                break;
            }
            text.append(piece, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return text;
}

// The status the study `identity` ended with, when `options.Output` is
// already its complete output: the descriptor beside it names the study
// and the file's size, and the file has that size.
std::optional<int> FinishedStatus(const TStudyDescription& options, const std::string& identity)
{
    struct stat output;
    if (stat(options.Output.c_str(), &output) != 0 || !S_ISREG(output.st_mode))
        return std::nullopt;
    const std::string json = RegularFileText(DataPackagePath(options.Output));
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

std::string CurveSuffix(const TStudyDescription& options, std::size_t index)
{
    return options.Swept ? std::to_string(index + 1) : "";
}

TStudyOptions StudyOptionsOf(const TStudyDescription& options)
{
    TStudyOptions study{options.Smooth,     options.StepError, options.Reference,
                        options.ErrorCheck, options.Located,   options.Extrapolated};
    study.Sensitivity = options.Sensitivity;
    // A Monte Carlo's sigmas spread its inputs; they draw no linear band.
    if (!options.MonteCarlo)
        study.Sigmas = options.Sigmas;
    study.Drawn = options.MonteCarlo.has_value();
    return study;
}

std::string StudyOutputHeader(const TStudyDescription& options)
{
    return OutputHeader(options, StudyOptionsOf(options));
}

TStudyFiles::TStudyFiles(const TStudyDescription& options, const std::atomic<bool>* stop, const TStudyTell& tell)
    : Output(options.Output, stop)
{
    if (Output.IsFile())
        Sidecar.emplace(DataPackagePath(options.Output), stop);
    else if (!Output.Path().empty())
        tell("'" + PrintableText(Output.Path()) + "' — не обычный файл; описание .datapackage.json рядом не пишется");
}

bool CommitStudyFiles(TStudyFiles& files, const TStudyDescription& options, const std::string& header,
                      const std::vector<std::string>& commandLine, const std::string& identity, int status,
                      const std::atomic<bool>& stop)
{
    if (files.Sidecar) {
        TProvenance provenance = ProvenanceNow("kestrova-run");
        provenance.CommandLine = commandLine;
        provenance.StudyIdentity = identity;
        provenance.StudyStatus = status;
        provenance.Bytes = static_cast<long long>(files.Output.Written());
        files.Sidecar->Write(DataPackageJson(options.Output, CsvColumns(header), provenance));
        files.Sidecar->Prepare();
    }
    files.Output.Prepare();
    // The final commit: a stop that came before it leaves every earlier
    // file as it was; the renames that follow are not stopped, so a
    // stop during them finds the study complete, and the process then
    // ends by the signal all the same. The description goes first, the
    // data last: a file under the output's name always has its
    // description beside it.
    // Both renames are made under one lock, so another study writing the
    // same FILE cannot put its descriptor between them; a refused rename of
    // the data puts the earlier descriptor back.
    if (stop.load())
        return false;
    const TCommitLock lock(files.Output.Target(), stop);
    if (!lock.Held())
        return false;
    if (files.Sidecar)
        files.Sidecar->RenameKeepingOld();
    try {
        files.Output.Rename();
    } catch (const TOutputError&) {
        if (files.Sidecar)
            files.Sidecar->Restore();
        throw;
    }
    if (files.Sidecar)
        files.Sidecar->Settle();
    return true;
}

TExitStatus RunStudy(const TStudyDescription& options, const std::vector<std::string>& commandLine,
                     const std::atomic<bool>& stop, const TStudyHooks& hooks)
{
    const TRunList runs = StudyRunList(options);
    // Parts share the runs made, by position; each run keeps its own index.
    const TRunRange range = SweepPart(RunListSize(runs), options.Part, options.Parts);
    const std::string identity = SweepIdentity(options);
    const TStudyTell tell = [&hooks](const std::string& line) {
        if (hooks.Tell)
            hooks.Tell(line);
        else
            WriteStandardError(kProgram + line + "\n");
    };
    const auto failed = [&hooks](std::exception_ptr failure) {
        if (hooks.Failed)
            hooks.Failed(std::move(failure));
    };
    // Kept runs need a file to be written from at the end.
    if (options.Resume && IsStreamPath(options.Output)) {
        tell("'--resume' — только с --output FILE, а '" + PrintableText(options.Output) + "' — не обычный файл");
        return esUsage;
    }
    try {
        // The same --resume command again, after the study ended: its output stays as it is.
        if (options.Resume && access(KeptRunsPath(options.Output).c_str(), F_OK) != 0) {
            if (const std::optional<int> status = FinishedStatus(options, identity)) {
                tell("'" + PrintableText(options.Output) + "' уже посчитан этой серией; ничего не пересчитано");
                return static_cast<TExitStatus>(*status);
            }
        }
        // Every file the study writes is made, or refused, before the first
        // run; a front end that takes the records itself may want no
        // standard output.
        std::optional<TStudyFiles> files;
        if (!options.Output.empty() || !hooks.NoStandardOutput)
            files.emplace(options, &stop, tell);
        const TStudyOptions study = StudyOptionsOf(options);
        const std::string header = OutputHeader(options, study);
        if (files)
            files->Output.Write(header);
        // With --resume, every run is kept as it ends, beside the output,
        // and the output is written from the kept runs once they are all
        // there; the runs an earlier invocation kept are not made again.
        std::optional<TKeptRuns> kept;
        if (options.Resume) {
            kept.emplace(KeptRunsPath(options.Output), identity, range.First, range.Last, options.Output);
            if (!kept->SetAsideNote().empty())
                tell(kept->SetAsideNote());
        }
        const std::size_t first = kept ? kept->Next() : range.First;
        TProgressLine progress(runs, first, range.Last, options.Jobs, !hooks.Tell && isatty(STDERR_FILENO) == 1,
                               static_cast<bool>(hooks.Progress));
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
        std::optional<TPercentileBand> band;
        if (options.Band)
            band.emplace();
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
            TStudyRecord output = StudyRecord(std::move(record), study);
            // Points carry no note: where the linear band is not to be trusted is told here.
            if (!options.Summary && !output.SigmaNote.empty())
                print(std::string(options.Swept ? "прогон " + std::to_string(index + 1) + ": " : "") +
                      output.SigmaNote);
            if (band)
                band->Add(output.Record.Points, output.Smoothed);
            std::string rows = RecordRows(index, std::move(output), options, study, hooks);
            // The band is written once every run is in.
            if (band)
                rows.clear();
            if (kept)
                kept->Keep(TKeptRun{position, failure, std::move(rows)});
            else if (files)
                files->Output.Write(rows);
            progress.Ended(position, computed, seconds);
            if (hooks.Progress)
                hooks.Progress(progress.Done(), progress.Total(), progress.SecondsLeft());
        };
        const TRunJob job = [&study](const TOrbitInputs& inputs, const TRunProgress& runProgress) {
            try {
                return StudyRun(inputs, study, runProgress);
            } catch (const std::bad_alloc&) {
                return OutOfMemoryRecord(inputs);
            }
        };
        const TFewerWorkers fewer = [&](unsigned started, unsigned wanted, int error) {
            print(std::string("запущено потоков: ") + std::to_string(started) + " из " + std::to_string(wanted) + " (" +
                  SystemReason(error) + "); прогоны идут на них");
        };
        TPoolSettings pool{options.Jobs, TDeliveryOrder::Index, 0};
        pool.PartsPerRun = StudyRunParts(study);
        if (options.MonteCarlo) {
            // Each run's drift factor is drawn with its inputs, from its index alone.
            pool.IndexedJob = [&options](std::size_t index, const TOrbitInputs& inputs, const TRunProgress& runProgress) {
                try {
                    return RecordRunWithDriftFactor(inputs, MonteCarloDraw(options, index).DriftScale, runProgress);
                } catch (const std::bad_alloc&) {
                    return OutOfMemoryRecord(inputs);
                }
            };
        }
        RunPool(first, range.Last, inputsAt, pool, write, stop, job, fewer);
        if (stop.load())
            return esInterrupted;
        if (kept && files)
            kept->CopyRows([&files](const std::string& rows) { files->Output.Write(rows); });
        if (band) {
            const std::string other = OtherCountLine(*band);
            if (!other.empty())
                print(other);
            if (files) {
                for (const TCurve& curve : band->Curves(options.Sweep.Base))
                    files->Output.Write(CurveCsvRows(curve));
            }
        }
        const TExitStatus status = anyFailed ? esRunFailed : esSuccess;
        if (files && !CommitStudyFiles(*files, options, header, commandLine, identity, status, stop))
            return esInterrupted;
        if (kept)
            kept->Remove();
        return status;
    } catch (const TOutputStopped&) {
        return esInterrupted;
    } catch (const TKeptRunsRefused& error) {
        failed(std::current_exception());
        tell(error.what());
        return esUsage;
    } catch (const TOutputError& error) {
        failed(std::current_exception());
        tell(error.what());
        return esOutputFailed;
    } catch (const TWorkersUnavailable&) {
        failed(std::current_exception());
        tell("не удалось запустить потоки; уменьшите --jobs");
        return esRunFailed;
    }
}
