/*
 * Drives the listener through its MessageListener interface, as the decoder does, and checks what
 * reaches the GameState. No trackers are attached, so the clock, the obituaries, the levels and
 * the scoreboard are what is tested.
 */
#include "stats/listener.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/run_end.h"

namespace analyzer {
namespace {

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { InitKillTracking(state); }
  GameState state;
  // Holds a reference to `state`, which is therefore declared first and destroyed last.
  AnalyzerListener analyzer{state};
  demotools::MessageListener& listener = analyzer;
};

TEST_F(ListenerTest, TimeSetsTheGameClockEvenBackwards) {
  listener.OnTime(59.99);
  EXPECT_EQ(state.gameClock, 59);
  listener.OnTime(12.5);
  EXPECT_EQ(state.gameClock, 12);
  // Truncation goes toward zero, so -0.5 gives 0 and not -1.
  listener.OnTime(-0.5);
  EXPECT_EQ(state.gameClock, 0);
}

TEST_F(ListenerTest, TimeOutOfRangeEndsTheRunWithError207) {
  // 3e9 is too large for 32 signed bits, and NaN compares false with every bound, so a plain
  // "greater than" test would miss it.
  for (double time : {3e9, std::nan("")}) {
    try {
      listener.OnTime(time);
      ADD_FAILURE() << "no error for " << time;
    } catch (const demotools::RuntimeError& error) {
      EXPECT_EQ(error.code, demotools::kInvalidFloatOperation);
      // rfind from position 0 tests only the beginning of the text; what follows "at" is left
      // open.
      EXPECT_EQ(demotools::RuntimeErrorText(error).rfind("Runtime error 207 at ", 0), 0u);
    }
  }
}

TEST_F(ListenerTest, PrintsReachTheClassifierStampedWithTheClock) {
  listener.OnTime(42.7);
  listener.OnPrint("A was nailed ");
  listener.OnPrint("by B");
  // Without a newline the line is still pending, so nothing has been classified.
  EXPECT_EQ(state.count(), 0);
  listener.OnPrint("\n");
  ASSERT_EQ(state.count(), 2);
  // A was named first and is 1, B is 2; the killer comes first in the matrix.
  EXPECT_EQ(state.killMatrix.at(2, 1), 1);
  EXPECT_EQ(state.killLog.tail->time, 42);
  EXPECT_EQ(state.killLog.tail->code, kNailgun);
}

TEST_F(ListenerTest, LevelsAndTheScoreboardReachTheState) {
  listener.OnServerInfo(15, 16, 1, "Solstice", "maps/lqdm1.bsp");
  listener.OnTime(305.13);
  listener.OnServerInfo(15, 16, 1, "Episode Select", "maps/start.bsp");
  listener.OnTime(1.31);
  EXPECT_EQ(state.gameClock, 306);
  ASSERT_EQ(state.levels.size(), 2u);
  EXPECT_EQ(state.levels[0].title, "Solstice");
  EXPECT_EQ(state.levels[1].mapFile, "maps/start.bsp");
  EXPECT_EQ(state.levels[1].start, 306);

  listener.OnUpdateName(2, "Gypsy");
  listener.OnUpdateFrags(2, 47);
  listener.OnUpdateColors(2, 0xBA);
  // Slot 2 needs three entries, so the list grows past the unused slots 0 and 1.
  ASSERT_EQ(state.clientScores.size(), 3u);
  EXPECT_EQ(state.clientScores[2].name, "Gypsy");
  EXPECT_EQ(state.clientScores[2].frags, 47);
  EXPECT_EQ(state.clientScores[2].colors, 0xBA);
}

}  // namespace
}  // namespace analyzer
