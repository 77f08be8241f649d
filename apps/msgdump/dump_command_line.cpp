/*
 * Turns the parameters into one DumpSettings that RunDump acts on, and builds the usage and
 * version texts. ParseDumpCommandLine walks the parameters once, lets TakeWordOption take out the
 * word options before "--" and keeps the rest in order. Only after that walk does it read the
 * first one kept as the demo, derive the file names and hand the others to ParseDumpOptions, so
 * --json may follow the demo and still choose the dump's extension. Nothing is opened or printed
 * here: the action, the error text and the warnings are handed on in the settings.
 */
#include "apps/msgdump/dump_command_line.h"

#include <algorithm>

#include "frontend/file_names.h"
#include "frontend/option_value.h"
#include "frontend/program_options.h"
#include "messages/switch_names.h"
#include "support/program_version.h"

namespace msgdump {

using demotools::kBlockHeaderSwitch;
using demotools::kInvalidIdSwitch;
using demotools::kSwitchCount;
using demotools::kUpdateEntitySwitch;
using demotools::ProgramOption;

namespace {

// The kOwn case of ParseDumpCommandLine sets json without looking at this id, since the table
// below has a single row; a second option there would have to be told apart by its id.
enum OwnOptionId { kJsonOption };

// msgdump's own word options, beside those both programs take; compared exactly as typed.
constexpr std::array kOwnOptions = {
    ProgramOption{"--json", "", ProgramOption::Value::kNone, kJsonOption},
};

}  // namespace

// Starts from `switches` as they stand and clears nothing, so the order of the words decides:
// "all", "-18" leaves every switch but 18 on, while "-18", "all" leaves them all on.
void ParseDumpOptions(const std::vector<std::string>& options, demotools::DumpSwitches& switches,
                      std::vector<std::string>* warnings) {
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
      std::optional<int32_t> number = demotools::ParseOptionValue(option);
      // Without a `warnings` list the word still counts as 0; just the report is dropped.
      if (!number && warnings) {
        warnings->push_back("msgdump: warning: " + option +
                            " is neither a switch word nor a number; it counts as 0 and turns "
                            "the invalid-id lines on");
      }
      // Of the option's 32-bit value only the low 16 bits count, as a signed number.
      auto value = static_cast<int16_t>(static_cast<uint16_t>(number.value_or(0)));
      // 65543 is 65536 + 7 and names switch 7; 65535 becomes -1 and turns switch 1 off. "-0" is
      // plain 0 and turns switch 0 on, so turning that one off takes "-i". Numbers outside the
      // range change nothing, which keeps the index inside the array.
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
  std::vector<std::string> rest;  // the demo and its switches
  bool optionsEnded = false;
  for (size_t at = 0; at < parameters.size(); ++at) {
    const std::string& parameter = parameters[at];
    if (!optionsEnded && parameter == "--") {
      optionsEnded = true;
      continue;
    }
    // Shared options are stored in `settings`, and `at` moves past a value that is taken: after
    // "-o x.txt" the next parameter looked at is the demo. Past "--" the default WordOption counts
    // as kNone, so even "-q" is kept as a plain parameter.
    const demotools::WordOption word =
        optionsEnded ? demotools::WordOption{}
                     : demotools::TakeWordOption(kOwnOptions, parameters, at, settings);
    switch (word.outcome) {
      case demotools::WordOutcome::kNone:
        rest.push_back(parameter);
        break;
      case demotools::WordOutcome::kOwn:  // --json, the only one
        settings.json = true;
        break;
      case demotools::WordOutcome::kShared:
        break;
      // Help, version and usage errors end the walk at once: the first of them decides, before the
      // demo and the switches are read.
      case demotools::WordOutcome::kHelp:
        settings.action = DumpAction::kHelp;
        return settings;
      case demotools::WordOutcome::kVersion:
        settings.action = DumpAction::kVersion;
        return settings;
      case demotools::WordOutcome::kUsageError:
        settings.action = DumpAction::kUsage;
        settings.usageError = "msgdump: " + word.match.error;
        return settings;
    }
  }
  if (rest.empty()) {
    settings.action = DumpAction::kUsage;
    return settings;
  }
  const std::string& first = rest.front();
  settings.demoParameter = first;
  settings.standardInput = first == kStandardInputName;
  settings.demoFileName =
      demotools::HasExtension(first) || settings.standardInput ? first : first + ".dem";
  // Derived even when -o or standard input makes it needless; DumpDemo opens it just when neither
  // applies.
  settings.dumpFileName = demotools::CutExtension(first) + (settings.json ? ".jsonl" : ".txt");
  ParseDumpOptions({rest.begin() + 1, rest.end()}, settings.switches, &settings.warnings);
  return settings;
}

// A named output wins over the rule for standard input: "- -o d.txt" writes the file. RunDump
// picks the console and DumpDemo the sink by this one answer, which keeps console text out of a
// dump on standard output.
bool DumpsToStandardOutput(const DumpSettings& settings) {
  return settings.output == kStandardOutputName || (settings.output.empty() && settings.standardInput);
}

std::vector<std::string> UsageText() {
  std::vector<std::string> lines = {
      "msgdump version " + std::string(demotools::ProgramVersion()) +
          " - one text line for every server message of a Quake demo",
      "",
      "Usage: msgdump [option ...] <demofile> [switch ...]",
      "",
      "<demofile> is the demo; \".dem\" is added when its name has no extension. The",
      "dump goes to the demo's name with its extension (after the last \".\") replaced",
      "by \".txt\" (\".jsonl\" with --json). \"-\" is standard input, whose dump goes to",
      "-o FILE or to standard output.",
      "",
      "Options, anywhere before \"--\":",
      "  -o FILE, --output FILE  write the dump to FILE; \"-\" writes it to standard",
      "                          output and the console text to standard error",
      "  -q, --quiet             show no progress",
      "  --utf8                  write the dump as UTF-8 text with LF line ends",
      "  --json                  write one JSON object per dumped message or block",
      "                          header instead, each on a line (JSON Lines); the same",
      "                          switches apply, and --utf8 changes nothing",
      "  -h, --help              show this text",
      "  --version               show the program's name and version",
      "  --                      the parameters after it are the demo and its switches",
      "",
      "Switches, taken in order; a later one overrides an earlier one:",
      "  b, -b   block header lines on, off",
      "  i, -i   invalid-id lines on, off",
      "  e, -e   UpdateEntity lines on, off",
      "  all     every switch on",
      "  N, -N   switch N on, off; any other word counts as 0:",
  };
  std::vector<int> numbers;
  for (int n = 0; n < kSwitchCount; ++n) {
    if (!demotools::SwitchName(n).empty()) numbers.push_back(n);
  }
  // Three columns, read downwards, as wide as the longest name.
  constexpr size_t kColumns = 3;
  size_t width = 0;
  for (int n : numbers) width = std::max(width, demotools::SwitchName(n).size());
  // Rounds up so that a partly filled last column keeps its rows: 7 names give (7 + 2) / 3 = 3
  // rows, with the indices 0 3 6, then 1 4, then 2 5.
  const size_t rows = (numbers.size() + kColumns - 1) / kColumns;
  for (size_t row = 0; row < rows; ++row) {
    std::string line = " ";
    for (size_t column = 0; column < kColumns; ++column) {
      const size_t index = column * rows + row;
      if (index >= numbers.size()) break;
      std::string number = std::to_string(numbers[index]);
      std::string name(demotools::SwitchName(numbers[index]));
      // A column takes 3 + 1 + width + 2 characters and the line starts with one blank. With the
      // last column's padding trimmed, a longest name of 21 characters still fits in 80: 1 + 3 *
      // 27 - 2.
      line += std::string(3 - std::min<size_t>(3, number.size()), ' ') + number + " " + name +
              std::string(width + 2 - name.size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  lines.insert(lines.end(), {
      "",
      "Exit status: 0 the dump was written, 2 no demo was given or it was not found",
      "(or an unknown option), 3 a directory of its path was not found, 4 too many",
      "open files, 5 access denied (or the dump would replace the demo), 100 a read",
      "error (a cut or damaged demo), 101 a write error. Ctrl-C, SIGTERM, SIGHUP and",
      "SIGQUIT end the program by that signal (a shell shows 128+N, 130 for Ctrl-C).",
  });
  return lines;
}

std::string VersionLine() { return "msgdump " + std::string(demotools::ProgramVersion()); }

}  // namespace msgdump
