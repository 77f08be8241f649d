#include "frontend/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/numbers.h"

namespace demotools {
namespace {

std::string ExpectedProgress(int64_t consumed, int64_t fileSize) {
  const double percent = static_cast<double>(consumed) / static_cast<double>(fileSize) * 100.0;
  return "\r" + FormatWholeNumber(percent) + "%  ";
}

// The text kept from block to block is always the one the count itself gives, whatever the order
// of the counts and the size of the file.
TEST(ShowProgressTest, EveryCountShowsItsOwnFigure) {
  std::mt19937_64 random(3);
  for (int64_t fileSize : {int64_t{1}, int64_t{3}, int64_t{7}, int64_t{200}, int64_t{1000},
                           int64_t{12345}, int64_t{2147483647}, int64_t{268435476}}) {
    std::vector<int64_t> counts;
    for (int64_t t = 0; t <= fileSize && t < 3000; ++t) counts.push_back(t);
    for (int i = 0; i < 3000; ++i) counts.push_back(static_cast<int64_t>(random() % (fileSize + 1)));
    for (int i = 0; i < 200; ++i) {
      // Just either side of each figure's edge.
      const int64_t edge = (fileSize * (i % 101) + 50) / 100;
      for (int64_t d = -2; d <= 2; ++d) {
        if (edge + d >= 0 && edge + d <= fileSize) counts.push_back(edge + d);
      }
    }
    StringSink sink;
    Console console(sink, false);
    std::string expected;
    for (int64_t t : counts) {
      ShowProgress(console, t, fileSize);
      expected += ExpectedProgress(t, fileSize);
    }
    console.Flush();
    ASSERT_EQ(sink.bytes, expected) << fileSize;
  }
}

// A warning goes to its own sink at once, after what the console held; without a sink it is
// dropped.
TEST(ConsoleTest, WarningsGoToTheirOwnSinkAfterAFlush) {
  StringSink out;
  StringSink warnings;
  Console console(out, false, &warnings);
  console.Write("\r5%  ");
  console.Warn("Warning: x");
  EXPECT_EQ(out.bytes, "\r5%  ");
  EXPECT_EQ(warnings.bytes, "Warning: x\r\n");

  StringSink alone;
  Console quiet(alone, false);
  quiet.Warn("Warning: y");
  EXPECT_EQ(alone.bytes, "");
}

}  // namespace
}  // namespace demotools
