#pragma once

// The program's own use of descriptors 0 to 2: made safe at start, and
// standard error written so that a stop ends a wait on its reader.

#include <string>

// Opens /dev/null on each of standard input, output and error that is
// closed, so that no file the program opens takes their numbers (and
// failure lines never land in the output). Call first in main.
void OpenClosedStandardDescriptors();

// Writes `text` to standard error whole, unless it has to wait for a
// reader that does not read (a pipe to `less`, say) once a stop signal has
// arrived: the rest is then dropped.
void WriteStandardError(const std::string& text);
