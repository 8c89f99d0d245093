// kestrova-run: the orbit calculation of the window, without the window,
// for one run or a sweep of many on every core.

#include "cli/options.h"
#include "study/printable_text.h"
#include "study/standard_error.h"
#include "study/stop_signals.h"
#include "study/study.h"
#include "kestrova/version.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    OpenClosedStandardDescriptors();
    TCommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const TUsageError& error) {
        std::fprintf(stderr, "kestrova-run: %s\n", PrintableText(error.what()).c_str());
        return esUsage;
    }
    switch (line.Action) {
    case TCliAction::ShowHelp:
        std::fputs(line.HelpText.c_str(), stdout);
        return esSuccess;
    case TCliAction::ShowVersion:
        std::printf("kestrova-run %s\n", KESTROVA_VERSION);
        return esSuccess;
    case TCliAction::Run:
        break;
    }
    CatchStopSignals();
    int status = esSuccess;
    try {
        status = RunStudy(line.Options, std::vector<std::string>(argv, argv + argc), StopRequested());
    } catch (const std::bad_alloc&) {
        WriteStandardError("kestrova-run: не хватает памяти\n");
        status = esRunFailed;
    } catch (const std::exception& error) {
        // Out of memory, say: the output is already removed on the way here.
        WriteStandardError(std::string("kestrova-run: ") + error.what() + "\n");
        status = esRunFailed;
    }
    // Everything is cleaned up: now end as the signal would have ended us.
    if (const int signal = StopSignal())
        return EndBySignal(signal);
    return status;
}
