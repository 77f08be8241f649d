/*
 * Tests the matcher alone on a small table, then TakeWordOption, which adds the shared options,
 * the moving index and the refusal of unknown words. Both run from tables of cases that start at
 * parameter 0.
 */
#include "frontend/program_options.h"

#include <gtest/gtest.h>

#include <array>

namespace demotools {
namespace {

// One row for every kind of value. The ids start at 1 because the cases use 0 for no match.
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
  // "--output=a=b" splits at the first "=" only. An empty value after "-o" is an error but still
  // counts two parameters used, while "-q" leaves the "x" behind it alone, and "--json" never
  // reaches for the next parameter.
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

// The options both programs take come first and are applied; a program's own are named.
TEST(ProgramOptions, TakesTheSharedWordsAndNamesTheProgramsOwn) {
  constexpr std::array kOwn = {
      ProgramOption{"--json", "", ProgramOption::Value::kOptional, 7},
      ProgramOption{"--take", "", ProgramOption::Value::kRequired, 8},
  };
  struct Case {
    std::vector<std::string> parameters;
    WordOutcome outcome;
    size_t at;  // after the call, from 0
    int ownId;  // 0: none
    SharedOptions shared;
  };
  // `at` becomes 1 only where the value was a parameter of its own. In the "-h" row the "-o"
  // without a value goes unnoticed, since one call looks at one option. "--take" without its value
  // gives the same outcome as an unknown word.
  const Case cases[] = {
      {{"-o", "r.txt", "demo"}, WordOutcome::kShared, 1, 0, {"r.txt", false, false}},
      {{"--output=-"}, WordOutcome::kShared, 0, 0, {"-", false, false}},
      {{"-q"}, WordOutcome::kShared, 0, 0, {"", true, false}},
      {{"--utf8"}, WordOutcome::kShared, 0, 0, {"", false, true}},
      {{"-h", "-o"}, WordOutcome::kHelp, 0, 0, {}},
      {{"--version"}, WordOutcome::kVersion, 0, 0, {}},
      {{"-o"}, WordOutcome::kUsageError, 0, 0, {}},
      {{"--take"}, WordOutcome::kUsageError, 0, 0, {}},
      {{"--json=-"}, WordOutcome::kOwn, 0, 7, {}},
      {{"--take", "x"}, WordOutcome::kOwn, 1, 8, {}},
      // A word that no table holds is refused, whatever it resembles; "-x" and "--" are not words.
      {{"--UTF8"}, WordOutcome::kUsageError, 0, 0, {}},
      {{"--jsno"}, WordOutcome::kUsageError, 0, 0, {}},
      {{"--json-"}, WordOutcome::kUsageError, 0, 0, {}},
      {{"--"}, WordOutcome::kNone, 0, 0, {}},
      {{"-x"}, WordOutcome::kNone, 0, 0, {}},
      {{"-"}, WordOutcome::kNone, 0, 0, {}},
      {{"/C60"}, WordOutcome::kNone, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters[0]);
    // Fresh for every case, so a setting left by one row cannot satisfy the next.
    size_t at = 0;
    SharedOptions shared;
    const WordOption word = TakeWordOption(kOwn, c.parameters, at, shared);
    EXPECT_EQ(word.outcome, c.outcome);
    EXPECT_EQ(at, c.at);
    // The match has no option for kNone and for unknown words, so the pointer is followed for kOwn
    // alone.
    EXPECT_EQ(word.outcome == WordOutcome::kOwn ? word.match.option->id : 0, c.ownId);
    // Compared in every row, which also shows that errors, help and a program's own options leave
    // the shared settings at their defaults.
    EXPECT_EQ(shared.output, c.shared.output);
    EXPECT_EQ(shared.quiet, c.shared.quiet);
    EXPECT_EQ(shared.utf8, c.shared.utf8);
  }
}

}  // namespace
}  // namespace demotools
