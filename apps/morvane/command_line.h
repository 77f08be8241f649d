// The analyzer's command line: `morvane [option ...] <demofile> ...`, the old options /C and /T
// (also with "-" and in either case), "?" anywhere for the help text, the word options both
// programs take (-o, -q, --utf8, -h, --version) and its own (--json, --html); "--" ends the
// options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/program_options.h"

namespace morvane {

// Where a report beside the text report (the JSON report, the HTML page) goes, if anywhere.
enum class SideTarget { kNone, kBesideReport, kStandardOutput };

// The names of one demo given on the command line.
struct DemoNames {
  std::string given;            // the parameter as typed
  std::string spelledFileName;  // the parameter as typed, without extension, + ".dem"
  std::string demoBaseName;     // the parameter upper-cased, without extension
  std::string demoFileName;     // demoBaseName + ".dem"
  std::string reportFileName;   // demoBaseName + ".txt"
  std::string jsonFileName;     // demoBaseName + ".json"
  std::string htmlFileName;     // demoBaseName + ".html"
};

// What the command line asks for.
enum class Action { kAnalyze, kHelp, kVersion, kUsageError };

using demotools::kStandardOutputName;

// The run settings; the output option names the report's file (one demo only), empty: beside the
// demo.
struct AnalyzerSettings : demotools::SharedOptions {
  Action action = Action::kAnalyze;
  std::vector<DemoNames> demos;  // in the order given; none when no parameter names a demo
  int32_t cutoff = 0;            // below 1: no cutoff
  int32_t graphTimeUnit = 0;     // below 1: chosen from the game's length
  SideTarget json = SideTarget::kNone;  // "--json" or "/J": beside the report; "--json=-": stdout
  SideTarget html = SideTarget::kNone;  // "--html" or "/H": beside the report
  // The season: "--db FILE" imports the demos into that database (a directory among the demos
  // stands for its *.dem files); "--season PAGE", "--season-json FILE" write the season from it.
  std::string database;
  bool report = false;       // "--report": with --db, the text report beside each demo as well
  int32_t jobs = 0;          // "--jobs N", with --db also "-j N": worker threads; 0: the cores
  std::string seasonPage;    // "--season PAGE.html"
  std::string seasonJson;    // "--season-json FILE"
  std::string aliases;       // "--aliases FILE": lines "name = other name, ..."
  std::vector<std::string> warnings;  // one console line each, for standard error
  std::string usageError;             // why the command line cannot run (kUsageError)
};

// Exit code of a command line that cannot run (an option without its value, --json with another
// value than "-", the report and the JSON report both on standard output, -o with several demos).
inline constexpr int kUsageErrorExitCode = 2;

// The names of the demo that one parameter gives (a name, not an option).
DemoNames NamesOfDemo(const std::string& parameter);

// Reads the parameters (after the program name) into the run settings.
AnalyzerSettings ParseCommandLine(const std::vector<std::string>& parameters);

// The help text, one entry per console line.
std::vector<std::string> HelpText();

// The one line that --version prints.
std::string VersionLine();

}  // namespace morvane
