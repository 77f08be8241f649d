/*
 * Checks the cache through its public calls alone: what makes a line count as the same, the length
 * limit, and which verdict of a full pair gives way. The last test copies the cache's way of
 * picking a pair, so the two must change together.
 */
#include "stats/obituary_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/game_state.h"

namespace analyzer {
namespace {

// Killer and victim differ, so slots mixed up would show.
const Verdict kKill{Verdict::kKill, kRockets, 2, 1};

TEST(ObituaryCache, FindsAVerdictOnlyForTheSameLineAndRosterSize) {
  ObituaryCache cache;
  const std::string line = "A rides B's rocket";
  EXPECT_EQ(cache.Find(TextKey(line), line, 2), nullptr);
  cache.Keep(TextKey(line), line, 2, kKill);
  const Verdict* kept = cache.Find(TextKey(line), line, 2);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->kind, Verdict::kKill);
  EXPECT_EQ(kept->code, kRockets);
  EXPECT_EQ(kept->killer, 2);
  EXPECT_EQ(kept->victim, 1);
  EXPECT_EQ(cache.Find(TextKey(line), line, 3), nullptr);  // a player joined since
  // The same key with other bytes, as after a hash collision, is not the kept line.
  EXPECT_EQ(cache.Find(TextKey(line), "A rides B's rockeT", 2), nullptr);
  // A prefix of the kept line: its 17 bytes match the first 17 of 18, so only the length tells
  // them apart.
  EXPECT_EQ(cache.Find(TextKey(line), "A rides B's rocke", 2), nullptr);
  cache.Clear();
  EXPECT_EQ(cache.Find(TextKey(line), line, 2), nullptr);
}

TEST(ObituaryCache, KeepsNoLineLongerThanItsLimit) {
  ObituaryCache cache;
  const std::string longest(ObituaryCache::kLongestLine, 'x');
  const std::string tooLong = longest + "x";
  cache.Keep(TextKey(longest), longest, 0, Verdict{});
  cache.Keep(TextKey(tooLong), tooLong, 0, Verdict{});
  EXPECT_NE(cache.Find(TextKey(longest), longest, 0), nullptr);
  EXPECT_EQ(cache.Find(TextKey(tooLong), tooLong, 0), nullptr);
  // An empty line can be kept too, and a roster of 0 is a real size: unused places carry -1.
  cache.Keep(TextKey(""), "", 0, Verdict{});
  EXPECT_NE(cache.Find(TextKey(""), "", 0), nullptr);
}

TEST(ObituaryCache, TwoLinesShareAPlaceTheThirdPushesTheOldestOut) {
  // Lines whose keys pick the same pair of places.
  std::vector<std::string> lines = {"A died"};
  // The top ten bits with the lowest cleared: 6 and 7 both give 6.
  const auto pair = [](const std::string& line) { return (TextKey(line) >> 54) & ~uint64_t{1}; };
  for (int n = 0; lines.size() < 3; ++n) {
    const std::string line = "P" + std::to_string(n) + " died";
    if (pair(line) == pair(lines[0])) lines.push_back(line);
  }
  ObituaryCache cache;
  for (int i = 0; i < 3; ++i) {
    cache.Keep(TextKey(lines[i]), lines[i], 1, Verdict{Verdict::kSuicide, 13, 0, i + 1});
  }
  EXPECT_EQ(cache.Find(TextKey(lines[0]), lines[0], 1), nullptr);
  for (int i = 1; i < 3; ++i) {
    const Verdict* kept = cache.Find(TextKey(lines[i]), lines[i], 1);
    ASSERT_NE(kept, nullptr) << lines[i];
    EXPECT_EQ(kept->victim, i + 1);
  }
}

}  // namespace
}  // namespace analyzer
