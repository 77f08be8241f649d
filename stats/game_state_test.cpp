/*
 * Builds game states in memory and checks the roster, the two slot matrices, the kill log and the
 * conversion of game times. Most tests of the state start from a fresh one, change it through the
 * same calls the analyzer uses, then read its fields directly. The log tests follow the raw node
 * links from the sentinel, so they depend on the log's blocks staying alive. The game time tests
 * need no state and cover both edges of the 32-bit range.
 */
#include "stats/game_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/run_end.h"

namespace analyzer {
namespace {

// The log's head and tail point into its own blocks. Returning the local moves or elides it, which
// keeps those heap buffers in place; a copy would still point into the source's blocks.
GameState FreshState() {
  GameState state;
  InitKillTracking(state);
  return state;
}

// The state is dirtied first, so that the checks prove a reset and not just the default member
// values.
TEST(InitKillTracking, StartsEmptyWithOnlyTheSentinel) {
  GameState state;
  state.gameClock = 7;
  state.cutoff = 5;
  state.graphTimeUnit = 3;
  AddPlayer(state, "A");
  InitKillTracking(state);
  EXPECT_EQ(state.count(), 0);
  EXPECT_EQ(state.gameClock, 0);
  EXPECT_EQ(state.cutoff, 0);
  EXPECT_EQ(state.graphTimeUnit, 0);
  ASSERT_NE(state.killLog.head, nullptr);
  EXPECT_EQ(state.killLog.tail, state.killLog.head);
  const KillEvent& sentinel = *state.killLog.head;
  EXPECT_EQ(sentinel.next, nullptr);
  EXPECT_EQ(sentinel.killer, 0);
  EXPECT_EQ(sentinel.victim, 0);
  EXPECT_EQ(sentinel.code, 0);
  EXPECT_EQ(sentinel.time, 0);
}

TEST(Roster, SlotsFollowFirstNamingAndNamesCompareExactly) {
  GameState state = FreshState();
  EXPECT_EQ(AddPlayer(state, "Bob"), 1);
  EXPECT_EQ(AddPlayer(state, "bob"), 2);
  EXPECT_EQ(AddPlayer(state, ""), 3);
  EXPECT_EQ(LookUpPlayer(state, "Bob"), 1);
  EXPECT_EQ(LookUpPlayer(state, "bob"), 2);
  // names[0] is empty too, but it is never entered in the hash table, so the empty name finds slot
  // 3 and not 0.
  EXPECT_EQ(LookUpPlayer(state, ""), 3);
  EXPECT_EQ(LookUpPlayer(state, "Bob "), 0);
  EXPECT_EQ(LookUpPlayer(state, "Bo"), 0);
  // The explicit length keeps the zero byte in the view; without it the text would end at "Bob"
  // and find slot 1.
  EXPECT_EQ(LookUpPlayer(state, std::string_view("Bob\0", 4)), 0);
}

// "x" takes slots 3 and 5; the second AddPlayer overwrites the table's value under that name.
TEST(Roster, LaterOfTwoEqualNamesWins) {
  GameState state = FreshState();
  for (const char* name : {"a", "b", "x", "c", "x", "d"}) AddPlayer(state, name);
  EXPECT_EQ(LookUpPlayer(state, "x"), 5);
}

TEST(Roster, GrowsPastSixteenKeepingMatrixCells) {
  GameState state = FreshState();
  for (int i = 1; i <= 16; ++i) AddPlayer(state, std::to_string(i));
  state.killMatrix.at(16, 3) = 4;
  state.killMatrix.at(2, 16) = 5;
  state.telefragMatrix.at(16, 16) = 6;
  state.stats[16].killsByWeapon[kAxe] = 7;
  for (int i = 17; i <= 40; ++i) EXPECT_EQ(AddPlayer(state, std::to_string(i)), i);
  EXPECT_EQ(state.count(), 40);
  ASSERT_EQ(state.stats.size(), 41u);
  EXPECT_EQ(state.killMatrix.size, 40);
  EXPECT_EQ(state.telefragMatrix.size, 40);
  EXPECT_EQ(state.killMatrix.at(16, 3), 4);
  EXPECT_EQ(state.killMatrix.at(2, 16), 5);
  EXPECT_EQ(state.telefragMatrix.at(16, 16), 6);
  EXPECT_EQ(state.stats[16].killsByWeapon[kAxe], 7);
  EXPECT_EQ(state.killMatrix.at(40, 40), 0);
  EXPECT_EQ(state.killMatrix.at(3, 16), 0);
  // The 33rd name makes the hash table grow from 64 to 128 entries, so this lookup also relies on
  // rehashing.
  EXPECT_EQ(LookUpPlayer(state, "33"), 33);
}

TEST(KillLog, KeepsEventsInOrderStampedWithTheClock) {
  GameState state = FreshState();
  constexpr int kEvents = 10000;  // spans several blocks
  for (int i = 0; i < kEvents; ++i) {
    state.gameClock = i / 3;
    // The differing periods expose a lost or swapped event: i = 7 gives killer 2, victim 1, code 8
    // and time 2.
    AppendKillEvent(state, i % 5, i % 7 + 1, static_cast<uint8_t>(i % 12 + 1));
  }
  int seen = 0;
  for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next, ++seen) {
    ASSERT_EQ(e->killer, seen % 5);
    ASSERT_EQ(e->victim, seen % 7 + 1);
    ASSERT_EQ(e->code, seen % 12 + 1);
    ASSERT_EQ(e->time, seen / 3);
    if (e->next == nullptr) {
      EXPECT_EQ(e, state.killLog.tail);
    }
  }
  // Catches a chain that breaks off early, which the loop alone would accept.
  EXPECT_EQ(seen, kEvents);
  // A few large blocks, not one allocation per event.
  EXPECT_LT(state.killLog.blocks.size(), 10u);
}

TEST(KillLog, FreePollsOncePerNodeSentinelIncluded) {
  GameState state = FreshState();
  int polls = 0;
  const auto poll = [&polls] { ++polls; };
  FreeKillLog(state.killLog, poll);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(state.killLog.head, nullptr);
  FreeKillLog(state.killLog, poll);
  EXPECT_EQ(polls, 1);

  // Freeing left the tail null, and AppendKillEvent writes through it, so the log needs a new
  // sentinel first.
  InitKillTracking(state);
  for (int i = 0; i < 5000; ++i) AppendKillEvent(state, 1, 2, kAxe);
  polls = 0;
  FreeKillLog(state.killLog, poll);
  // 5000 events and the sentinel, spread over two blocks of 4096 nodes.
  EXPECT_EQ(polls, 5001);
  EXPECT_EQ(state.killLog.head, nullptr);
  EXPECT_TRUE(state.killLog.blocks.empty());
}

TEST(TruncateGameTime, TruncatesTowardZero) {
  const struct {
    double time;
    int32_t second;
  } kCases[] = {
      {59.99, 59},  {0.5, 0},  {-0.5, 0},         {-59.99, -59},
      {0.0, 0},     {-0.0, 0}, {2147483647.9, 2147483647}, {-2147483648.5, -2147483647 - 1},
  };
  for (const auto& c : kCases) EXPECT_EQ(TruncateGameTime(c.time), c.second) << c.time;
}

TEST(TruncateGameTime, OutOfRangeEndsTheRunWithError207) {
  // 2147483648 and -2147483649 are the nearest whole numbers outside the range, and NaN fails
  // every comparison.
  const double kCases[] = {3e9,
                           -3e9,
                           2147483648.0,
                           -2147483649.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  for (double time : kCases) {
    try {
      TruncateGameTime(time);
      // Reached only when the call returns instead of throwing.
      ADD_FAILURE() << "no error for " << time;
    } catch (const demotools::RuntimeError& error) {
      EXPECT_EQ(error.code, 207) << time;
    }
  }
}

}  // namespace
}  // namespace analyzer
