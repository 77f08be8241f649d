// A season run of the analyzer: `--db FILE` imports the demos named (a directory stands for its
// *.dem files) into the season database in parallel, then writes the season's page and JSON when
// asked for.
#pragma once

#include "apps/morvane/command_line.h"
#include "frontend/console.h"

namespace morvane {

// Runs the import and the season's outputs; returns the exit code: 0 when every demo is in the
// database (added, recorded as cut, or there already), the code of the first demo that could not
// be read at all, 1 for one that does not exist, the database's refusal (6) or failure (101), 2
// for an aliases file that cannot be read, 255 after an interrupt.
int RunSeason(const AnalyzerSettings& settings, demotools::StandardStreams streams);

}  // namespace morvane
