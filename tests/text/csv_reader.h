#pragma once

// Reading back what the CSV writers wrote, for the tests only.

#include <string>
#include <vector>

using TCsvRecord = std::vector<std::string>;

// The records of `csv`: fields split at commas, a quoted field taken with
// its doubled quotes undone, every record ended by "\n". Throws
// std::runtime_error on anything else (a stray quote, a missing last "\n").
std::vector<TCsvRecord> ReadCsv(const std::string& csv);

// Whether `text` is one whole number as std::from_chars reads it (the C
// locale's form); stores it in `value`.
bool ReadNumber(const std::string& text, double& value);

// Whether `a` and `b` are the same double, bit for bit (tells -0 from 0).
bool SameBits(double a, double b);
