#pragma once

// The words for how a run of a study stands, in Russian: the status line,
// the series table and the command line all say it so. UTF-8.

#include "orbit/run_outcome.h"

#include <string>

// How a run ended, in a word or two: "готово", "сбой: <message>",
// "отказ: <message>", "прерван".
std::string OutcomeText(TRunOutcome outcome, const std::string& message = "");

// The words for a run of a series that has not ended: "ожидает" before its
// end, "не начат" when the series ended without it.
std::string WaitingText();
std::string NotBegunText();
