#pragma once

// The chart's points as text for the clipboard. No widget code: it is
// tested on its own.

#include "orbit/point_series.h"

#include <string>
#include <vector>

// `value` in the shortest form that reads back to the same double, with
// `decimalSeparator` (UTF-8) for the point and no digit grouping.
std::string ShortestNumberText(double value, const std::string& decimalSeparator);

// An input's value (e, dt, φ0, ΔV) as the screen shows it: rounded to at
// most 6 significant digits, no trailing zeros, fixed or scientific as
// ShortestNumberText would write the rounded value. Files keep every digit.
std::string InputValueText(double value, const std::string& decimalSeparator);

// A header line "дни<TAB>метры", then one line "X<TAB>Y" per point of
// `series`, each number written by ShortestNumberText; every line ends with
// "\n". Pasted into a spreadsheet it gives two columns. UTF-8.
std::string PointsText(const TPointSeries& series, const std::string& decimalSeparator);

// `value` rounded to `digits` significant digits (1 to 17), then written
// as ShortestNumberText writes the rounded value.
std::string RoundedValueText(double value, int digits, const std::string& decimalSeparator);

// For each of `values`, the fewest significant digits from `least` up to
// 17 at which its rounding differs from that of every other value unequal
// to it: 0.005 and 0.0050000001 both take 8, and at 17 any two doubles
// differ. Equal values, and NaNs, keep `least`.
std::vector<int> DistinguishingDigits(const std::vector<double>& values, int least = 6);
