#pragma once

#include <cstdint>

// The three plotting modes, one per radio button of the window.
enum TPlotMode {
    pmAxisMinusHalfSum,  // a minus the half-sum of the last two apsis radii
    pmAxisMinusRadius,   // a minus the radius, sampled about every 1000 s
    pmHalfSumOfApsides,  // the half-sum of the last two apsis radii
};

// Everything one calculation run is given.
struct TOrbitInputs {
    double Eccentricity = 0.0;      // e
    double Step = 0.0;              // dt, s
    double StartAngle = 0.0;        // phi0, rad: orients the drift only
    double VelocityIncrement = 0.0; // dV, m/s, added to the start speed
    bool DriftOn = false;
    TPlotMode Mode = pmHalfSumOfApsides;
};

// The integration state after a step; every field is a stored double.
struct TOrbitState {
    double Radius = 0.0;          // r, m
    double PolarAngle = 0.0;      // phi, rad, never reduced modulo 2 pi
    double Speed = 0.0;           // V, m/s
    double PathAngle = 0.0;       // theta, rad, above the local horizontal
    double TransverseSpeed = 0.0; // Vt = V cos theta, m/s
    double RadialSpeed = 0.0;     // Vr = V sin theta, m/s
};

// One point of a chart series: X in days, Y in metres.
struct TChartPoint {
    double X = 0.0;
    double Y = 0.0;
};
