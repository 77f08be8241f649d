#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

// The committed example demo is what its generator writes; regenerating it must not change a byte.
TEST(ExampleDemoTest, GeneratorRewritesTheCommittedDemo) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const RunResult run = RunProgram(MAKE_EXAMPLE_DEMO_BIN, {dir / "DUEL1.dem"}, dir.path());
  ASSERT_EQ(run.exitCode, 0);

  const std::string committed = ReadFile(EXAMPLE_DEMO);
  ASSERT_FALSE(committed.empty()) << EXAMPLE_DEMO << " is missing";
  const std::string regenerated = ReadFile(dir / "DUEL1.dem");
  EXPECT_EQ(regenerated.size(), committed.size());
  EXPECT_TRUE(regenerated == committed) << "regenerate it with the target example_demo";
  EXPECT_LT(committed.size(), 100u * 1024u);
}

}  // namespace
}  // namespace e2e
