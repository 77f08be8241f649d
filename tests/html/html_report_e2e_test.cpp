// The analyzer run as a program with its HTML switch: the page lands beside the report under the
// report's name rules, and the text and JSON reports come out the same with or without it.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

std::string ExampleDemo() { return ReadFile(EXAMPLE_DEMO); }

// Succeeds only if every byte was accepted and the close worked, since fclose may be what writes
// the last buffered bytes. It stands first in the condition so that the file is closed even after
// a short write.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

TEST(HtmlSwitch, ThePageLandsBesideTheReport) {
  // Each case pairs the arguments with the exact directory contents afterwards. The page takes the
  // report's name with only the last extension changed: out.v2.txt gives out.v2.html.
  const struct {
    std::vector<std::string> args;
    std::set<std::string> files;
  } cases[] = {
      {{"duel1"}, {"DUEL1.dem", "DUEL1.txt"}},
      {{"duel1", "--html"}, {"DUEL1.dem", "DUEL1.txt", "DUEL1.html"}},
      {{"/H", "duel1.dem"}, {"DUEL1.dem", "DUEL1.txt", "DUEL1.html"}},
      {{"-H", "Duel1"}, {"DUEL1.dem", "DUEL1.txt", "DUEL1.html"}},
      {{"duel1", "-o", "out.v2.txt", "/h"}, {"DUEL1.dem", "out.v2.txt", "out.v2.html"}},
      {{"duel1", "--html", "--json"}, {"DUEL1.dem", "DUEL1.txt", "DUEL1.html", "DUEL1.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A new directory for each case keeps files of an earlier run out of the exact comparison
    // below.
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "DUEL1.dem", ExampleDemo()));
    const RunResult run = RunProgram(MORVANE_BIN, c.args, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(FileNames(dir.path()), c.files);
    for (const char* page : {"DUEL1.html", "out.v2.html"}) {
      if (c.files.count(page) != 0) {
        // Searching backwards from position 0 can match only at the start, so 0 means that the
        // page begins with the doctype.
        EXPECT_EQ(ReadFile(dir / page).rfind("<!DOCTYPE html>\n", 0), 0u);
      }
    }
  }
}

// A file that already matches the page's name ignoring case is the one replaced, as the report's
// file is.
TEST(HtmlSwitch, AnExistingPageIsReusedIgnoringCase) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "DUEL1.dem", ExampleDemo()));
  // The old page is a long run of one letter, so any part of it that survived the run would be
  // easy to find.
  ASSERT_TRUE(WriteFile(dir / "duel1.Html", std::string(100000, 'x')));
  const RunResult run = RunProgram(MORVANE_BIN, {"duel1", "/h"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  // The exact set also shows that no second page named DUEL1.html was made.
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"DUEL1.dem", "DUEL1.txt", "duel1.Html"}));
  const std::string page = ReadFile(dir / "duel1.Html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  // Looks for 51 x's in a row, which would be left over from the old content.
  EXPECT_EQ(page.find('x' + std::string(50, 'x')), std::string::npos);
}

TEST(HtmlSwitch, TheOtherReportsAndTheConsoleStayTheSame) {
  // Two directories let both runs use the same file names, so their console texts can be compared
  // as they are.
  TempDir plain;
  TempDir withPage;
  for (const TempDir* dir : {&plain, &withPage}) {
    ASSERT_TRUE(WriteFile(*dir / "DUEL1.dem", ExampleDemo()));
  }
  const RunResult before = RunProgram(MORVANE_BIN, {"duel1", "--json", "/T10"}, plain.path());
  const RunResult after =
      RunProgram(MORVANE_BIN, {"duel1", "--html", "--json", "/T10"}, withPage.path());
  EXPECT_EQ(before.exitCode, 0);
  EXPECT_EQ(after.exitCode, 0);
  EXPECT_EQ(after.console, before.console);
  EXPECT_EQ(ReadFile(withPage / "DUEL1.txt"), ReadFile(plain / "DUEL1.txt"));
  EXPECT_EQ(ReadFile(withPage / "DUEL1.json"), ReadFile(plain / "DUEL1.json"));
  // Shows that the switch took effect in the second run; had it been ignored, the comparisons
  // above would prove nothing.
  EXPECT_FALSE(ReadFile(withPage / "DUEL1.html").empty());
}

}  // namespace
}  // namespace e2e
