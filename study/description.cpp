#include "study/description.h"

#include <utility>

TRunList StudyRunList(const TStudyDescription& study)
{
    if (!study.MonteCarlo)
        return TRunList{study.Sweep, study.Listed, study.Chosen};
    // A Monte Carlo's runs are listed as drawn, each from (seed, its index) alone.
    std::vector<TOrbitInputs> drawn;
    drawn.reserve(*study.MonteCarlo);
    for (std::size_t index = 0; index < *study.MonteCarlo; ++index)
        drawn.push_back(MonteCarloDraw(study, index).Inputs);
    return TRunList{study.Sweep, std::move(drawn), std::nullopt};
}

TDrawnInputs MonteCarloDraw(const TStudyDescription& study, std::size_t index)
{
    return DrawnInputs(study.Sweep.Base, *study.Sigmas, study.Seed, index);
}
