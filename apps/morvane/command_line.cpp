/*
 * Turns the program's parameters into one AnalyzerSettings value and supplies the help and version
 * texts. ParseCommandLine walks the parameters from left to right and offers each one first to the
 * job switch, then to the word options, then to the old-style letter options; what nobody claims
 * becomes a demo through NamesOfDemo. Help, version and usage errors found on the way end the walk
 * at once. Combinations of options are judged after the walk, since options may come in any order.
 * Nothing is printed here: warnings and the error text travel in the settings, and RunAnalyzer
 * writes them.
 */
#include "apps/morvane/command_line.h"

#include <algorithm>
#include <array>
#include <optional>

#include "frontend/file_names.h"
#include "frontend/option_value.h"
#include "frontend/program_options.h"
#include "support/program_version.h"
#include "support/text.h"

namespace morvane {
namespace {

using demotools::ProgramOption;

// Ids stored in the rows of kOwnOptions and switched on in ParseCommandLine. kJsonOption has no
// case of its own there: it takes the default branch to the code after the inner switch, so a new
// id without a case would be handled as --json.
enum OwnOptionId {
  kJsonOption,
  kHtmlOption,
  kDatabaseOption,
  kReportOption,
  kJobsOption,
  kSeasonOption,
  kSeasonJsonOption,
  kAliasesOption,
};

// The analyzer's own word options beside those both programs take; each is compared exactly as
// typed, before any upper-casing.
constexpr std::array kOwnOptions = {
    ProgramOption{"--json", "", ProgramOption::Value::kOptional, kJsonOption},
    ProgramOption{"--html", "", ProgramOption::Value::kNone, kHtmlOption},
    ProgramOption{"--db", "", ProgramOption::Value::kRequired, kDatabaseOption},
    ProgramOption{"--report", "", ProgramOption::Value::kNone, kReportOption},
    ProgramOption{"--jobs", "", ProgramOption::Value::kRequired, kJobsOption},
    ProgramOption{"--season", "", ProgramOption::Value::kRequired, kSeasonOption},
    ProgramOption{"--season-json", "", ProgramOption::Value::kRequired, kSeasonJsonOption},
    ProgramOption{"--aliases", "", ProgramOption::Value::kRequired, kAliasesOption},
};

// The most worker threads an import takes.
constexpr int32_t kMostJobs = 256;

// The job count of "--jobs N" or "-j N": a whole number from 1 to kMostJobs, else none.
std::optional<int32_t> JobCount(const std::string& text) {
  // The limit of three characters comes before std::stoi, so the conversion can neither overflow
  // nor throw. "0256" is refused for its length, "007" gives 7, and "300" passes here but fails
  // the range check below.
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int32_t jobs = std::stoi(text);
  if (jobs < 1 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

// With --db, "-j N" and "-jN" give the job count; elsewhere "-j" stays the JSON switch.
bool TakeJobSwitch(const std::vector<std::string>& parameters, size_t& at,
                   AnalyzerSettings& settings) {
  // Returns false without changing anything when no valid count follows, and the parameter then
  // goes on to the other options. With "-j 300" the count is out of range, so "-j" is left to them
  // and "300" is looked at as a parameter of its own.
  const std::string& parameter = parameters[at];
  if (parameter.size() > 2 && parameter.starts_with("-j") && JobCount(parameter.substr(2))) {
    settings.jobs = *JobCount(parameter.substr(2));
    return true;
  }
  if (parameter == "-j" && at + 1 < parameters.size() && JobCount(parameters[at + 1])) {
    settings.jobs = *JobCount(parameters[at + 1]);
    // Steps over the count; the loop in ParseCommandLine then steps past it. Without this, the "4"
    // of "-j 4" would be taken as a demo name.
    ++at;
    return true;
  }
  return false;
}

std::string Warning(const std::string& text) { return "morvane: warning: " + text; }

// The old-style options: "/" or "-", a letter in either case, and for a number its value; a
// switch letter takes no value and turns its report on beside the text report.
struct LetterOption {
  char letter;                          // upper case
  int32_t AnalyzerSettings::*number;    // set to the option's value; null for a switch
  const char* whenNotANumber;           // what a value that is no number means
  SideTarget AnalyzerSettings::*side;   // the switch's report
};
// A row sets either `number` together with `whenNotANumber`, or `side` alone. ApplyLetterOption
// relies on this: when `side` is null it writes through `number` and may append `whenNotANumber`,
// without checking either for null.
constexpr LetterOption kLetterOptions[] = {
    {'C', &AnalyzerSettings::cutoff, "the cutoff is off", nullptr},
    {'T', &AnalyzerSettings::graphTimeUnit, "the graph unit follows from the game", nullptr},
    {'J', nullptr, nullptr, &AnalyzerSettings::json},
    {'H', nullptr, nullptr, &AnalyzerSettings::html},  // "-h" alone is the help word
};

// Applies an old-style option; the whole parameter is upper-cased first.
void ApplyLetterOption(const std::string& given, AnalyzerSettings& settings) {
  const std::string parameter = demotools::UpperCase(given);
  if (parameter.size() < 2) return;  // a lone "/" or "-" names no option
  for (const LetterOption& option : kLetterOptions) {
    // Just the character after the "/" or "-" picks the row, so "/c300" becomes "/C300", matches
    // 'C' and leaves "300" as the value.
    if (parameter[1] != option.letter) continue;
    // Text after a switch letter is not looked at: "/Jx" has the same effect as "/J".
    if (option.side != nullptr) {
      settings.*option.side = SideTarget::kBesideReport;
      return;
    }
    const std::string_view value = std::string_view(parameter).substr(2);
    std::optional<int32_t> number = demotools::ParseOptionValue(value);
    // Zero is stored when the value does not parse, which is the state the row's `whenNotANumber`
    // text describes. It also replaces a number set by an earlier option of the same letter.
    settings.*option.number = number.value_or(0);
    if (!number) {
      // The warning quotes `given`, so users see the parameter as they typed it and not its
      // upper-cased form.
      settings.warnings.push_back(Warning(given + ": \"" + given.substr(2) +
                                          "\" is not a whole number, so " +
                                          option.whenNotANumber));
    }
    return;
  }
  settings.warnings.push_back(Warning("unknown option " + given + " is ignored"));
}

// True when the parameter is an old-style option: it starts with "-", or with "/" and holds no
// other "/" (which would make it an absolute path).
bool IsLetterOption(const std::string& parameter) {
  if (parameter.empty()) return false;
  if (parameter[0] == '-') return true;
  // The search starts at 1 to pass over the leading "/". "/C300" is an option and "/tmp/a.dem" is
  // a path, while "/demo" counts as an option too and ends in the unknown-option warning.
  return parameter[0] == '/' && parameter.find('/', 1) == std::string::npos;
}

}  // namespace

// For "Game" the spelled name is "Game.dem", the base name "GAME", and the names built on it are
// "GAME.dem", "GAME.txt", "GAME.json" and "GAME.html". The demo lookup tries the spelled name
// first and the upper-cased one after it. An empty parameter is allowed and gives ".dem".
DemoNames NamesOfDemo(const std::string& parameter) {
  DemoNames names;
  names.given = parameter;
  names.spelledFileName = demotools::CutExtension(parameter) + ".dem";
  names.demoBaseName = demotools::CutExtension(demotools::UpperCase(parameter));
  names.demoFileName = names.demoBaseName + ".dem";
  names.reportFileName = names.demoBaseName + ".txt";
  names.jsonFileName = names.demoBaseName + ".json";
  names.htmlFileName = names.demoBaseName + ".html";
  return names;
}

AnalyzerSettings ParseCommandLine(const std::vector<std::string>& parameters) {
  AnalyzerSettings settings;
  if (parameters.empty()) {
    settings.action = Action::kHelp;
    return settings;
  }
  bool optionsEnded = false;
  // Looked for ahead of the loop because --db may come after the "-j" whose meaning it changes, as
  // in "-j 4 --db FILE".
  const bool withDatabase =
      std::any_of(parameters.begin(), parameters.end(), [](const std::string& p) {
        return p == "--db" || p.starts_with("--db=");
      });
  for (size_t at = 0; at < parameters.size(); ++at) {
    const std::string& parameter = parameters[at];
    // Tested before everything else, so after "--" even a name that starts with "-" or holds a "?"
    // is a demo.
    if (optionsEnded) {
      settings.demos.push_back(NamesOfDemo(parameter));
      continue;
    }
    if (parameter == "--") {
      optionsEnded = true;
      continue;
    }
    // A "?" anywhere in the parameter asks for help, not just "/?"; a demo name that holds one has
    // to come after "--".
    if (parameter.find('?') != std::string::npos) {
      settings.action = Action::kHelp;
      return settings;
    }
    // Must come before the word and letter options, where "-j" would turn on the JSON report.
    if (withDatabase && TakeJobSwitch(parameters, at, settings)) continue;
    const demotools::WordOption word =
        demotools::TakeWordOption(kOwnOptions, parameters, at, settings);
    // Inside this switch `break` lets the parameter go on to the letter options and demo names
    // below, while `continue` ends its handling and moves the outer loop to the next one.
    switch (word.outcome) {
      case demotools::WordOutcome::kNone:
        break;
      case demotools::WordOutcome::kShared:
        continue;
      case demotools::WordOutcome::kHelp:
        settings.action = Action::kHelp;
        return settings;
      case demotools::WordOutcome::kVersion:
        settings.action = Action::kVersion;
        return settings;
      case demotools::WordOutcome::kUsageError:
        settings.action = Action::kUsageError;
        settings.usageError = "morvane: " + word.match.error;
        return settings;
      case demotools::WordOutcome::kOwn:
        switch (word.match.option->id) {
          case kHtmlOption:
            settings.html = SideTarget::kBesideReport;
            continue;
          case kDatabaseOption:
            settings.database = word.match.value;
            continue;
          case kReportOption:
            settings.report = true;
            continue;
          case kJobsOption:
            // Unlike the "-j" forms, a bad count is an error here: "--jobs 0" and "--jobs 257"
            // both stop the parsing. The check also guarantees that the optional dereferenced
            // below holds a value.
            if (!JobCount(word.match.value)) {
              settings.action = Action::kUsageError;
              settings.usageError = "morvane: --jobs takes a whole number from 1 to " +
                                    std::to_string(kMostJobs) + ", not \"" + word.match.value +
                                    "\"";
              return settings;
            }
            settings.jobs = *JobCount(word.match.value);
            continue;
          case kSeasonOption:
            settings.seasonPage = word.match.value;
            continue;
          case kSeasonJsonOption:
            settings.seasonJson = word.match.value;
            continue;
          case kAliasesOption:
            settings.aliases = word.match.value;
            continue;
          default:
            break;
        }
        // Reached by --json alone, as the cases above all continue or return. "--json" writes
        // beside the report, "--json=-" goes to standard output, and "--json=x.json" is refused.
        if (word.match.hasValue && word.match.value != kStandardOutputName) {
          settings.action = Action::kUsageError;
          settings.usageError = "morvane: --json takes no value but \"-\" (standard output)";
          return settings;
        }
        // The last JSON option wins: "--json=- /J" ends with the report beside the demo.
        settings.json =
            word.match.hasValue ? SideTarget::kStandardOutput : SideTarget::kBesideReport;
        continue;
    }
    if (IsLetterOption(parameter)) {
      ApplyLetterOption(parameter, settings);
    } else {
      settings.demos.push_back(NamesOfDemo(parameter));
    }
  }
  // A job count of 0 can stand for "not given" because JobCount never returns it.
  const bool seasonOnly = !settings.seasonPage.empty() || !settings.seasonJson.empty() ||
                          settings.report || settings.jobs != 0 || !settings.aliases.empty();
  // The first rule that is broken supplies the message. The -o rules further down therefore apply
  // to runs without a database, as -o together with --db has already been refused.
  if (settings.database.empty() && seasonOnly) {
    settings.action = Action::kUsageError;
    settings.usageError =
        "morvane: --season, --season-json, --aliases, --report and --jobs need --db FILE";
  } else if (!settings.database.empty() &&
             (!settings.output.empty() || settings.json == SideTarget::kStandardOutput)) {
    settings.action = Action::kUsageError;
    settings.usageError = "morvane: with --db every report goes beside its demo (no -o, no --json=-)";
  } else if (settings.output == kStandardOutputName &&
             settings.json == SideTarget::kStandardOutput) {
    settings.action = Action::kUsageError;
    settings.usageError = "morvane: the report and the JSON report cannot both go to standard output";
  } else if (!settings.output.empty() && settings.demos.size() > 1) {
    // One output file cannot take the reports of several demos. A command line with no demo at all
    // passes this check; RunAnalyzer then adds the empty name.
    settings.action = Action::kUsageError;
    settings.usageError = "morvane: -o names the report of one demo, but " +
                          std::to_string(settings.demos.size()) + " demos were given";
  }
  return settings;
}

// One string per output line, an empty one for a blank line. The text is written by hand and not
// built from kOwnOptions or kLetterOptions, so a change to an option there has to be repeated
// here.
std::vector<std::string> HelpText() {
  return {
      "Morvane version " + std::string(demotools::ProgramVersion()) +
          " - deathmatch demo statistics",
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
      "",
      "Several demos may be given: each gets its own report, and the options apply",
      "to all of them. A name that starts with \"/\" and holds another \"/\" is an",
      "absolute path; after \"--\" every parameter is a demo name.",
      "",
      "  -o FILE, --output FILE  write the report of the one demo to FILE; with \"-\" to",
      "                          standard output (the console text to standard error)",
      "  -q, --quiet             show no progress",
      "  --utf8                  write the report as UTF-8 text with LF line ends",
      "  --json, /J              also write the JSON report BASE.json beside the report",
      "  --json=-                write the JSON report to standard output instead",
      "  --html, /H              also write the HTML page BASE.html beside the report",
      "  --db FILE               add the games of the demos (a directory: its *.dem",
      "                          files) to the season database FILE; only the database",
      "                          is written, demos already in it are skipped",
      "  -j N, --jobs N          with --db: analyze N demos at once (default: cores)",
      "  --report                with --db: also write each demo's report beside it",
      "  --season PAGE.html      with --db: write the season's page from the database",
      "  --season-json FILE      with --db: write the season's figures as JSON",
      "  --aliases FILE          with --season: lines \"name = other name, ...\" name one",
      "                          player",
      "  -h, --help              show this text",
      "  --version               show the program's name and version",
      "",
      "Exit status: 0 the report was written, 1 the demo does not exist, 2 the command",
      "line cannot run, 3 to 5 a file could not be opened or created, 100 a read",
      "error (a cut or damaged demo), 101 a write error, 207 a game time beyond",
      "32-bit seconds; Ctrl-C ends the program by SIGINT (a shell shows 130). With",
      "several demos: the status of the first that failed. With --db: 0 when every",
      "demo is in the database, 6 when the database is another program's or of a",
      "newer version.",
  };
}

// Takes the version from the same call as the first line of HelpText, so the two agree. The test
// of RunAnalyzer compares this line exactly, version number included.
std::string VersionLine() { return "morvane " + std::string(demotools::ProgramVersion()); }

}  // namespace morvane
