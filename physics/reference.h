#pragma once

// The physical reference of a run: the same start and the same drift,
// integrated as the true planar motion (two-body attraction plus the drift
// as an acceleration vector of fixed inertial direction) with a high-order
// integrator, and sampled as a run samples. It shares no code with the
// scheme, so that it stays an independent check of it.

#include <string>
#include <vector>

// What the reference samples, as the run's plotting modes do.
enum class TReferenceSampling {
    HalfSum,          // at every apsis, the half-sum of the last two apsis radii
    AxisMinusHalfSum, // at every apsis, a minus that half-sum
    AxisMinusRadius,  // a minus the radius at the given instants
};

struct TReferenceInputs {
    double Eccentricity = 0.0;      // e: start at r0 = a (1 - e)
    double VelocityIncrement = 0.0; // dV, m/s, added to the start speed
    double StartAngle = 0.0;        // phi0, rad: turns the drift's direction
    bool DriftOn = false;
    TReferenceSampling Sampling = TReferenceSampling::HalfSum;
    // AxisMinusRadius only: the instants to sample, s, ascending.
    std::vector<double> SampleSeconds;
};

enum class TReferenceOutcome {
    Finished, // integrated to the run's end time
    Refused,  // inputs the run refuses too (e outside (-1, 1), a start speed of 0); Message says why
    Escaped,  // the orbit does not turn back: no apsis from some point on; Message says so
    Collided, // the radius fell towards 0; Message says so
};

struct TReferencePoint {
    double Days = 0.0;       // the instant, s / 86400
    double Metres = 0.0;     // the sampled quantity
    bool Apocentre = false;  // apsis sampling: a maximum of r (else a minimum)
    double Eccentricity = 0.0; // apsis sampling: the osculating e at the apsis
};

struct TReferenceResult {
    TReferenceOutcome Outcome = TReferenceOutcome::Finished;
    std::string Message;                // in words, for any outcome but Finished
    std::vector<TReferencePoint> Points; // the points found, up to the end or the failure
    double MeanOsculatingAxis = 0.0;    // the osculating a averaged over time, m; 0 unless Finished
    double OsculatingAxisSlope = 0.0;   // its least-squares slope against time, m/day; 0 unless Finished
};

// Integrates the reference of `inputs` from t = 0 to the run's end time
// (2363050 s). Never throws for bad inputs or a failing orbit: the outcome says.
TReferenceResult RunReference(const TReferenceInputs& inputs);

// The same integration with each of its steps divided into `stepDivisor`
// equal steps (1 is RunReference itself): a finer run to measure its error.
TReferenceResult RunReferenceRefined(const TReferenceInputs& inputs, int stepDivisor);
