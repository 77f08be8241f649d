/*
 * Recognises word options in a parameter list. TakeWordOption looks in the shared table first and
 * in the caller's table only when that finds nothing, so a shared word wins over an own one of the
 * same spelling. MatchProgramOption just reports what it found; the index and the shared settings
 * change in TakeWordOption, and only once the match carries no error.
 */
#include "frontend/program_options.h"

#include <array>

namespace demotools {
namespace {

// These ids need to differ only among themselves: the switch below is reached for shared matches
// alone, so a program's own ids may repeat the numbers.
enum SharedOptionId { kHelpOption, kVersionOption, kOutputOption, kQuietOption, kUtf8ViewOption };

// The options both programs take; each is compared exactly as typed, before any upper-casing.
constexpr std::array kSharedOptions = {
    ProgramOption{"--help", "-h", ProgramOption::Value::kNone, kHelpOption},
    ProgramOption{"--version", "", ProgramOption::Value::kNone, kVersionOption},
    ProgramOption{"--output", "-o", ProgramOption::Value::kRequired, kOutputOption},
    ProgramOption{"--quiet", "-q", ProgramOption::Value::kNone, kQuietOption},
    ProgramOption{"--utf8", "", ProgramOption::Value::kNone, kUtf8ViewOption},
};

}  // namespace

// `at` must be a valid index. The match points at its row in `table`, so the table has to outlive
// the result.
OptionMatch MatchProgramOption(std::span<const ProgramOption> table,
                               const std::vector<std::string>& parameters, size_t at) {
  using Value = ProgramOption::Value;
  OptionMatch match;
  const std::string_view parameter = parameters[at];
  for (const ProgramOption& option : table) {
    const bool isLong = parameter == option.longWord;
    const bool isShort = !option.shortWord.empty() && parameter == option.shortWord;
    // The size test comes first so that the character behind the long word exists. "--outputx"
    // fails on the "=", and a kNone option never takes this form, so "--quiet=yes" matches no row.
    const bool withEquals = option.value != Value::kNone &&
                            parameter.size() > option.longWord.size() &&
                            parameter.starts_with(option.longWord) &&
                            parameter[option.longWord.size()] == '=';
    if (!isLong && !isShort && !withEquals) continue;
    match.option = &option;
    if (withEquals) {
      match.value = std::string(parameter.substr(option.longWord.size() + 1));
      match.hasValue = true;
    } else if (option.value == Value::kRequired) {
      if (at + 1 < parameters.size()) {
        // The next parameter is taken whatever it looks like: "-o -q" makes "-q" the value.
        match.value = parameters[at + 1];
        match.hasValue = true;
        match.used = 2;
      } else {
        match.error = "option " + std::string(parameter) + " needs a value";
      }
    }
    if (option.value == Value::kRequired && match.hasValue && match.value.empty()) {
      match.error = "option " + std::string(option.longWord) + " needs a value that is not empty";
    }
    return match;
  }
  return match;
}

WordOption TakeWordOption(std::span<const ProgramOption> own,
                          const std::vector<std::string>& parameters, size_t& at,
                          SharedOptions& shared) {
  WordOption word;
  word.match = MatchProgramOption(kSharedOptions, parameters, at);
  const bool isShared = word.match.option != nullptr;
  if (!isShared) word.match = MatchProgramOption(own, parameters, at);
  if (!word.match.option) {
    const std::string& parameter = parameters[at];
    // "--" alone and single-dash words such as "-x" pass through as kNone for the caller to
    // interpret.
    if (parameter.size() > 2 && parameter.starts_with("--")) {
      word.outcome = WordOutcome::kUsageError;
      word.match.error = "unknown option " + parameter + " (--help lists the options)";
    }
    return word;
  }
  if (!word.match.error.empty()) {
    word.outcome = WordOutcome::kUsageError;
    return word;
  }
  // `used` counts the option's own word, so "-o r.txt" at 0 moves `at` to 1, and the caller still
  // has to step past it.
  at += word.match.used - 1;
  word.outcome = isShared ? WordOutcome::kShared : WordOutcome::kOwn;
  if (!isShared) return word;
  switch (word.match.option->id) {
    case kHelpOption:
      word.outcome = WordOutcome::kHelp;
      break;
    case kVersionOption:
      word.outcome = WordOutcome::kVersion;
      break;
    case kOutputOption:
      shared.output = word.match.value;
      break;
    case kQuietOption:
      shared.quiet = true;
      break;
    case kUtf8ViewOption:
      shared.utf8 = true;
      break;
  }
  return word;
}

}  // namespace demotools
