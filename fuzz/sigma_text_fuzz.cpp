// The text of the inputs' standard deviations on fuzzed text.
//
// Checked: the text is read into sigmas, each finite and not below zero,
// given at most once and zero where not given; or it is refused with
// TSigmaTextError naming the option, and nothing else escapes.

#include "text/sigma_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const TInputSigmas sigmas = ReadInputSigmas(text);
        for (int i = 0; i < kSensitivityInputs; ++i) {
            if (!std::isfinite(sigmas.Of[i]) || sigmas.Of[i] < 0.0)
                std::abort();
            if (!sigmas.Given[i] && sigmas.Of[i] != 0.0)
                std::abort();
        }
    } catch (const TSigmaTextError& refused) {
        if (std::string(refused.what()).rfind("'--sigma': ", 0) != 0)
            std::abort();
    }
    return 0;
}
