#include "apps/morvane/command_line.h"

#include "frontend/file_names.h"
#include "frontend/option_value.h"
#include "support/text.h"

namespace morvane {

bool WantsHelp(const std::vector<std::string>& parameters) {
  if (parameters.empty()) return true;
  for (const std::string& parameter : parameters) {
    if (parameter.find('?') != std::string::npos) return true;
  }
  return false;
}

AnalyzerSettings ParseCommandLine(const std::vector<std::string>& parameters) {
  AnalyzerSettings settings;
  std::string demoName;
  for (const std::string& given : parameters) {
    std::string parameter = demotools::UpperCase(given);
    if (parameter == "--JSON") {
      settings.json = JsonTarget::kBesideReport;
    } else if (parameter == "--JSON=-") {
      settings.json = JsonTarget::kStandardOutput;
    } else if (parameter == "--HTML") {
      settings.html = true;
    } else if (!parameter.empty() && (parameter[0] == '/' || parameter[0] == '-')) {
      char option = parameter.size() > 1 ? parameter[1] : '\0';
      std::string_view value = parameter.size() > 2 ? std::string_view(parameter).substr(2) : "";
      if (option == 'C') settings.cutoff = demotools::OptionValue(value);
      if (option == 'T') settings.graphTimeUnit = demotools::OptionValue(value);
      if (option == 'J') settings.json = JsonTarget::kBesideReport;
      if (option == 'H') settings.html = true;
    } else {
      demoName = parameter;
    }
  }
  settings.demoBaseName = demotools::CutExtension(demoName);
  settings.demoFileName = settings.demoBaseName + ".dem";
  settings.reportFileName = settings.demoBaseName + ".txt";
  settings.jsonFileName = settings.demoBaseName + ".json";
  settings.htmlFileName = settings.demoBaseName + ".html";
  return settings;
}

std::vector<std::string> HelpText() {
  return {
      "Morvane version 1.00 - deathmatch demo statistics",
      "",
      "Reads a recorded Quake network demo and reports who fragged whom, with",
      "which weapon and when: totals, streaks, multi-kills, telefrags, suicides",
      "and a timeline of every player's game.",
      "",
      "Morvane scans through a deathmatch demo file and compiles stats on the game.",
      "",
      "Usage: morvane <demofile> [/C<cutoff>] [/T<timeunit>]",
      "",
      "<demofile> is the name of the demo to scan. The DEM extension will be",
      "automatically appended if not included. Output is written the file",
      "<demofile>.TXT.",
      "",
      "cutoff - stop reading the demo after this many seconds.  Useful for timed demos",
      "         with ReaperBots as they continue to blast each other even after your",
      "         time has run out.",
      "",
      "timeunit - use this number of seconds as the divisions for the graph.  If not",
      "           included, morvane defaults to an optimum number.",
  };
}

}  // namespace morvane
