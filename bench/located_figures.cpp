// The figures of the estimate on located apsides, printed for the README:
// over a grid of orbits (e 0 to 0.9, dt 0.5 to 40, phi0 0 to 3.14, dv 0 to
// 1500; those whose start eccentricity is at least 1e-3), how often the
// largest estimated step error is within 10 % and 20 % of the true largest
// one, the truth being the scheme's limit as dt -> 0 taken by Richardson
// from two small steps; the same for the grid estimate 2 (y(dt) - y(dt/2)),
// for both formulas of the located apsis; and the extrapolated curve at the
// defaults against that limit. A plain program, run by hand:
//   located_figures [threads] [steps, e.g. 0.5,4,40] [skip the defaults' extrapolation: 1]

#include "jobs/apsis_pairing.h"
#include "jobs/smoothed_curve.h"
#include "jobs/step_error.h"
#include "orbit/errors.h"
#include "orbit/integrate_loop.h"
#include "orbit/located_apsis.h"
#include "orbit/run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

// One run's grid points and located half-sums, raw and smoothed.
struct TCurves {
    // Grid and Located run in parallel: TrueLargest pairs on a located list and applies the pairs
    // to the grid list, so entry n of both must be the same apsis. The same holds for the two
    // smoothed lists.
    std::vector<TChartPoint> Grid, Located, SmoothedGrid, SmoothedLocated;
};

// Integrates once for the grid points, and a second time when `location` is not kApsisLocation.
// The grid points come from the first run in either case, so they do not depend on the formula.
TCurves CurvesOf(const TOrbitInputs& inputs, TApsisLocation location)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    TMemorySeries grid;
    std::vector<TLocatedApsis> located;
    RunFromStartLocating(inputs, constants, start, grid, located);
    // The second run writes to the same vector, so the first run's apsides are cleared before the
    // locator is made.
    if (location != kApsisLocation) {
        located.clear();
        TApsisLocator locator(inputs.Step, start.State, located, location);
        IntegrateLoop(inputs, constants, start.State, locator, {});
    }
    TCurves curves;
    curves.Grid = grid.Points();
    curves.Located = LocatedHalfSums(located, start.State.Radius, inputs.Mode, constants);
    // Where no smoothed curve can be made the list stays empty. Largest then gives 0, and
    // FiguresOf leaves the orbit out of the count.
    curves.SmoothedGrid = SmoothedPoints(curves.Grid).value_or(std::vector<TChartPoint>());
    curves.SmoothedLocated = SmoothedPoints(curves.Located).value_or(std::vector<TChartPoint>());
    return curves;
}

// `offset` is 0 for raw curves and 1 for smoothed ones. One value serves both lists, so `own` and
// `other` must be of the same sort, both raw or both smoothed.
TPairing Paired(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other, std::size_t offset,
                double quarter)
{
    return PairApsides(own, RunApsisKinds(own.size(), offset), other, RunApsisKinds(other.size(), offset), quarter);
}

// The limit as dt -> 0 of located half-sums known at h and h/2.
std::vector<TChartPoint> Limit(const std::vector<TChartPoint>& fine, const std::vector<TChartPoint>& finer,
                               std::size_t offset, double quarter)
{
    return Extrapolated(fine, finer, Paired(fine, finer, offset, quarter));
}

// An empty list gives 0, which FiguresOf reads as "no true error" and not as a perfect match.
double Largest(const std::vector<TChartPoint>& points)
{
    double largest = 0.0;
    for (const TChartPoint& point : points)
        largest = std::max(largest, std::fabs(point.Y));
    return largest;
}

// max |grid - limit|, each grid point paired with the limit at its located time.
double TrueLargest(const std::vector<TChartPoint>& grid, const std::vector<TChartPoint>& located,
                   const std::vector<TChartPoint>& limit, std::size_t offset, double quarter)
{
    const TPairing pairs = Paired(located, limit, offset, quarter);
    return Largest(Differences(grid, limit, pairs));
}

// Figures of one orbit, in a slot of its own in main's vector. Counted stays false for a nearly
// circular start, for a missing true error and for a failed run; only a failed run also sets
// Failed, which main does and not FiguresOf.
struct TOrbitFigures {
    TOrbitInputs Inputs;
    bool Counted = false;
    bool Failed = false;
    double TrueRaw = 0, TrueSmoothed = 0;
    double GridRaw = 0, GridSmoothed = 0;             // 2 (y(dt) - y(dt/2)) on grid apsides
    double LocatedRaw[2] = {0, 0}, LocatedSmoothed[2] = {0, 0}; // per formula
};

// Uses e = |r v^2 / GravParam - 1|, which holds where the velocity is at right angles to the
// radius. A ratio of 1.005 and one of 0.995 both give 0.005. With v as long double the whole
// quotient is worked out in that type before 1 is taken away, which matters because the leading
// digits cancel near a circular orbit.
double StartEccentricity(const TOrbitInputs& inputs)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TOrbitState start = InitialState(inputs, constants).State;
    const long double v = start.Speed;
    return static_cast<double>(std::fabs(start.Radius * v * v / constants.GravParam - 1.0L));
}

// Builds six sets of curves: two at small steps for the limit, then the orbit's own step and its
// half for each formula. At dt = 4 these are 0.5 and 0.25, then 4 and 2 twice. A TOrbitError from
// any of them passes to the caller.
TOrbitFigures FiguresOf(const TOrbitInputs& inputs)
{
    TOrbitFigures figures;
    figures.Inputs = inputs;
    // Judged by the start state, not by the Eccentricity input alone, and before the costly
    // integrations.
    figures.Counted = StartEccentricity(inputs) >= 1e-3;
    if (!figures.Counted)
        return figures;
    const double quarter = QuarterPeriodDays(inputs);
    TOrbitInputs half = inputs;
    half.Step = inputs.Step / 2;
    TOrbitInputs fine = inputs;
    // The cap keeps the limit's steps small for coarse orbits: dt = 40 would give 10 but takes
    // 0.5, with 0.25 as the finer step. For dt = 0.5 the quarter is smaller than the cap, so the
    // steps are 0.125 and 0.0625.
    fine.Step = std::min(0.5, inputs.Step / 4);
    TOrbitInputs finer = fine;
    finer.Step = fine.Step / 2;
    const TCurves atFine = CurvesOf(fine, kApsisLocation);
    const TCurves atFiner = CurvesOf(finer, kApsisLocation);
    // One limit serves both formulas, so their estimates are measured against the same truth.
    const std::vector<TChartPoint> limit = Limit(atFine.Located, atFiner.Located, 0, quarter);
    const std::vector<TChartPoint> smoothedLimit = Limit(atFine.SmoothedLocated, atFiner.SmoothedLocated, 1, quarter);
    for (int formula = 0; formula < 2; ++formula) {
        const TApsisLocation location = formula == 0 ? TApsisLocation::ThreeRadii : TApsisLocation::RadiusAndRadialSpeed;
        const TCurves own = CurvesOf(inputs, location);
        const TCurves other = CurvesOf(half, location);
        // The truth and the grid estimate are needed once, since the grid points are the same for
        // both formulas. The truth's pairing uses the apsis times of the three-radii formula.
        if (formula == 0) {
            figures.TrueRaw = TrueLargest(own.Grid, own.Located, limit, 0, quarter);
            figures.TrueSmoothed = TrueLargest(own.SmoothedGrid, own.SmoothedLocated, smoothedLimit, 1, quarter);
            figures.GridRaw = Largest(DoubledDifferences(own.Grid, other.Grid, Paired(own.Grid, other.Grid, 0, quarter)));
            figures.GridSmoothed = Largest(DoubledDifferences(
                own.SmoothedGrid, other.SmoothedGrid, Paired(own.SmoothedGrid, other.SmoothedGrid, 1, quarter)));
        }
        // The pairing is made between the located lists of the two steps, while the grid list is
        // the curve whose error is estimated.
        figures.LocatedRaw[formula] = Largest(LocatedStepErrors(
            own.Grid, own.Located, other.Located, Paired(own.Located, other.Located, 0, quarter)));
        figures.LocatedSmoothed[formula] =
            Largest(LocatedStepErrors(own.SmoothedGrid, own.SmoothedLocated, other.SmoothedLocated,
                                      Paired(own.SmoothedLocated, other.SmoothedLocated, 1, quarter)));
    }
    // Without a true error (too few apsides for a curve) there is nothing to compare.
    figures.Counted = figures.TrueRaw > 0.0 && figures.TrueSmoothed > 0.0;
    return figures;
}

// The share is relative to the truth: with truth 50 and share 0.10, 47 passes and 56 does not. The
// truth must be positive, which Counted ensures.
bool Within(double estimate, double truth, double share)
{
    return std::fabs(estimate - truth) <= share * truth;
}

// Both percentages are shares of the counted orbits, not of the whole grid. An estimate within 10
// % is also counted within 20 %.
void PrintShares(const char* what, const std::vector<TOrbitFigures>& all, double (*estimate)(const TOrbitFigures&),
                 double (*truth)(const TOrbitFigures&))
{
    int counted = 0, within10 = 0, within20 = 0;
    for (const TOrbitFigures& figures : all) {
        if (!figures.Counted)
            continue;
        ++counted;
        within10 += Within(estimate(figures), truth(figures), 0.10) ? 1 : 0;
        within20 += Within(estimate(figures), truth(figures), 0.20) ? 1 : 0;
    }
    std::printf("%-40s within 10 %%: %5.1f %%, within 20 %%: %5.1f %% of %d orbits\n", what, 100.0 * within10 / counted,
                100.0 * within20 / counted, counted);
}

// The extrapolated curve at `inputs` against the limit from `step` / 4 and / 8.
void PrintExtrapolated(const TOrbitInputs& inputs)
{
    const double quarter = QuarterPeriodDays(inputs);
    TOrbitInputs half = inputs;
    half.Step = inputs.Step / 2;
    TOrbitInputs fine = inputs;
    // For dt = 2 the limit comes from steps 0.25 and 0.125, while the extrapolated curve comes
    // from 2 and 1.
    fine.Step = inputs.Step / 8;
    TOrbitInputs finer = fine;
    finer.Step = fine.Step / 2;
    const TCurves own = CurvesOf(inputs, kApsisLocation);
    const TCurves other = CurvesOf(half, kApsisLocation);
    const TCurves atFine = CurvesOf(fine, kApsisLocation);
    const TCurves atFiner = CurvesOf(finer, kApsisLocation);
    // Sets `value` and `days` to the extrapolated curve's largest departures from the limit in Y
    // and in time, and returns the largest departure of `at` itself, without extrapolation.
    const auto miss = [&](const std::vector<TChartPoint>& at, const std::vector<TChartPoint>& halfAt,
                          const std::vector<TChartPoint>& fineAt, const std::vector<TChartPoint>& finerAt,
                          std::size_t offset, double& value, double& days) {
        const std::vector<TChartPoint> extrapolated = Extrapolated(at, halfAt, Paired(at, halfAt, offset, quarter));
        const std::vector<TChartPoint> limit = Limit(fineAt, finerAt, offset, quarter);
        const TPairing pairs = Paired(extrapolated, limit, offset, quarter);
        value = 0.0;
        days = 0.0;
        for (const TPointPair& pair : pairs.Pairs) {
            value = std::max(value, std::fabs(extrapolated[pair.Own].Y - limit[pair.Other].Y));
            days = std::max(days, std::fabs(extrapolated[pair.Own].X - limit[pair.Other].X));
        }
        // The pairs above index the extrapolated points, so `at` needs a pairing of its own.
        const TPairing gridPairs = Paired(at, limit, offset, quarter);
        return Largest(Differences(at, limit, gridPairs));
    };
    double raw = 0, rawDays = 0, smoothed = 0, smoothedDays = 0;
    const double curveRaw = miss(own.Grid, other.Grid, atFine.Located, atFiner.Located, 0, raw, rawDays);
    // Overwrites raw and rawDays from the call above. The printed "raw within" figures therefore
    // belong to the located points, while curveRaw keeps the grid curve's miss; the smoothed pair
    // of calls works the same way.
    miss(own.Located, other.Located, atFine.Located, atFiner.Located, 0, raw, rawDays);
    const double curveSmoothed = miss(own.SmoothedGrid, other.SmoothedGrid, atFine.SmoothedLocated,
                                      atFiner.SmoothedLocated, 1, smoothed, smoothedDays);
    miss(own.SmoothedLocated, other.SmoothedLocated, atFine.SmoothedLocated, atFiner.SmoothedLocated, 1, smoothed,
         smoothedDays);
    std::printf("extrapolated at e %g dt %g phi0 %g: raw within %.3g m (times %.3g s; the grid curve %.3g m off), "
                "smoothed within %.3g m (times %.3g s; the smoothed curve %.3g m off)\n",
                inputs.Eccentricity, inputs.Step, inputs.StartAngle, raw, rawDays * 86400.0, curveRaw, smoothed,
                smoothedDays * 86400.0, curveSmoothed);
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 5u;
    std::vector<double> steps;
    // For "0.5,4,40" strtod stops at each comma and the text moves one past it; after 40 it stands
    // on the final zero and the loop ends.
    for (const char* text = argc > 2 ? argv[2] : "0.5,4,40"; *text != '\0';) {
        char* end = nullptr;
        steps.push_back(std::strtod(text, &end));
        text = *end == ',' ? end + 1 : end;
    }
    if (!(argc > 3 && std::atoi(argv[3]) == 1))
        PrintExtrapolated(TOrbitInputs{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides});
    // Brings the extrapolation line out before the long grid work, even when stdout is buffered
    // into a file.
    std::fflush(stdout);
    std::vector<TOrbitInputs> grid;
    for (const double e : {0.0, 1e-4, 0.005, 0.1, 0.3, 0.5, 0.9})
        for (const double dt : steps)
            for (const double phi0 : {0.0, 1.57, 3.14})
                for (const double dv : {0.0, 500.0, 1500.0})
                    grid.push_back(TOrbitInputs{e, dt, phi0, dv, true, pmHalfSumOfApsides});
    // Sized before the threads start and not resized after: each worker writes only the slots it
    // drew, so no lock is needed and the output keeps the grid's order. The default steps give 7 x
    // 3 x 3 x 3 = 189 orbits.
    std::vector<TOrbitFigures> all(grid.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, threads); ++t)
        workers.emplace_back([&] {
            // Drawing one index at a time evens out the load, as small steps take far longer. Each
            // worker ends on one index past the grid: 189 orbits and 5 workers leave the counter
            // at 194.
            for (std::size_t k = next++; k < grid.size(); k = next++) {
                // An orbit the scheme cannot carry to the end (a fault, an escape) is left out.
                try {
                    all[k] = FiguresOf(grid[k]);
                } catch (const TOrbitError&) {
                    // The exception came before the assignment, so the slot still holds its
                    // defaults; the inputs are set here for the list of failures.
                    all[k].Inputs = grid[k];
                    all[k].Failed = true;
                }
            }
        });
    // The results may be read only after every worker has been joined.
    for (std::thread& worker : workers)
        worker.join();
    // Each pair is raw / smoothed. "located" is the three-radii formula and "cubic" the one from
    // radius and radial speed.
    for (const TOrbitFigures& f : all) {
        if (f.Counted)
            std::printf("e %-6g dt %-4g phi0 %-4g dv %-5g true %.4g / %.4g grid %.4g / %.4g located %.4g / %.4g "
                        "cubic %.4g / %.4g\n",
                        f.Inputs.Eccentricity, f.Inputs.Step, f.Inputs.StartAngle, f.Inputs.VelocityIncrement,
                        f.TrueRaw, f.TrueSmoothed, f.GridRaw, f.GridSmoothed, f.LocatedRaw[0], f.LocatedSmoothed[0],
                        f.LocatedRaw[1], f.LocatedSmoothed[1]);
    }
    // An orbit that is neither counted nor failed appears in neither list.
    for (const TOrbitFigures& f : all) {
        if (f.Failed)
            std::printf("e %-6g dt %-4g phi0 %-4g dv %-5g: the scheme faults, left out\n", f.Inputs.Eccentricity,
                        f.Inputs.Step, f.Inputs.StartAngle, f.Inputs.VelocityIncrement);
    }
    // These lambdas must stay without captures, since PrintShares takes plain function pointers.
    const auto trueRaw = [](const TOrbitFigures& f) { return f.TrueRaw; };
    const auto trueSmoothed = [](const TOrbitFigures& f) { return f.TrueSmoothed; };
    PrintShares("raw, grid estimate", all, [](const TOrbitFigures& f) { return f.GridRaw; }, trueRaw);
    PrintShares("smoothed, grid estimate", all, [](const TOrbitFigures& f) { return f.GridSmoothed; }, trueSmoothed);
    PrintShares("raw, located (three radii)", all, [](const TOrbitFigures& f) { return f.LocatedRaw[0]; }, trueRaw);
    PrintShares("smoothed, located (three radii)", all, [](const TOrbitFigures& f) { return f.LocatedSmoothed[0]; },
                trueSmoothed);
    PrintShares("raw, located (r and radial speed)", all, [](const TOrbitFigures& f) { return f.LocatedRaw[1]; },
                trueRaw);
    PrintShares("smoothed, located (r and radial speed)", all,
                [](const TOrbitFigures& f) { return f.LocatedSmoothed[1]; }, trueSmoothed);
    return 0;
}
