#include "jobs/run_record.h"

#include "orbit/errors.h"

#include <chrono>
#include <utility>

TRunEnd RunFromStartToEnd(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                          TPointSeries& points, const TRunProgress& progress, std::vector<TLocatedApsis>* located)
{
    TRunEnd end;
    bool stopped = false;
    const TRunProgress watched = [&](double share) {
        stopped = progress && !progress(share);
        return !stopped;
    };
    try {
        end.SmoothingAllowed = located ? RunFromStartLocating(inputs, constants, start, points, *located, watched)
                                       : RunFromStart(inputs, constants, start, points, watched);
        end.Outcome = stopped ? TRunOutcome::Stopped : TRunOutcome::Finished;
    } catch (const TStepRefused& refusal) {
        end.Outcome = TRunOutcome::Refused;
        end.Message = refusal.what();
    } catch (const TOrbitError& fault) {
        end.Outcome = TRunOutcome::Faulted;
        end.Message = fault.what();
    }
    return end;
}

TRunRecord RecordRun(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    const auto began = std::chrono::steady_clock::now();
    TRunRecord record;
    record.Inputs = inputs;
    TMemorySeries points;
    try {
        const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        const TInitialState start = InitialState(inputs, constants);
        record.StartRadius = start.State.Radius;
        const TRunEnd end = RunFromStartToEnd(inputs, constants, start, points, progress, &record.Located);
        record.Outcome = end.Outcome;
        record.Message = end.Message;
        record.SmoothingAllowed = end.SmoothingAllowed;
    } catch (const TOrbitError& fault) {
        record.Outcome = TRunOutcome::Faulted;
        record.Message = fault.what();
    }
    record.Points = points.Points();
    record.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return record;
}
