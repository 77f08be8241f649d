// One run of the analyzer: the help text or the start-up checks, then the scan of the demo with
// the analyzer's listener, the end-of-scan figures and the report, and the exit code of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console.h"
#include "support/files.h"

namespace morvane {

// Exit code when the demo does not exist.
inline constexpr int kMissingDemoExitCode = 1;

// Runs the analyzer on the command line's parameters; returns the exit code: 0, 1 for a missing
// demo, 255 after an interrupt, or the run-time error code (reported on the console).
int RunAnalyzer(const std::vector<std::string>& parameters, demotools::Console& console);

// Analyzes a demo held in memory and writes its report, in `view`, into `report`; returns the exit
// code as RunAnalyzer does for a demo that exists.
int AnalyzeBytes(std::string_view demo, int32_t cutoff, int32_t graphTimeUnit, std::string& report,
                 demotools::Console& console,
                 demotools::TextView view = demotools::TextView::kCodePage437);

}  // namespace morvane
