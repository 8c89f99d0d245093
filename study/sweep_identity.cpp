/*
 * Turns the options of a study into a plain text, one item per line, by which a resumed study
 * knows its own earlier work. RunStudy passes the text to the kept runs and looks for it,
 * character for character, in the description beside a finished output. A changed word, line order
 * or number format therefore makes earlier results count as another study's. A second function
 * condenses a list of runs into a short checksum with a count.
 */
#include "study/sweep_identity.h"

#include "study/crc32.h"

#include "kestrova/source_hash.h"
#include "kestrova/version.h"
#include "text/csv_fields.h"
#include "text/mode_name.h"

#include <cstdio>

namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }

} // namespace

std::string SweepIdentity(const TStudyDescription& options)
{
    const TOrbitInputs& base = options.Sweep.Base;
    std::string identity = std::string("version ") + KESTROVA_VERSION + "\n";
    identity += std::string("build ") + KESTROVA_SOURCE_HASH + "\n";
    identity += "eccentricity " + CsvNumber(base.Eccentricity) + "\n";
    identity += "step " + CsvNumber(base.Step) + "\n";
    identity += "angle " + CsvNumber(base.StartAngle) + "\n";
    identity += "dv " + CsvNumber(base.VelocityIncrement) + "\n";
    identity += std::string("drift ") + DriftName(base.DriftOn) + "\n";
    identity += std::string("mode ") + ModeName(base.Mode) + "\n";
    // The order of the axes counts: the same axes given in another order make another identity.
    for (const TSweepAxis& axis : options.Sweep.Axes) {
        identity += std::string("sweep ") + SweepInputName(axis.Input) + " " + CsvNumber(axis.From) + " " +
                    CsvNumber(axis.To) + " " + std::to_string(axis.Count) + "\n";
    }
    if (options.Listed)
        identity += "inputs " + options.ListedHash + "\n";
    if (options.Chosen) {
        // The chosen runs as ranges of numbers from 1: "runs 4 8 15-20".
        identity += "runs";
        // First counts from 0 and Last is one past the end, so Last is already the number from 1
        // of the final run: First 14, Last 20 gives "15-20", and First 3, Last 4 gives just "4".
        for (const TIndexRange& range : options.Chosen->Ranges) {
            identity += " " + std::to_string(range.First + 1);
            if (range.Last - range.First > 1)
                identity += "-" + std::to_string(range.Last);
        }
        identity += "\n";
    }
    identity += std::string("smooth ") + YesNo(options.Smooth) + "\n";
    identity += std::string("error ") + YesNo(options.StepError) + "\n";
    identity += std::string("error-check ") + YesNo(options.ErrorCheck) + "\n";
    identity += std::string("reference ") + YesNo(options.Reference) + "\n";
    identity += std::string("located ") + YesNo(options.Located) + "\n";
    identity += std::string("extrapolated ") + YesNo(options.Extrapolated) + "\n";
    identity += std::string("summary ") + YesNo(options.Summary) + "\n";
    // Written only when on, unlike the yes/no lines above, so a study without it has no such line.
    if (options.Sensitivity)
        identity += "sensitivity yes\n";
    if (options.Sigmas) {
        identity += "sigma";
        for (int input = 0; input < kSensitivityInputs; ++input)
            identity += " " + CsvNumber(options.Sigmas->Of[input]);
        identity += "\n";
    }
    if (options.MonteCarlo) {
        identity += "monte-carlo " + std::to_string(*options.MonteCarlo) + " seed " + std::to_string(options.Seed) +
                    " band " + YesNo(options.Band) + "\n";
    }
    // Each part of a divided sweep has its own identity, so one part does not take up the runs of
    // another.
    identity += "part " + std::to_string(options.Part) + "/" + std::to_string(options.Parts) + "\n";
    return identity;
}

std::string ListedRunsHash(const std::vector<TOrbitInputs>& runs)
{
    std::string text;
    for (const TOrbitInputs& run : runs) {
        text += CsvNumber(run.Eccentricity) + "," + CsvNumber(run.Step) + "," + CsvNumber(run.StartAngle) + "," +
                CsvNumber(run.VelocityIncrement) + "," + DriftName(run.DriftOn) + "," + ModeName(run.Mode) + "\n";
    }
    // The longest text, with a 20-digit count, is 40 characters and the closing null, so 64 is
    // enough.
    char hash[64];
    std::snprintf(hash, sizeof hash, "crc32 %08x runs %zu", static_cast<unsigned>(Crc32(text.data(), text.size())),
                  runs.size());
    return hash;
}
