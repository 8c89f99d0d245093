#pragma once

// The description that goes beside a saved CSV file: a Frictionless Data
// package descriptor (JSON) naming the program and version, when and where
// the file was made, what it was made from, the scheme's constants and each
// column with its unit. The CSV itself stays plain, one header row.

#include "orbit/types.h"

#include <ctime>
#include <string>
#include <vector>

// One column of a CSV file.
struct TCsvColumn {
    std::string Name;
    std::string Type; // a Table Schema type: "string", "number", "integer"
    std::string Unit; // empty for a column without one
    std::string Description;
};

// The columns of the header line `header` ("curve,mode,...", a "\n" at the
// end or not), in order, each with its type, unit and description as the
// program's CSV files use the name. A name it does not know gets the type
// and unit its ending tells ("_m", "_m_per_day", "_day", "_points") and no
// description.
std::vector<TCsvColumn> CsvColumns(const std::string& header);

// The inputs of one curve the file holds.
struct TCurveSource {
    std::string Name; // as in the CSV's curve column
    TOrbitInputs Inputs;
    bool Smoothed = false;
};

// What made the file.
struct TProvenance {
    std::string Program;                  // "kestrova" or "kestrova-run"
    std::string Version;                  // the project's version
    std::string Created;                  // UTC, ISO 8601: "2026-12-24T21:55:00Z"
    std::string Host;                     // the machine's name
    std::vector<std::string> CommandLine; // the arguments, for kestrova-run
    std::vector<TCurveSource> Curves;     // the inputs, for the window
    // For kestrova-run: what identifies the study and the status it ended
    // with, so that the same study asked for again finds it done.
    std::string StudyIdentity;
    int StudyStatus = 0;
    long long Bytes = -1; // the CSV's size, when known
};

// The inputs of `curves`, a line each ending in "\n":
//   "kept1: half-sum e=0.005 dt=2 phi0=1.57 dv=0 drift=on smoothed=no".
std::string CurveSourcesText(const std::vector<TCurveSource>& curves);

// The names of the modes of `curves`, each once, in order, joined by ", ".
std::string CurveModesText(const std::vector<TCurveSource>& curves);

// `program` at this project's version, now, on this host.
TProvenance ProvenanceNow(const std::string& program);

// `time` as UTC in ISO 8601 to the second.
std::string UtcIsoTime(std::time_t time);

// The descriptor's file beside `csvPath`: its ".csv" (in any case) replaced
// by ".datapackage.json", or that appended when it has none.
std::string DataPackagePath(const std::string& csvPath);

// `text` as a JSON string, quoted, as the descriptor writes its strings.
std::string JsonText(const std::string& text);

// The descriptor of the CSV file `csvPath` with `columns`, made as
// `provenance` says. UTF-8 JSON ending in "\n". A byte of a name that is
// not part of well-formed UTF-8 is written as the escape \udcXX (XX the
// byte), as Python's "surrogateescape" error handler reads it.
std::string DataPackageJson(const std::string& csvPath, const std::vector<TCsvColumn>& columns,
                            const TProvenance& provenance);
