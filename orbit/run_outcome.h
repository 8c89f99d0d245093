#pragma once

// How a run ended: the one classification the records, the summaries and
// every message about a run share.

enum class TRunOutcome {
    Finished, // reached the end time
    Faulted,  // an arithmetic fault ended it; Message holds the fault's text
    Refused,  // the step was refused before the first step; Message says why
    Stopped,  // stopped on request, after the points it holds
};
