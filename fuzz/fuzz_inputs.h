// One input of each fuzz target, run through the programs' in-memory entry points with the
// checks that every outcome must pass. Shared by the libFuzzer targets and by the test that
// replays the committed regression inputs in the normal build.
#pragma once

#include <string_view>

namespace fuzzing {

// Each returns nullptr when the input's run ended as it must, else what went wrong.

// The dump tool with every switch on, in both views and as JSON lines, and with every switch
// off, on the input as a demo.
const char* DumpInput(std::string_view bytes);

// The analyzer from the block loop to its text report, JSON report (with item and recording
// player's figures that hold together) and HTML page, and the import of its figures into a season
// database in memory, on the input as a demo; the cutoff and the graph unit are picked from the
// input's length.
const char* AnalyzeInput(std::string_view bytes);

// Both programs' command-line parsers, on the input split at zero bytes into parameters.
const char* CommandLineInput(std::string_view bytes);

// Print-line assembly, obituary classification, the end-of-scan figures and the report, on the
// input split at zero bytes into print texts (bytes 1, 2 and 3 open clock and cutoff controls).
const char* ClassifierInput(std::string_view bytes);

}  // namespace fuzzing
