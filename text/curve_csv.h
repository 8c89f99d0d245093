#pragma once

// Curves as CSV, the same for the window and the command line: the header
//   curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres
// then one row per point, every row carrying its curve's name and inputs so
// that the rows of many curves can stand in one file. mode is a ModeName,
// drift "on"/"off", smoothed "yes"/"no"; numbers read back as the same
// doubles (see CsvNumber). UTF-8, "\n" after every line.

#include "orbit/types.h"

#include <string>
#include <vector>

// One curve: the inputs of its run and its points in order.
struct TCurve {
    std::string Name; // "run", "smoothed", "kept1", "run3", ...
    TOrbitInputs Inputs;
    bool Smoothed = false; // the smoothed semi-axis, not the run's raw points
    std::vector<TChartPoint> Points;
};

// The header line.
std::string CurveCsvHeader();

// The rows of `curve`, no header: a curve with no points gives "". Rows of
// several curves can be written one after another under one header.
std::string CurveCsvRows(const TCurve& curve);

// The header, then the rows of every curve in order.
std::string CurveCsv(const std::vector<TCurve>& curves);
