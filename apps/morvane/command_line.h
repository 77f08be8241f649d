// The analyzer's command line: `morvane <demofile> [/C<cutoff>] [/T<timeunit>]`, options also
// with "-" and in either case, "?" anywhere for the help text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

struct AnalyzerSettings {
  std::string demoBaseName;    // the last non-option parameter, upper-cased, without extension
  std::string demoFileName;    // demoBaseName + ".dem"
  std::string reportFileName;  // demoBaseName + ".txt"
  int32_t cutoff = 0;          // below 1: no cutoff
  int32_t graphTimeUnit = 0;   // below 1: chosen from the game's length
  bool utf8 = false;           // "--utf8": the report in the UTF-8 view
};

// True when the help text is wanted: no parameters, or a "?" in any of them.
bool WantsHelp(const std::vector<std::string>& parameters);

// Reads the parameters (after the program name) into the run settings.
AnalyzerSettings ParseCommandLine(const std::vector<std::string>& parameters);

// The help text, one entry per console line.
std::vector<std::string> HelpText();

}  // namespace morvane
