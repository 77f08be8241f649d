// One run of the analyzer: the help text or the start-up checks, then for every demo named the
// scan with the analyzer's listener, the end-of-scan figures and the report, and the exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/morvane/command_line.h"
#include "frontend/console.h"
#include "report/figures.h"
#include "season/import.h"
#include "support/files.h"

namespace morvane {

// Exit code when the demo does not exist.
inline constexpr int kMissingDemoExitCode = 1;

// Runs the analyzer on the command line's parameters; returns the exit code: 0, 1 for a missing
// demo, 2 for a command line that cannot run, 255 after an interrupt (which the program turns
// into its end by SIGINT), or the run-time error code (reported on the console); 100 also after
// the report of a demo that ends inside a block after at least one whole block. With several
// demos every one is tried, and the code is that of the first that failed; an interrupt ends the
// run at once.
int RunAnalyzer(const std::vector<std::string>& parameters, demotools::StandardStreams streams);

// Analyzes a demo held in memory and writes its report, in `view`, into `report`, when `json` is
// not null its JSON report there, when `html` is not null its HTML page there, and when `figures`
// is not null the model of the figures they come from; returns the exit code as RunAnalyzer does
// for a demo that exists.
int AnalyzeBytes(std::string_view demo, int32_t cutoff, int32_t graphTimeUnit, std::string& report,
                 demotools::Console& console, std::string* json = nullptr,
                 demotools::TextView view = demotools::TextView::kCodePage437,
                 std::string* html = nullptr, analyzer::GameFigures* figures = nullptr);

// Analyzes the demo file at `demoPath` (its directory entry `entry`; standard input when the
// names say so) as RunAnalyzer does one demo: writes the text report when `writeReport` says so,
// the JSON report and the page as the settings ask, and when `figures` is not null fills it with
// the model of the figures, the file's SHA-256 among them (also for a cut demo; the recording
// player's figures only when the settings ask for the JSON report or the page); returns the
// demo's exit code, with its messages on the console and the refusal of outputs that cannot be
// written as asked (exit code 2, nothing written) on `errors`. With `hash`, the file is read
// through it (its chunks hashed meanwhile by another thread as well) and the SHA-256 of
// `figures` left empty for the caller to take from `hash`, unless the JSON report or the page
// shows it: then it is taken from there (waiting for a piece another thread is hashing).
int AnalyzeDemoFile(const std::string& demoPath, const demotools::FileEntry& entry,
                    const DemoNames& names, const AnalyzerSettings& settings,
                    demotools::Console& console, demotools::Console& errors,
                    demotools::ByteSink& standardOutput, bool writeReport,
                    analyzer::GameFigures* figures, season::PendingHash* hash = nullptr);

// The file of a demo named on the command line, as RunAnalyzer finds it, and its directory entry;
// none when it does not exist.
std::optional<std::string> FindDemoFile(const DemoNames& names, demotools::FileEntry& entry);

// Shows that the demo does not exist, as RunAnalyzer does; returns the exit code.
int ReportMissingDemo(const DemoNames& names, demotools::Console& console);

}  // namespace morvane
