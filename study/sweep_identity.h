#pragma once

// What identifies a study, so that runs kept by one invocation are taken up
// only by the same study: the program's version, the hash of the sources that
// make the output's bytes (so that the runs of a build that computes
// differently under the same version are not taken up), and every option
// that shapes the output, read as numbers, so that "2" and "2.0" are one
// step. The threads, the output's name and --resume itself shape nothing.

#include "study/description.h"

#include <string>

// One line per item, the version first: "version 0.3.0\n", "build 3f...\n",
// "step 2\n", ...
std::string SweepIdentity(const TStudyDescription& options);

// A hash of the listed runs' inputs, "crc32 <hex> runs <count>", taken of
// each run's inputs as the CSV writes them: two designs share it only when
// every run of them has the same inputs, in the same order.
std::string ListedRunsHash(const std::vector<TOrbitInputs>& runs);
