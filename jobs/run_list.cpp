/*
 * Turns a position among the runs made into an index in the whole list, and that into inputs.
 * ChooseRuns prepares the sorted, disjoint ranges and the running counts that RunListIndex
 * searches, so a lookup is a binary search over ranges, however many runs they hold.
 */
#include "jobs/run_list.h"

#include <algorithm>

TChosenRuns ChooseRuns(std::vector<TIndexRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TIndexRange& a, const TIndexRange& b) { return a.First < b.First; });
    TChosenRuns chosen;
    for (const TIndexRange& range : ranges) {
        if (range.First >= range.Last)
            continue;
        // Touching ranges merge too: 0 to 5 and 5 to 8, ends excluded, become 0 to 8. The max
        // keeps the longer end when one range lies inside another.
        if (!chosen.Ranges.empty() && range.First <= chosen.Ranges.back().Last)
            chosen.Ranges.back().Last = std::max(chosen.Ranges.back().Last, range.Last);
        else
            chosen.Ranges.push_back(range);
    }
    std::size_t before = 0;
    for (const TIndexRange& range : chosen.Ranges) {
        chosen.Before.push_back(before);
        before += range.Last - range.First;
    }
    return chosen;
}

std::size_t ChosenCount(const TChosenRuns& chosen)
{
    return chosen.Ranges.empty() ? 0
                                 : chosen.Before.back() + (chosen.Ranges.back().Last - chosen.Ranges.back().First);
}

std::optional<std::size_t> RunListTotal(const TRunList& list)
{
    if (list.Listed)
        return list.Listed->size();
    return SweepRunCount(list.Grid);
}

std::size_t RunListSize(const TRunList& list)
{
    if (list.Chosen)
        return ChosenCount(*list.Chosen);
    return RunListTotal(list).value_or(0);
}

std::size_t RunListIndex(const TRunList& list, std::size_t position)
{
    if (!list.Chosen)
        return position;
    // The last range with no more runs before it than `position`.
    const std::vector<std::size_t>& before = list.Chosen->Before;
    // Before starts with 0, so the search ends past the first element and k is at least 0. For
    // ranges 2 to 5 and 10 to 14 Before is 0, 3; position 4 gives k = 1 and index 10 + (4 - 3) =
    // 11.
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(before.begin(), before.end(), position) -
                                                   before.begin()) - 1;
    return list.Chosen->Ranges[k].First + (position - before[k]);
}

TOrbitInputs RunListInputs(const TRunList& list, std::size_t position)
{
    const std::size_t index = RunListIndex(list, position);
    return list.Listed ? (*list.Listed)[index] : SweepRunInputs(list.Grid, index);
}
