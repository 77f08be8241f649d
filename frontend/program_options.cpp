#include "frontend/program_options.h"

namespace demotools {

OptionMatch MatchProgramOption(std::span<const ProgramOption> table,
                               const std::vector<std::string>& parameters, size_t at) {
  using Value = ProgramOption::Value;
  OptionMatch match;
  const std::string_view parameter = parameters[at];
  for (const ProgramOption& option : table) {
    const bool isLong = parameter == option.longWord;
    const bool isShort = !option.shortWord.empty() && parameter == option.shortWord;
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

}  // namespace demotools
