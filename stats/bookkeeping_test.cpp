/*
 * Drives the bookkeeping functions on a two-player state and checks the record of player A after
 * each scenario. The fixture's helpers set the game clock, then book a kill for one player and the
 * matching death for the other, so one call moves the streaks of both. A streak or burst still
 * open reaches the best lists or the burst table only once something closes it, which is why many
 * tests call FinishStats before they compare.
 */
#include "stats/bookkeeping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace analyzer {
namespace {

// A state with two players: A in slot 1, B in slot 2.
class BookkeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitKillTracking(state);
    AddPlayer(state, "A");
    AddPlayer(state, "B");
  }
  // B's death ends any kill streak of B, while A's kill ends any death streak of A. Nothing is
  // appended to the kill log here.
  void KillAt(int32_t second, uint8_t weapon = kNailgun) {
    state.gameClock = second;
    RecordKill(state, kA, weapon);
    RecordDeath(state, kB, weapon);
  }
  void DeathAt(int32_t second) {
    state.gameClock = second;
    RecordKill(state, kB, kAxe);
    RecordDeath(state, kA, kAxe);
  }
  // Sum of A's bursts in every cell, so that a test can say "nothing else was booked".
  int32_t BurstsBooked() const {
    int32_t sum = 0;
    for (const auto& row : a().multiKills) {
      for (int32_t cell : row) sum += cell;
    }
    return sum;
  }
  const PlayerStats& a() const { return state.stats[kA]; }
  // Entry 0 is left out because EndStreak fills entries 1 to 3 only.
  std::array<int32_t, 3> Best(const int32_t (&best)[kBestStreaks + 1]) const {
    return {best[1], best[2], best[3]};
  }

  static constexpr PlayerSlot kA = 1;
  static constexpr PlayerSlot kB = 2;
  GameState state;
};

TEST_F(BookkeepingTest, BurstIsBookedUnderItsLastWeaponWhenTheSecondChanges) {
  KillAt(10, kNailgun);
  KillAt(10, kNailgun);
  KillAt(10, kRockets);
  // The first kill of a second is not counted, so three kills leave 2 here.
  EXPECT_EQ(a().sameSecondKills, 2);
  EXPECT_EQ(BurstsBooked(), 0);
  // The new second closes the burst before lastKillWeapon is overwritten, so it lands under
  // rockets, not under this nailgun kill.
  KillAt(12, kNailgun);
  EXPECT_EQ(a().multiKills[kRockets][2], 1);
  EXPECT_EQ(BurstsBooked(), 1);
  EXPECT_EQ(a().sameSecondKills, 0);
  EXPECT_EQ(a().lastKillTime, 12);
  EXPECT_EQ(a().lastKillWeapon, kNailgun);
  EXPECT_EQ(a().killsByWeapon[kNailgun], 3);
  EXPECT_EQ(a().killsByWeapon[kRockets], 1);
}

TEST_F(BookkeepingTest, PendingBurstIsBookedAtTheEnd) {
  KillAt(10, kShotgun);
  KillAt(10, kShotgun);
  FinishStats(state);
  EXPECT_EQ(a().multiKills[kShotgun][1], 1);
  EXPECT_EQ(BurstsBooked(), 1);
}

TEST_F(BookkeepingTest, KillsInDifferentSecondsBookNothing) {
  KillAt(10);
  KillAt(11);
  KillAt(13);
  FinishStats(state);
  EXPECT_EQ(BurstsBooked(), 0);
}

TEST_F(BookkeepingTest, FirstKillAtSecondZeroStartsNoBurst) {
  // A clock of 0 must not pass for a repeat of an earlier kill: RecordKill also asks for a
  // lastKillWeapon above 0.
  KillAt(0);
  EXPECT_EQ(a().sameSecondKills, 0);
  KillAt(0);
  FinishStats(state);
  EXPECT_EQ(a().multiKills[kNailgun][1], 1);
  EXPECT_EQ(BurstsBooked(), 1);
}

TEST_F(BookkeepingTest, LongBurstsShareTheLastColumn) {
  const struct {
    int kills;
    // One less than the kills, capped at 9: 9 kills give column 8, while 10 and 40 both give
    // column 9.
    int column;
  } kCases[] = {{9, 8}, {10, 9}, {11, 9}, {40, 9}};
  for (const auto& c : kCases) {
    // Starts each case from an empty record; otherwise the bursts of earlier cases would add to
    // the sum.
    SetUp();
    for (int i = 0; i < c.kills; ++i) KillAt(100);
    FinishStats(state);
    EXPECT_EQ(a().multiKills[kNailgun][c.column], 1) << c.kills;
    EXPECT_EQ(BurstsBooked(), 1) << c.kills;
  }
}

TEST_F(BookkeepingTest, DeathInsideABurstEndsTheStreakNotTheBurst) {
  KillAt(10);
  DeathAt(10);
  KillAt(10);
  EXPECT_EQ(a().sameSecondKills, 1);
  EXPECT_EQ(a().killStreakCount, 1);
  // With all three entries at 0 the tie goes to entry 2.
  EXPECT_EQ(Best(a().bestKillStreaks), (std::array<int32_t, 3>{0, 1, 0}));
  EXPECT_EQ(a().currentKillStreak, 1);
  EXPECT_EQ(a().deathStreakCount, 1);
  EXPECT_EQ(a().currentDeathStreak, 0);
}

TEST_F(BookkeepingTest, StreaksAreCountedAndTheBestThreeKept) {
  int32_t second = 0;
  for (int kills : {3, 5, 1}) {
    // No death comes before the first group, so two deaths separate three streaks and FinishStats
    // ends the last one.
    if (second > 0) DeathAt(++second);
    for (int i = 0; i < kills; ++i) KillAt(++second);
  }
  FinishStats(state);
  EXPECT_EQ(a().killStreakCount, 3);
  EXPECT_EQ(a().deathStreakCount, 2);
  EXPECT_EQ(a().currentKillStreak, 0);
  std::array<int32_t, 3> best = Best(a().bestKillStreaks);
  // Sorted because the entries are filled by the replacement rule, not by rank: streaks of 3, 5
  // and 1 leave 5, 3, 1.
  std::sort(best.begin(), best.end());
  EXPECT_EQ(best, (std::array<int32_t, 3>{1, 3, 5}));
  EXPECT_EQ(Best(a().bestDeathStreaks), (std::array<int32_t, 3>{1, 1, 0}));
}

TEST_F(BookkeepingTest, EndedStreakReplacesOnlyAStrictlySmallerEntry) {
  const struct {
    int32_t streak;
    std::array<int32_t, 3> best;
  } kSteps[] = {
      {2, {0, 2, 0}},  // of equal entries, entry 2 goes first
      {7, {7, 2, 0}},
      {4, {7, 2, 4}},
      {6, {7, 6, 4}},
      {4, {7, 6, 4}},  // equal to the smallest: no change
  };
  int count = 0;
  for (const auto& step : kSteps) {
    state.stats[kA].currentKillStreak = step.streak;
    EndKillStreak(state, kA);
    EXPECT_EQ(Best(a().bestKillStreaks), step.best) << step.streak;
    // Every ended streak is counted, even one that enters no best entry, such as the final 4.
    EXPECT_EQ(a().killStreakCount, ++count);
    EXPECT_EQ(a().currentKillStreak, 0);
  }
  EndKillStreak(state, kA);  // no open streak
  EXPECT_EQ(a().killStreakCount, count);

  // Entries 1 and 3 tie as smallest, and entry 1 gives way first, so the 4 replaces it.
  state.stats[kA].bestDeathStreaks[1] = 3;
  state.stats[kA].bestDeathStreaks[2] = 5;
  state.stats[kA].bestDeathStreaks[3] = 3;
  state.stats[kA].currentDeathStreak = 4;
  EndDeathStreak(state, kA);
  EXPECT_EQ(Best(a().bestDeathStreaks), (std::array<int32_t, 3>{4, 5, 3}));
  EXPECT_EQ(a().deathStreakCount, 1);
}

TEST_F(BookkeepingTest, PlayerWhoOnlyDiesHasOneDeathStreak) {
  DeathAt(1);
  DeathAt(2);
  DeathAt(3);
  FinishStats(state);
  EXPECT_EQ(a().killStreakCount, 0);
  // Three deaths without a kill between them form one streak of 3, closed by FinishStats.
  EXPECT_EQ(a().deathStreakCount, 1);
  EXPECT_EQ(a().bestDeathStreaks[2], 3);
  EXPECT_EQ(a().deathsByWeapon[kAxe], 3);
}

TEST_F(BookkeepingTest, SuicideEndsTheKillStreakAndIsLogged) {
  KillAt(5);
  KillAt(6);
  state.gameClock = 9;
  RecordSuicide(state, kA, 6);
  EXPECT_EQ(a().suicidesByCause[6], 1);
  EXPECT_EQ(a().killStreakCount, 1);
  EXPECT_EQ(a().bestKillStreaks[2], 2);
  // The suicide lengthens the death streak, which stays open because no kill follows.
  EXPECT_EQ(a().currentDeathStreak, 1);
  const KillEvent* e = state.killLog.tail;
  EXPECT_EQ(e->killer, 0);
  EXPECT_EQ(e->victim, kA);
  EXPECT_EQ(e->code, 6);
  EXPECT_EQ(e->time, 9);
  EXPECT_EQ(state.killLog.head->next, e);  // kills are logged by the classifier, not here
}

TEST_F(BookkeepingTest, KillOfOneselfLengthensThenEndsTheKillStreak) {
  state.gameClock = 4;
  RecordKill(state, kA, kRockets);
  // The order matters: booking the death first would leave the kill streak open and close the
  // death streak instead.
  RecordDeath(state, kA, kRockets);
  EXPECT_EQ(a().killStreakCount, 1);
  EXPECT_EQ(a().bestKillStreaks[2], 1);
  EXPECT_EQ(a().currentDeathStreak, 1);
  EXPECT_EQ(a().deathStreakCount, 0);
}

}  // namespace
}  // namespace analyzer
