#include "jobs/sweep.h"

#include "text/name_table.h"

#include <limits>

namespace {

const TNamed<TSweepInput> kNamedInputs[] = {
    {TSweepInput::Eccentricity, "eccentricity"},
    {TSweepInput::Step, "step"},
    {TSweepInput::Angle, "angle"},
    {TSweepInput::VelocityIncrement, "dv"},
};

} // namespace

const char* SweepInputName(TSweepInput input)
{
    const char* name = NameOf(kNamedInputs, input);
    return name ? name : "";
}

bool ParseSweepInputName(const std::string& name, TSweepInput& input)
{
    return ParseName(kNamedInputs, name, input);
}

void SetSweepInput(TOrbitInputs& inputs, TSweepInput input, double value)
{
    switch (input) {
    case TSweepInput::Eccentricity:
        inputs.Eccentricity = value;
        break;
    case TSweepInput::Step:
        inputs.Step = value;
        break;
    case TSweepInput::Angle:
        inputs.StartAngle = value;
        break;
    case TSweepInput::VelocityIncrement:
        inputs.VelocityIncrement = value;
        break;
    }
}

double SweepValue(const TSweepAxis& axis, std::size_t i)
{
    if (i == 0)
        return axis.From;
    if (i + 1 == axis.Count)
        return axis.To;
    // Each operation rounds to a double: the product first, then the
    // quotient, then the sum.
    const double span = axis.To - axis.From;
    const double offset = (static_cast<double>(i) * span) / static_cast<double>(axis.Count - 1);
    return axis.From + offset;
}

std::optional<std::size_t> SweepRunCount(const TSweep& sweep)
{
    std::size_t count = 1;
    for (const TSweepAxis& axis : sweep.Axes) {
        if (axis.Count != 0 && count > std::numeric_limits<std::size_t>::max() / axis.Count)
            return std::nullopt;
        count *= axis.Count;
    }
    return count;
}

TOrbitInputs SweepRunInputs(const TSweep& sweep, std::size_t index)
{
    // Mixed-radix digits of the index, the last axis the lowest digit.
    std::vector<std::size_t> positions(sweep.Axes.size());
    for (std::size_t k = sweep.Axes.size(); k-- > 0;) {
        positions[k] = index % sweep.Axes[k].Count;
        index /= sweep.Axes[k].Count;
    }
    TOrbitInputs inputs = sweep.Base;
    for (std::size_t k = 0; k < sweep.Axes.size(); ++k)
        SetSweepInput(inputs, sweep.Axes[k].Input, SweepValue(sweep.Axes[k], positions[k]));
    return inputs;
}

TRunRange SweepPart(std::size_t runCount, std::size_t part, std::size_t parts)
{
    const std::size_t share = runCount / parts;
    const std::size_t longer = runCount % parts; // shares holding share + 1 runs
    const auto start = [&](std::size_t k) { return k * share + (k < longer ? k : longer); };
    return TRunRange{start(part - 1), start(part)};
}
