// The dump tool's command line: the word options both programs take (-o, -q, --utf8, -h,
// --version) anywhere before "--", then the demo's name and words and switch numbers that turn the
// dump lines of message kinds on and off.
#pragma once

#include <string>
#include <vector>

#include "frontend/program_options.h"
#include "messages/message_listener.h"

namespace msgdump {

// What the command line asks for.
enum class DumpAction { kDump, kHelp, kVersion, kUsage };

using demotools::kStandardOutputName;

// Exit code after the usage text for a command line that cannot run (no demo, an option
// without its value).
inline constexpr int kUsageExitCode = 2;

// The run settings; the output option names the dump's file instead of dumpFileName, "-" standard
// output.
struct DumpSettings : demotools::SharedOptions {
  DumpAction action = DumpAction::kDump;
  std::string demoFileName;  // the demo parameter, with ".dem" added when it has no extension
  std::string dumpFileName;  // the demo parameter without its extension, then ".txt" (".jsonl"
                             // with json)
  demotools::DumpSwitches switches{};
  std::vector<std::string> warnings;  // one console line each, for standard error
  std::string usageError;             // what is wrong with the command line, when anything
  bool json = false;         // "--json": the dump as JSON lines (utf8 changes nothing then)
};

// Applies the options "b", "-b", "i", "-i", "e", "-e", "all", n and -n in order to `switches`;
// a word that is neither a switch word nor a number adds a line to `warnings`, when given.
void ParseDumpOptions(const std::vector<std::string>& options, demotools::DumpSwitches& switches,
                      std::vector<std::string>* warnings = nullptr);

// Reads the whole command line (the parameters after the program name).
DumpSettings ParseDumpCommandLine(const std::vector<std::string>& parameters);

// The usage text: the command line, every option and the table of switch numbers, one entry per
// console line.
std::vector<std::string> UsageText();

// The one line that --version prints.
std::string VersionLine();

}  // namespace msgdump
