#include "cli/study.h"

#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/record_text.h"
#include "jobs/run_pool.h"
#include "text/data_package.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kProgram = "kestrova-run: ";

// Writes, complete or not at all, the description beside the output file
// and gives its name; nothing, and "", for standard output or a device.
std::string WriteDataPackage(const TCliOptions& options, const std::vector<std::string>& commandLine)
{
    struct stat existing;
    if (options.Output.empty() || (stat(options.Output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)))
        return "";
    TProvenance provenance = ProvenanceNow("kestrova-run");
    provenance.CommandLine = commandLine;
    const std::vector<TCsvColumn> columns =
        options.Summary ? SummaryCsvColumns(options.Smooth) : CurveCsvColumns();
    const std::string path = DataPackagePath(options.Output);
    TOutput sidecar(path);
    sidecar.Write(DataPackageJson(options.Output, columns, provenance));
    sidecar.Commit();
    return path;
}

} // namespace

TExitStatus RunStudy(const TCliOptions& options, const std::vector<std::string>& commandLine,
                     const std::atomic<bool>& stop)
{
    const TRunRange range = SweepPart(*SweepRunCount(options.Sweep), options.Part, options.Parts);
    try {
        TOutput output(options.Output);
        output.Write(OutputHeader(options));
        TProgressLine progress(range.Last - range.First, isatty(STDERR_FILENO) == 1);
        bool anyFailed = false;
        std::size_t done = 0;
        const TRunInputsAt inputsAt = [&options](std::size_t index) { return SweepRunInputs(options.Sweep, index); };
        const TRecordSink write = [&](std::size_t index, TRunRecord&& record) {
            // Runs cut short by a stop are not written.
            if (stop.load())
                return;
            const std::string failure = FailureLine(index, record);
            if (!failure.empty()) {
                anyFailed = true;
                progress.Print(kProgram + failure);
            }
            output.Write(RecordRows(index, record, options));
            progress.Show(++done);
        };
        RunPool(range.First, range.Last, inputsAt, TPoolSettings{options.Jobs, TDeliveryOrder::Index, 0}, write,
                stop);
        if (stop.load())
            return esInterrupted;
        // The description first, the data last: a file under the output's
        // name always has its description beside it.
        const std::string sidecar = WriteDataPackage(options, commandLine);
        try {
            output.Commit();
        } catch (const TOutputError&) {
            if (!sidecar.empty())
                unlink(sidecar.c_str());
            throw;
        }
        return anyFailed ? esRunFailed : esSuccess;
    } catch (const TOutputError& error) {
        std::fprintf(stderr, "%s%s\n", kProgram, error.what());
        return esOutputFailed;
    }
}
