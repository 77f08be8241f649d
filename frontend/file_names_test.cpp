/*
 * Runs one table of path names through both functions, so that the test for an extension and the
 * name left after cutting it are held to the same rule.
 */
#include "frontend/file_names.h"

#include <gtest/gtest.h>

namespace demotools {
namespace {

TEST(FileNames, ExtensionIsFoundInTheLastComponentOnly) {
  struct Case {
    const char* name;
    bool hasExtension;
    const char* base;
  };
  // "/home/q/v1.2/duel1" stays whole because its last dot stands before its last slash. A leading
  // dot counts too, so ".dem" is cut to an empty text.
  const Case cases[] = {
      {"demo", false, "demo"},
      {"demo.dem", true, "demo"},
      {"demo.x.y", true, "demo.x"},
      {"Final Match v1.2.dem", true, "Final Match v1.2"},
      {"Final Match v1.2", true, "Final Match v1"},
      {"clan.war.2024.dem", true, "clan.war.2024"},
      {"/home/q/v1.2/duel1", false, "/home/q/v1.2/duel1"},
      {"./demo", false, "./demo"},
      {"../x/demo", false, "../x/demo"},
      {"../x.d/demo.dm2", true, "../x.d/demo"},
      {"", false, ""},
      {".dem", true, ""},
      {"dir/.hidden", true, "dir/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasExtension(c.name), c.hasExtension) << c.name;
    EXPECT_EQ(CutExtension(c.name), c.base) << c.name;
  }
}

}  // namespace
}  // namespace demotools
