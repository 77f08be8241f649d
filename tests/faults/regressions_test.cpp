// Replays every committed fuzz regression input through the check of its fuzz target.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_inputs.h"
#include "tests/temp_dir.h"

namespace faults {
namespace {

// Pairs a subdirectory of REGRESSIONS_DIR with the check that replays its files; the check returns
// null when an input passes, else a text that the test prints.
struct Target {
  const char* directory;
  const char* (*run)(std::string_view);
};

constexpr Target kTargets[] = {
    {"msgdump", fuzzing::DumpInput},
    {"morvane", fuzzing::AnalyzeInput},
    {"command_line", fuzzing::CommandLineInput},
    {"classifier", fuzzing::ClassifierInput},
};

TEST(FuzzRegressions, EveryInputPassesItsTargetsChecks) {
  int replayed = 0;
  for (const Target& target : kTargets) {
    const std::filesystem::path dir = std::filesystem::path(REGRESSIONS_DIR) / target.directory;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      // Subdirectories and dot files are not inputs, so they are neither run nor counted.
      if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
      SCOPED_TRACE(entry.path().string());
      const std::string input = e2e::ReadFile(entry.path().string());
      const char* fault = target.run(input);
      EXPECT_EQ(fault, nullptr) << (fault ? fault : "");
      ++replayed;
    }
  }
  // Directories without inputs would let the loops end with nothing checked. The count spans all
  // targets, so a single empty directory is still accepted.
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace faults
