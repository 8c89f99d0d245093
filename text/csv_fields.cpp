/*
 * Formats single CSV fields and joins a run's inputs into five of them, with no comma at either
 * end, so the caller adds its own separators.
 */
#include "text/csv_fields.h"

#include "text/point_text.h"

std::string CsvNumber(double value) { return ShortestNumberText(value, "."); }

std::string CsvQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvField(const std::string& text)
{
    // A lone carriage return also forces quotes, since readers may take it for a line end.
    return text.find_first_of(",\"\r\n") == std::string::npos ? text : CsvQuoted(text);
}

const char* DriftName(bool driftOn) { return driftOn ? "on" : "off"; }

std::string InputsCsvFields(const TOrbitInputs& inputs)
{
    return CsvNumber(inputs.Eccentricity) + ',' + CsvNumber(inputs.Step) + ',' + CsvNumber(inputs.StartAngle) + ',' +
           CsvNumber(inputs.VelocityIncrement) + ',' + DriftName(inputs.DriftOn);
}
