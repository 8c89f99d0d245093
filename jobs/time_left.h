#pragma once

// The time left of a sweep on a number of workers, weighted by what each
// run costs: a run takes about as long as its number of steps, so about
// 1/dt, and a sweep over the step would otherwise be judged by its quickest
// runs. The pace is the seconds per unit of cost of the runs that computed,
// each timed on its own worker: a refused or failed run ends in no time and
// says nothing about how long the others take.

#include "jobs/run_list.h"
#include "jobs/sweep.h"
#include "orbit/run_outcome.h"

#include <cstddef>
#include <optional>
#include <vector>

class TTimeLeft {
public:
    // Every run of `sweep` waiting, `workers` at a time.
    TTimeLeft(const TSweep& sweep, unsigned workers);
    // The runs `first` to `last` (not included) of `sweep` waiting.
    TTimeLeft(const TSweep& sweep, std::size_t first, std::size_t last, unsigned workers);
    // The runs at the positions `first` to `last` (not included) of `list`
    // waiting; Ended then takes a position in the list.
    TTimeLeft(const TRunList& list, std::size_t first, std::size_t last, unsigned workers);

    // Run `index` (from 0 in sweep order) has ended after `seconds` on its
    // worker; it sets the pace only when it `computed`. A second call
    // counts once.
    void Ended(std::size_t index, bool computed, double seconds);

    // The seconds still needed: the cost waiting (the runs under way
    // counted whole) at the pace so far, shared among the workers, no more
    // of them than there are runs left. Nothing while runs wait and none
    // has computed: the text then says the estimate is still to come.
    std::optional<double> Seconds() const;

private:
    std::size_t first_ = 0;
    unsigned workers_ = 1;
    std::vector<double> cost_; // of each run, 1/dt; 0 for a step refused at once
    std::vector<bool> ended_;
    double computedCost_ = 0.0;
    double computedSeconds_ = 0.0;
    double waitingCost_ = 0.0;
    std::size_t waiting_ = 0;
};

// The relative cost of a run with the step `step`: 1/step, 0 for a step
// that is refused before it runs (not positive, or too small to reach the
// end time).
double RunCost(double step);

// Whether a run that ended so computed its points and so tells the pace.
bool RunComputed(TRunOutcome outcome);
