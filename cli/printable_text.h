#pragma once

// Text from the command line or the file system, safe to put in a one-line message.

#include <string>

// `text` with its control characters written as escapes (\n, \t, \r, \xHH,
// \u0080...\u009F), so a message stays one line and cannot drive the terminal.
std::string PrintableText(const std::string& text);
