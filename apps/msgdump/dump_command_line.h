// The dump tool's command line: the word options both programs take (-o, -q, --utf8, -h,
// --version) anywhere before "--", then the demo's name ("-": standard input) and words and switch
// numbers that turn the dump lines of message kinds on and off. A word that starts with "--" and
// is no option is refused before "--", never taken for the demo's name.
#pragma once

#include <string>
#include <vector>

#include "frontend/program_options.h"
#include "messages/message_listener.h"

namespace msgdump {

// What the command line asks for.
enum class DumpAction { kDump, kHelp, kVersion, kUsage };

using demotools::kStandardInputName;
using demotools::kStandardOutputName;

// Exit code after the usage text for a command line that cannot run (no demo, an unknown word
// option, an option without its value), and of a demo that is a pipe or a device with no -o.
inline constexpr int kUsageExitCode = 2;

// The run settings; the output option names the dump's file instead of dumpFileName, "-" standard
// output.
struct DumpSettings : demotools::SharedOptions {
  DumpAction action = DumpAction::kDump;
  std::string demoParameter;  // the demo parameter as typed
  std::string demoFileName;  // the demo parameter, with ".dem" added when it has no extension;
                             // "-" for standard input
  std::string dumpFileName;  // the demo parameter without its extension, then ".txt" (".jsonl"
                             // with json)
  demotools::DumpSwitches switches{};
  std::vector<std::string> warnings;  // one console line each, for standard error
  std::string usageError;             // what is wrong with the command line, when anything
  bool json = false;         // "--json": the dump as JSON lines (utf8 changes nothing then)
  bool standardInput = false;  // the demo is "-": read from standard input, the dump goes to the
                               // output named or to standard output
};

// True when the dump goes to standard output, so that the console text goes to standard error.
bool DumpsToStandardOutput(const DumpSettings& settings);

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
