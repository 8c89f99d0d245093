#pragma once

// Text from the command line or the file system, safe to put in a one-line message.

#include <string>

// `text` with its control characters written as escapes (\n, \t, \r, \xHH,
// \u0080...\u009F), so a message stays one line and cannot drive the terminal.
std::string PrintableText(const std::string& text);

// `text` as a message shows a value: at most its first 80 characters
// (UTF-8), then "…" where it was longer, so a huge value gives a short line.
std::string ShownValue(const std::string& text);
