// The dump tool's command line: the demo's name, then words and switch numbers that turn the
// dump lines of message kinds on and off.
#pragma once

#include <string>
#include <vector>

#include "messages/decoder.h"

namespace msgdump {

struct DumpSettings {
  std::string demoFileName;  // the first parameter, with ".dem" added when it has no extension
  std::string dumpFileName;  // the first parameter without its extension, then ".txt"
  demotools::DumpSwitches switches{};
  bool utf8 = false;  // "--utf8" among the options: the dump in the UTF-8 view
};

// Applies the options "b", "-b", "i", "-i", "e", "-e", "all", n and -n in order to `switches`.
void ParseDumpOptions(const std::vector<std::string>& options, demotools::DumpSwitches& switches);

// Reads the whole command line (the parameters after the program name).
DumpSettings ParseDumpCommandLine(const std::vector<std::string>& parameters);

}  // namespace msgdump
