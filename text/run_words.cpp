/*
 * Puts a run's state into fixed Russian words; only a fault or a refusal carries the message.
 */
#include "text/run_words.h"

std::string OutcomeText(TRunOutcome outcome, const std::string& message)
{
    switch (outcome) {
    case TRunOutcome::Finished:
        return "готово";
    case TRunOutcome::Faulted:
        return "сбой: " + message;
    case TRunOutcome::Refused:
        return "отказ: " + message;
    // Leaves the switch for the last return.
    case TRunOutcome::Stopped:
        break;
    }
    return "прерван";
}

std::string WaitingText() { return "ожидает"; }

std::string NotBegunText() { return "не начат"; }
