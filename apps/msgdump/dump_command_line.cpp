#include "apps/msgdump/dump_command_line.h"

#include "frontend/file_names.h"
#include "frontend/option_value.h"

namespace msgdump {

using demotools::kBlockHeaderSwitch;
using demotools::kInvalidIdSwitch;
using demotools::kSwitchCount;
using demotools::kUpdateEntitySwitch;

void ParseDumpOptions(const std::vector<std::string>& options, demotools::DumpSwitches& switches) {
  for (const std::string& option : options) {
    if (option == "b") {
      switches[kBlockHeaderSwitch] = true;
    } else if (option == "-b") {
      switches[kBlockHeaderSwitch] = false;
    } else if (option == "i") {
      switches[kInvalidIdSwitch] = true;
    } else if (option == "-i") {
      switches[kInvalidIdSwitch] = false;
    } else if (option == "e") {
      switches[kUpdateEntitySwitch] = true;
    } else if (option == "-e") {
      switches[kUpdateEntitySwitch] = false;
    } else if (option == "all") {
      switches.fill(true);
    } else {
      // Of the option's 32-bit value only the low 16 bits count, as a signed number.
      auto value = static_cast<int16_t>(static_cast<uint16_t>(demotools::OptionValue(option)));
      if (value >= 0 && value < kSwitchCount) {
        switches[value] = true;
      } else if (value < 0 && value > -kSwitchCount) {
        switches[-value] = false;
      }
    }
  }
}

DumpSettings ParseDumpCommandLine(const std::vector<std::string>& parameters) {
  DumpSettings settings;
  std::string first = parameters.empty() ? std::string() : parameters.front();
  settings.demoFileName = demotools::HasExtension(first) ? first : first + ".dem";
  settings.dumpFileName = demotools::CutExtension(first) + ".txt";
  std::vector<std::string> options;
  for (size_t i = 1; i < parameters.size(); ++i) {
    if (parameters[i] == demotools::kUtf8Option) {
      settings.utf8 = true;
    } else {
      options.push_back(parameters[i]);
    }
  }
  ParseDumpOptions(options, settings.switches);
  return settings;
}

}  // namespace msgdump
