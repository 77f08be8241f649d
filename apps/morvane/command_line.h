// The analyzer's command line: `morvane <demofile> [/C<cutoff>] [/T<timeunit>] [/J] [/H]`,
// options also with "-" and in either case, "--json", "--json=-" and "--html", "?" anywhere for
// the help text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// Where the JSON report goes, if anywhere.
enum class JsonTarget { kNone, kBesideReport, kStandardOutput };

struct AnalyzerSettings {
  std::string demoBaseName;    // the last non-option parameter, upper-cased, without extension
  std::string demoFileName;    // demoBaseName + ".dem"
  std::string reportFileName;  // demoBaseName + ".txt"
  int32_t cutoff = 0;          // below 1: no cutoff
  int32_t graphTimeUnit = 0;   // below 1: chosen from the game's length
  std::string jsonFileName;    // demoBaseName + ".json"
  JsonTarget json = JsonTarget::kNone;  // "--json" or "/J": beside the report; "--json=-": stdout
  std::string htmlFileName;    // demoBaseName + ".html"
  bool html = false;           // "--html" or "/H": the HTML page beside the report
};

// True when the help text is wanted: no parameters, or a "?" in any of them.
bool WantsHelp(const std::vector<std::string>& parameters);

// Reads the parameters (after the program name) into the run settings.
AnalyzerSettings ParseCommandLine(const std::vector<std::string>& parameters);

// The help text, one entry per console line.
std::vector<std::string> HelpText();

}  // namespace morvane
