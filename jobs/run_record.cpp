/*
 * Turns one run of the integrator into a value that says how it ended: a refused step or an orbit
 * fault becomes data, while other exceptions pass through. RecordRun forms the constants and start
 * values inside one guard, then calls RunFromStartToEnd, which guards the stepping itself. The
 * points go to a series that outlives both guards, so those appended before a failure stay in the
 * record.
 */
#include "jobs/run_record.h"

#include "orbit/errors.h"

#include <chrono>
#include <utility>

TRunEnd CaughtOutcome(const std::function<TRunEnd()>& run)
{
    TRunEnd end;
    try {
        // When `run` throws, this assignment never happens, so SmoothingAllowed stays false.
        end = run();
    } catch (const TStepRefused& refusal) {
        end.Outcome = TRunOutcome::Refused;
        end.Message = refusal.what();
    } catch (const TOrbitError& fault) {
        end.Outcome = TRunOutcome::Faulted;
        end.Message = fault.what();
    }
    return end;
}

TRunEnd RunFromStartToEnd(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                          TPointSeries& points, const TRunProgress& progress, std::vector<TLocatedApsis>* located)
{
    return CaughtOutcome([&] {
        bool stopped = false;
        const TRunProgress watched = [&](double share) {
            // Without a callback the flag stays false and the run goes on.
            stopped = progress && !progress(share);
            return !stopped;
        };
        TRunEnd end;
        end.SmoothingAllowed = located ? RunFromStartLocating(inputs, constants, start, points, *located, watched)
                                       : RunFromStart(inputs, constants, start, points, watched);
        end.Outcome = stopped ? TRunOutcome::Stopped : TRunOutcome::Finished;
        return end;
    });
}

TRunRecord RecordRun(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    const auto began = std::chrono::steady_clock::now();
    TRunRecord record;
    record.Inputs = inputs;
    TMemorySeries points;
    const TRunEnd end = CaughtOutcome([&] {
        const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        const TInitialState start = InitialState(inputs, constants);
        // Stored before the stepping, so a run that fails later still has it.
        record.StartRadius = start.State.Radius;
        return RunFromStartToEnd(inputs, constants, start, points, progress, &record.Located);
    });
    record.Outcome = end.Outcome;
    record.Message = end.Message;
    record.SmoothingAllowed = end.SmoothingAllowed;
    record.Points = points.Points();
    record.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return record;
}
