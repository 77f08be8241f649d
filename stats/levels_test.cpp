/*
 * Plays short sequences of ServerInfo, Time and print messages into a fresh GameState and checks
 * the clock, the level spans and the offset they leave. A table covers the restart rule; the other
 * tests cover the stored strings, the stamps on kills, the 32-bit limit of the clock and a list of
 * levels that is full. The functions are called directly, without a listener.
 */
#include "stats/levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/classifier.h"
#include "support/run_end.h"

namespace analyzer {
namespace {

GameState FreshState() {
  GameState state;
  InitKillTracking(state);
  return state;
}

// One step of a demo: a ServerInfo of the named map (time unused), or a Time message.
struct Step {
  bool serverInfo;
  double time = 0;
  const char* map = "";
};

Step Info(const char* map) { return {true, 0, map}; }
Step At(double time) { return {false, time}; }

// The part of a Level that the table checks; the defaulted comparison lets whole vectors be
// compared at once.
struct LevelSpan {
  std::string mapFile;
  int32_t start;
  int32_t end;
  bool operator==(const LevelSpan&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LevelSpan; failures then show "a 1..305" instead of raw bytes.
void PrintTo(const LevelSpan& span, std::ostream* out) {
  *out << span.mapFile << " " << span.start << ".." << span.end;
}

struct LevelCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<int32_t> clocks;  // the game clock after each Time step
  std::vector<LevelSpan> levels;
  // The levelOffset left after the last step.
  int32_t offset;
};

TEST(Levels, GameClockAcrossLevels) {
  // In the case of four maps, second 1 is below 100, so the offset becomes 100 and the clock 101,
  // then 150. Second 60 is not below the 50 that level reached, so the clock goes on to 160.
  // Second 2 is below 60, so the offset becomes 160 and the clock 162.
  const LevelCase kCases[] = {
      {"one level: the clock follows the time",
       {Info("a"), At(1.39), At(59.99), At(305.13)},
       {1, 59, 305},
       {{"a", 1, 305}},
       0},
      {"the time restarts on the next level: the offset is the clock reached",
       {Info("a"), At(1.39), At(305.13), Info("b"), At(1.31), At(12.64)},
       {1, 305, 306, 317},
       {{"a", 1, 305}, {"b", 306, 317}},
       305},
      {"a ServerInfo mid-level without a restart keeps no offset",
       {Info("a"), At(10.5), Info("b"), At(11.5), At(20.0)},
       {10, 11, 20},
       {{"a", 10, 10}, {"b", 11, 20}},
       0},
      {"the same second is no restart",
       {Info("a"), At(10.9), Info("b"), At(10.1)},
       {10, 10},
       {{"a", 10, 10}, {"b", 10, 10}},
       0},
      {"only the first Time after a ServerInfo can restart the clock",
       {Info("a"), At(100), At(5), Info("b"), At(6), At(2)},
       {100, 5, 6, 2},
       {{"a", 100, 5}, {"b", 6, 2}},
       0},
      {"a time going back without a ServerInfo is followed",
       {At(100), At(5)},
       {100, 5},
       {},
       0},
      {"offsets add up over three levels, each compared in its own level's time",
       {Info("a"), At(100), Info("b"), At(1), At(50), Info("c"), At(60), Info("d"), At(2)},
       {100, 101, 150, 160, 162},
       {{"a", 100, 100}, {"b", 101, 150}, {"c", 160, 160}, {"d", 162, 162}},
       160},
      {"a level without Time messages begins and ends at the clock it found",
       {Info("a"), At(100), Info("b"), Info("c"), At(1)},
       {100, 101},
       {{"a", 100, 100}, {"b", 100, 100}, {"c", 101, 101}},
       100},
      {"Time messages before the first ServerInfo belong to no level",
       {At(30), Info("a"), At(2)},
       {30, 32},
       {{"a", 32, 32}},
       30},
      {"a negative time on the first level",
       {Info("a"), At(-5.5)},
       {-5},
       {{"a", -5, -5}},
       0},
  };
  for (const LevelCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new state for each case, so that no offset or level carries over from the one before.
    GameState state = FreshState();
    std::vector<int32_t> clocks;
    for (const Step& step : c.steps) {
      if (step.serverInfo) {
        BeginLevel(state, 15, 8, 1, "title", step.map);
      } else {
        SetGameTime(state, step.time);
        clocks.push_back(state.gameClock);
      }
    }
    EXPECT_EQ(clocks, c.clocks);
    std::vector<LevelSpan> levels;
    for (const Level& level : state.levels) levels.push_back({level.mapFile, level.start, level.end});
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(state.levelOffset, c.offset);
  }
}

TEST(Levels, KeepsVersionTitleAndMapFileByteForByte) {
  GameState state = FreshState();
  // The length counts eight letters and the bytes 0x80 and 0xFF, which are not valid UTF-8 here,
  // so a conversion of the text would show.
  const std::string title("Solstice\x80\xFF", 10);
  BeginLevel(state, 666, 8, 1, title, "maps/lqdm1.bsp");
  ASSERT_EQ(state.levels.size(), 1u);
  EXPECT_EQ(state.levels[0].version, 666);
  EXPECT_EQ(state.levels[0].title, title);
  EXPECT_EQ(state.levels[0].mapFile, "maps/lqdm1.bsp");
}

// A kill at the start of level 2 is stamped after the last one of level 1, with its level.
TEST(Levels, ObituariesAreStampedWithTheClockAndTheLevel) {
  GameState state = FreshState();
  OnPrint(state, "A died\n");
  BeginLevel(state, 15, 8, 1, "one", "maps/one.bsp");
  SetGameTime(state, 290.5);
  OnPrint(state, "A was nailed by B\n");
  BeginLevel(state, 15, 8, 1, "two", "maps/two.bsp");
  OnPrint(state, "B died\n");  // between the ServerInfo and its first Time
  SetGameTime(state, 1.2);
  OnPrint(state, "B was nailed by A\n");
  struct Stamp {
    int32_t time;
    uint16_t level;
  };
  // Level numbers start at 1, and 0 stands for a kill before any ServerInfo. The third kill
  // already has level 2 but still the old clock of 290; then second 1 is below 290, so the last
  // one is stamped 290 + 1 = 291.
  const Stamp kExpected[] = {{0, 0}, {290, 1}, {290, 2}, {291, 2}};
  // The first event booked is the one after the head, so the walk skips the head itself.
  const KillEvent* e = state.killLog.head->next;
  for (const Stamp& stamp : kExpected) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->time, stamp.time);
    EXPECT_EQ(e->level, stamp.level);
    e = e->next;
  }
  EXPECT_EQ(e, nullptr);
}

TEST(Levels, AClockBeyond32BitsEndsTheRunWithError207) {
  GameState state = FreshState();
  BeginLevel(state, 15, 8, 1, "", "a");
  // 2e9 still fits below INT32_MAX, which is 2147483647. On the next level 2e8 is lower and counts
  // as a restart, so the sum is 2.2e9 and no longer fits.
  SetGameTime(state, 2e9);
  BeginLevel(state, 15, 8, 1, "", "b");
  try {
    SetGameTime(state, 2e8);
    ADD_FAILURE() << "no error for a clock of 2.2e9";
  } catch (const demotools::RuntimeError& error) {
    EXPECT_EQ(error.code, demotools::kInvalidFloatOperation);
  }
  GameState low = FreshState();
  BeginLevel(low, 15, 8, 1, "", "a");
  SetGameTime(low, -2e9);  // no offset: the clock goes below 0 on one level
  EXPECT_EQ(low.gameClock, -2000000000);
}

// Past the most levels a list keeps, the last one kept goes on, and the clock still restarts.
TEST(Levels, TheLastLevelKeptTakesInTheRest) {
  GameState state = FreshState();
  for (size_t n = 0; n < kMostLevels + 2; ++n) {
    // The last level kept is already "late", as are the two that find the list full.
    BeginLevel(state, 15, 8, 1, "", n + 1 < kMostLevels ? "early" : "late");
    // The clock runs 5, 7, 10, 12: a 2 after a 5 moves the offset up to the clock, and a 5 after a
    // 2 does not.
    SetGameTime(state, n % 2 == 0 ? 5 : 2);
  }
  ASSERT_EQ(state.levels.size(), kMostLevels);
  EXPECT_EQ(state.levels.back().mapFile, "late");
  EXPECT_EQ(state.levelsMet, static_cast<int64_t>(kMostLevels) + 2);
  // Levels alternate 5 and 2: every other one restarts the clock, so the game grows.
  EXPECT_GT(state.gameClock, state.levels.back().start);
  EXPECT_EQ(state.levels.back().end, state.gameClock);
  OnPrint(state, "A died\n");
  // The stamp is the number of the last level kept, not the count in levelsMet.
  EXPECT_EQ(state.killLog.tail->level, kMostLevels);
}

}  // namespace
}  // namespace analyzer
