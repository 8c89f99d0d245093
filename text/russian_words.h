#pragma once

// Words for the user, without Qt: durations, counts of points and a message
// as a sentence. UTF-8.

#include <cstddef>
#include <string>

// A duration: "0,35 с" and "2,1 с" under ten seconds, "14 с" under a
// minute, then "1 мин 05 с" and "1 ч 02 мин"; decimals with
// `decimalSeparator`.
std::string DurationText(double seconds, const std::string& decimalSeparator);

// A distance to two significant digits, in kilometres from 1 km on:
// "0,18 м", "18 м", "1,9 км"; decimals with `decimalSeparator`.
std::string DistanceText(double metres, const std::string& decimalSeparator);

// A rate to two significant digits: "0,67 м/сут", "-0,0012 м/сут".
std::string RateText(double metresPerDay, const std::string& decimalSeparator);

// A point's day to two decimals: "0,25 сут", "7.50 сут"; decimals with
// `decimalSeparator`.
std::string DayText(double days, const std::string& decimalSeparator);

// A ratio to two decimals: "2,02"; decimals with `decimalSeparator`.
std::string RatioText(double ratio, const std::string& decimalSeparator);

// "1 точка", "2 точки", "5 точек": a number of points in the nominative.
std::string PointCountText(std::size_t count);

// "1 точки", "5 точек": the genitive, as after "после".
std::string PointCountAfterText(std::size_t count);

// `message` with a full stop added when its last character sorts after "."
// ("abc" gets one, "(2)" and "..." do not).
std::string SentenceText(const std::string& message);

// The mark of a point whose apsides mean nothing, as the points CSV and the
// chart's tooltips give it: in the step estimate, or in the reference.
std::string StepErrorMarkText();
std::string ReferenceMarkText();
