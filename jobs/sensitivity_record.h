#pragma once

// A run's record with the derivatives of its points, from the one pass of
// the scheme with its tangents beside it, and the derivatives of the
// curves a study plots from them.

#include "jobs/run_record.h"
#include "orbit/sensitivity_run.h"
#include "orbit/tangent_step.h"
#include "text/sigma_text.h"

#include <optional>
#include <string>
#include <vector>

// The record of `inputs` as RecordRun makes it, its points bit for bit,
// with the derivative pass in `record.Sensitivities`: one pass of the
// scheme gives both.
TRunRecord RecordRunWithSensitivities(const TOrbitInputs& inputs, const TRunProgress& progress = {});

// The record of `inputs` with the drift amplitude scaled by `driftFactor`
// (a Monte Carlo run's draw); RecordRun's for a factor of exactly 1.
TRunRecord RecordRunWithDriftFactor(const TOrbitInputs& inputs, double driftFactor,
                                    const TRunProgress& progress = {});

// The derivatives of a curve point by point, at the points' days.
struct TCurveTangents {
    std::vector<double> Days;
    std::vector<TTangents> Of;
};

// The derivatives of the record's own points in its mode: of the half-sums
// (negated for a minus the half-sum) at the grid apsides, or of a - r at the
// radius samples. Empty without the derivative pass.
TCurveTangents RunCurveTangents(const TRunRecord& record);

// The derivatives of the record's located half-sums (negated for a minus the
// half-sum) and of the located apsis times (s per unit of each input), at
// the located times, by the chain rule through the locator's parabola. An
// apsis at the start, which the locator leaves on the grid, has its grid
// derivatives; one the locator left on the grid for want of a bend has
// none (NaN). Empty in the radius mode or without the derivative pass.
struct TLocatedCurveTangents {
    TCurveTangents HalfSums;
    TCurveTangents Times;
};
TLocatedCurveTangents LocatedTangents(const TRunRecord& record);

// The three-point smoothing applied to derivatives, as it is linear: the
// derivatives of the smoothed curve. None for fewer than three points.
std::optional<TCurveTangents> SmoothedTangents(const TCurveTangents& tangents);

// The derivative by `input` as a curve: days against metres per unit of the
// input; a point whose derivative is not finite is left out.
std::vector<TChartPoint> DerivativeCurve(const TCurveTangents& tangents, TSensitivityInput input);

// The largest magnitude of the derivative by `input`; none without points.
std::optional<double> LargestDerivative(const TCurveTangents& tangents, TSensitivityInput input);

// The linear 1-sigma band of `points` (one per tangent, the same days).
struct TSigmaBand {
    std::vector<TChartPoint> Low;
    std::vector<TChartPoint> High;
    std::optional<double> WidestHalfWidth; // none without points
    std::size_t Undefined = 0;             // points whose derivative is not finite, left out
};
// The band around `points`, one per tangent at the same days.
TSigmaBand LinearSigmaBand(const std::vector<TChartPoint>& points, const TCurveTangents& tangents,
                           const TInputSigmas& sigmas);

// The number of points of `tangents` whose derivative by some input is not finite.
std::size_t UndefinedPoints(const TCurveTangents& tangents);

// The radius samples' linear band holds while the orbit's phase has moved
// little: r(t - dT) departs from its tangent by about n dT / 2 of the
// linear term (n the mean motion), so the band is trusted while the phase's
// 1-sigma spread n sigma(T), taken from the derivatives of the located
// apsis times up to the sample, stays below this many radians. Set against
// a 1,000-run Monte Carlo at the defaults (bench/sigma_band_check.py), whose
// percentiles leave the linear band's by 2e-3 of its widest from 0.82 days:
// the rule gives up at about half that.
constexpr double kTrustedPhaseSpread = 0.005;

// The day of the first radius sample past which the linear band is not to
// be trusted, by that rule; none while it holds to the end, or in an apsis mode.
std::optional<double> RadiusBandUntrustedFrom(const TRunRecord& record, const TInputSigmas& sigmas);

// What the note says of the linear band of `record` with `sigmas`: empty
// when it holds everywhere, else in Russian where it does not (the radius
// samples past the phase rule, the points of `located` whose derivative is
// undefined), decimals with `decimalSeparator`.
std::string SigmaBandNote(const TRunRecord& record, const TInputSigmas& sigmas, const std::string& decimalSeparator,
                          const TLocatedCurveTangents* located = nullptr);
