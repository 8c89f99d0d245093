#pragma once

// Curves as CSV, the same for the window and the command line: the header
//   curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres
// then one row per point, every row carrying its curve's name and inputs so
// that the rows of many curves can stand in one file. mode is a ModeName,
// drift "on"/"off", smoothed "yes"/"no"; numbers read back as the same
// doubles (see CsvNumber). UTF-8, "\n" after every line. A file that
// carries curves of the accuracy adds a last column mark: empty, or why the
// point means nothing (a short Russian reason).

#include "orbit/types.h"

#include <string>
#include <vector>

// One curve: the inputs of its run and its points in order.
struct TCurve {
    std::string Name; // "run", "smoothed", "kept1", "run3", ...
    TOrbitInputs Inputs;
    bool Smoothed = false; // the smoothed semi-axis, not the run's raw points
    std::vector<TChartPoint> Points;
    std::vector<std::string> Marks = {}; // empty, or the mark of each point ("" for none)
};

// Whether a file of curves has the mark column: when any curve carries marks.
bool CurvesCarryMarks(const std::vector<TCurve>& curves);

// The header line, with the mark column when `marks`.
std::string CurveCsvHeader(bool marks = false);

// The rows of `curve`, no header: a curve with no points gives "". Rows of
// several curves can be written one after another under one header. With
// `marks`, each row ends with its point's mark.
std::string CurveCsvRows(const TCurve& curve, bool marks = false);

// The header, then the rows of every curve in order; the mark column when
// CurvesCarryMarks.
std::string CurveCsv(const std::vector<TCurve>& curves);
