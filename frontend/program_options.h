// The word options that both programs take beside their own old-style parameters: a long word
// ("--output"), perhaps a short one ("-o"), and perhaps a value, given as the next parameter or
// after "=" behind the long word. Each program lists its options in a table; adding one is adding
// a row.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace demotools {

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

}  // namespace demotools
