#include "cli/study.h"

#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/record_text.h"
#include "jobs/run_pool.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const kProgram = "kestrova-run: ";

} // namespace

TExitStatus RunStudy(const TCliOptions& options, const std::atomic<bool>& stop)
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
        const TFewerWorkers fewer = [&](unsigned started, unsigned wanted, int error) {
            progress.Print(kProgram + std::string("запущено потоков: ") + std::to_string(started) + " из " +
                           std::to_string(wanted) + " (" + std::strerror(error) + "); прогоны идут на них");
        };
        RunPool(range.First, range.Last, inputsAt, TPoolSettings{options.Jobs, TDeliveryOrder::Index, 0}, write,
                stop, fewer);
        if (stop.load())
            return esInterrupted;
        output.Commit();
        return anyFailed ? esRunFailed : esSuccess;
    } catch (const TOutputError& error) {
        std::fprintf(stderr, "%s%s\n", kProgram, error.what());
        return esOutputFailed;
    } catch (const TWorkersUnavailable&) {
        std::fprintf(stderr, "%sне удалось запустить потоки; уменьшите --jobs\n", kProgram);
        return esRunFailed;
    }
}
