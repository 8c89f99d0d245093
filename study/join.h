#pragma once

// The parts of a study, run apart (on other hosts, by other processes),
// joined into the output one run of the whole study writes.

#include "study/description.h"

#include <string>
#include <vector>

// Writes the output of `study` (its Part and Parts not read) from the rows
// of its parts, in order: the same header, atomic replace and descriptor
// as RunStudy, the descriptor naming `commandLine` and the status of a
// study whose runs `failed` or not. Throws TOutputError, leaving no file.
void WriteJoinedStudy(const TStudyDescription& study, const std::vector<std::string>& partRows, bool failed,
                      const std::vector<std::string>& commandLine);
