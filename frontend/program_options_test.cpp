#include "frontend/program_options.h"

#include <gtest/gtest.h>

#include <array>

namespace demotools {
namespace {

constexpr std::array kTable = {
    ProgramOption{"--output", "-o", ProgramOption::Value::kRequired, 1},
    ProgramOption{"--quiet", "-q", ProgramOption::Value::kNone, 2},
    ProgramOption{"--json", "", ProgramOption::Value::kOptional, 3},
};

TEST(ProgramOptions, MatchesWordsAndTheirValues) {
  struct Case {
    std::vector<std::string> parameters;
    int id;  // 0: no option
    const char* value;
    size_t used;
    bool error;
  };
  const Case cases[] = {
      {{"-o", "r.txt"}, 1, "r.txt", 2, false},
      {{"--output", "-"}, 1, "-", 2, false},
      {{"--output=a=b"}, 1, "a=b", 1, false},
      {{"--output="}, 1, "", 1, true},
      {{"-o", ""}, 1, "", 2, true},
      {{"-o"}, 1, "", 1, true},
      {{"-q", "x"}, 2, "", 1, false},
      {{"--quiet=yes"}, 0, "", 1, false},
      {{"--json"}, 3, "", 1, false},
      {{"--json=-"}, 3, "-", 1, false},
      {{"--jsonx"}, 0, "", 1, false},
      {{"-O", "r.txt"}, 0, "", 1, false},
      {{"--outputx", "r"}, 0, "", 1, false},
      {{"demo"}, 0, "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters[0]);
    OptionMatch match = MatchProgramOption(kTable, c.parameters, 0);
    EXPECT_EQ(match.option ? match.option->id : 0, c.id);
    EXPECT_EQ(match.value, c.value);
    EXPECT_EQ(match.used, c.used);
    EXPECT_EQ(!match.error.empty(), c.error);
  }
}

}  // namespace
}  // namespace demotools
