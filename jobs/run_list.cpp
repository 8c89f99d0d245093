/*
 * Resolves a position among the runs made to an index in the whole list, then to inputs.
 */
#include "jobs/run_list.h"

std::optional<std::size_t> RunListTotal(const TRunList& list)
{
    if (list.Listed)
        return list.Listed->size();
    return SweepRunCount(list.Grid);
}

std::size_t RunListSize(const TRunList& list)
{
    if (list.Chosen)
        return list.Chosen->size();
    // A grid whose count does not fit gives 0 here, so no positions.
    return RunListTotal(list).value_or(0);
}

std::size_t RunListIndex(const TRunList& list, std::size_t position)
{
    // With Chosen {2, 5, 9}, position 1 gives index 5.
    return list.Chosen ? (*list.Chosen)[position] : position;
}

TOrbitInputs RunListInputs(const TRunList& list, std::size_t position)
{
    const std::size_t index = RunListIndex(list, position);
    return list.Listed ? (*list.Listed)[index] : SweepRunInputs(list.Grid, index);
}
