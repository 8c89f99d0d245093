#pragma once

// The time left of a sweep, weighted by what each run costs: a run takes
// about as long as its number of steps, so about 1/dt, and a sweep over the
// step would otherwise be judged by its quickest runs.

#include "jobs/sweep.h"

#include <cstddef>
#include <optional>
#include <vector>

class TTimeLeft {
public:
    // Every run of `sweep` waiting.
    explicit TTimeLeft(const TSweep& sweep);

    // Run `index` (from 0 in sweep order) has ended; a second call counts once.
    void Ended(std::size_t index);

    // The seconds still needed after `elapsedSeconds`: elapsed × (cost
    // waiting) ÷ (cost ended). Nothing before an ended run has cost.
    std::optional<double> Seconds(double elapsedSeconds) const;

private:
    std::vector<double> cost_; // of each run, 1/dt; 0 for a step refused at once
    std::vector<bool> ended_;
    double endedCost_ = 0.0;
    double waitingCost_ = 0.0;
    std::size_t waiting_ = 0;
};

// The relative cost of a run with the step `step`: 1/step, 0 for a step
// that is refused before it runs (not above 0).
double RunCost(double step);
