// The word options that the programs take beside their own old-style parameters: a long word
// ("--output"), perhaps a short one ("-o"), and perhaps a value, given as the next parameter or
// after "=" behind the long word. The options both programs take (help, version, output, quiet,
// the UTF-8 view) are in one table here; each program lists its own in a table of its own, so
// adding one is adding a row.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace demotools {

// One row of a table of word options.
struct ProgramOption {
  enum class Value {
    kNone,      // "--quiet", "-q"
    kRequired,  // "--output FILE", "--output=FILE", "-o FILE"
    kOptional,  // "--word" alone, or "--word=VALUE"
  };
  std::string_view longWord;   // compared exactly, with its two dashes
  std::string_view shortWord;  // compared exactly; empty when there is none
  Value value;
  int id;  // what the program does with it
};

// What one parameter is, measured against a table of options.
struct OptionMatch {
  const ProgramOption* option = nullptr;  // null: the parameter is none of the table's options
  std::string value;                      // the value given, if any
  bool hasValue = false;
  size_t used = 1;    // the parameters taken, the option's own word included
  std::string error;  // not empty: the option lacks the value it needs (or it is empty)
};

// Matches parameters[at] (and, for a value, the parameter after it) against the table.
OptionMatch MatchProgramOption(std::span<const ProgramOption> table,
                               const std::vector<std::string>& parameters, size_t at);

// The value of the output option that names standard output.
inline constexpr const char* kStandardOutputName = "-";
// The demo name that stands for standard input.
inline constexpr const char* kStandardInputName = "-";

// What the word options both programs take ask for; each program's settings extend it.
struct SharedOptions {
  std::string output;  // "-o FILE", "--output FILE", "--output=FILE"; empty when not given
  bool quiet = false;  // "-q", "--quiet": no progress text
  bool utf8 = false;   // "--utf8": the output in the UTF-8 view
};

// What one parameter is among the word options.
enum class WordOutcome {
  kNone,        // no word option: an old-style option or a name
  kShared,      // an option both programs take, now applied to the shared settings
  kOwn,         // one of the program's own options, which the match names
  kHelp,        // "-h", "--help"
  kVersion,     // "--version"
  kUsageError,  // an option without the value it needs, or a word ("--" and more) that no table
                // holds, as the match's error says
};

// What one parameter turned out to be, and the match that says so.
struct WordOption {
  WordOutcome outcome = WordOutcome::kNone;
  OptionMatch match;
};

// Matches parameters[at] against the options both programs take and then against `own`, applies
// a shared one to `shared`, and moves `at` onto the last parameter taken (an option's value). A
// parameter that starts with "--" and is none of them is refused: a mistyped option must not
// pass for a name or be dropped.
WordOption TakeWordOption(std::span<const ProgramOption> own,
                          const std::vector<std::string>& parameters, size_t& at,
                          SharedOptions& shared);

}  // namespace demotools
