/*
 * Checks the report figures against values worked out by hand. Each test builds a GameState with
 * numbered players, writes raw counters or the game clock straight into it, calls one function and
 * reads the results back. No print text is involved, so a failure points at the arithmetic or the
 * ordering and not at the classifier.
 */
#include "stats/derived.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace analyzer {
namespace {

// The player in slot i is named with the number i, so a test can refer to a player by slot or by
// name.
GameState StateWithPlayers(int players) {
  GameState state;
  InitKillTracking(state);
  for (int i = 1; i <= players; ++i) AddPlayer(state, std::to_string(i));
  return state;
}

TEST(ComputeGraphTimeUnit, SnapsTheGameLengthToARoundUnit) {
  // The cases sit on both sides of each step. Clock 801 gives 11 and snaps to 15; 4801 gives 61
  // and goes to 120. The largest clock gives 26843546, and the next multiple of 60 is 26843580.
  // Negative clocks end at 1.
  const struct {
    int32_t clock;
    int32_t unit;
  } kCases[] = {
      {0, 1},       {1, 1},       {80, 1},       {81, 5},       {400, 5},     {401, 10},
      {800, 10},    {801, 15},    {1200, 15},    {1201, 20},    {1600, 20},   {1601, 30},
      {2400, 30},   {2401, 60},   {4800, 60},    {4801, 120},   {9600, 120},  {9601, 180},
      {14400, 180}, {14401, 240}, {-1, 1},       {-81, 1},      {-100000, 1},
      {2147483647, 26843580},
  };
  for (const auto& c : kCases) {
    GameState state = StateWithPlayers(0);
    state.gameClock = c.clock;
    ComputeGraphTimeUnit(state);
    EXPECT_EQ(state.graphTimeUnit, c.unit) << c.clock;
  }
}

TEST(ComputeGraphTimeUnit, KeepsAUnitFromTheCommandLine) {
  for (int32_t given : {30, 1, 7}) {
    GameState state = StateWithPlayers(0);
    state.gameClock = 100000;
    state.graphTimeUnit = given;
    ComputeGraphTimeUnit(state);
    EXPECT_EQ(state.graphTimeUnit, given);
  }
  GameState state = StateWithPlayers(0);
  state.gameClock = 500;
  // A unit that isn't above 0 counts as not given and is replaced: 500 / 80 rounds up to 7, which
  // snaps to 10.
  state.graphTimeUnit = -5;
  ComputeGraphTimeUnit(state);
  EXPECT_EQ(state.graphTimeUnit, 10);
}

TEST(ComputeDerivedStats, TotalsRatiosAndRates) {
  GameState state = StateWithPlayers(1);
  PlayerStats& p = state.stats[1];
  // Kills are 4 + 6 = 10 and deaths 3 + 1 = 4, or 5 with the suicide. That gives a ratio of 10 /
  // 5, streak averages of 10 / 4 and 5 / 2, and 10 / 600 * 60 = 1 kill per minute.
  p.killsByWeapon[kAxe] = 4;
  p.killsByWeapon[kTelefrag] = 6;
  p.deathsByWeapon[kRockets] = 3;
  p.deathsByWeapon[kLightningDischarge] = 1;
  p.suicidesByCause[15] = 1;
  p.killStreakCount = 4;
  p.deathStreakCount = 2;
  state.gameClock = 600;
  ComputeDerivedStats(state, 1);
  EXPECT_EQ(p.totalKills, 10);
  EXPECT_EQ(p.totalDeaths, 4);
  EXPECT_EQ(p.totalSuicides, 1);
  EXPECT_EQ(p.allKills, 10);
  EXPECT_EQ(p.allDeaths, 5);
  EXPECT_EQ(p.finalScore, 9);
  EXPECT_EQ(p.killDeathDifference, 5);
  EXPECT_DOUBLE_EQ(p.killDeathRatio, 2.0);
  EXPECT_DOUBLE_EQ(p.averageKillStreak, 2.5);
  EXPECT_DOUBLE_EQ(p.averageDeathStreak, 2.5);
  EXPECT_DOUBLE_EQ(p.killsPerMinute, 1.0);
  EXPECT_DOUBLE_EQ(p.deathsPerMinute, 0.5);
}

TEST(ComputeDerivedStats, RatesDivideBeforeMultiplying) {
  GameState state = StateWithPlayers(1);
  state.stats[1].killsByWeapon[kAxe] = 1;
  state.gameClock = 9;
  ComputeDerivedStats(state, 1);
  // 1 / 9 * 60 and 1 * 60 / 9 differ in the last bit.
  EXPECT_EQ(state.stats[1].killsPerMinute, (1.0 / 9.0) * 60.0);
  // Exact comparison is needed here, as EXPECT_DOUBLE_EQ would accept a difference in the last
  // bit.
  EXPECT_NE(state.stats[1].killsPerMinute, 60.0 / 9.0);
}

TEST(ComputeDerivedStats, ZeroDivisorsLeaveFiguresAtTheirStart) {
  GameState state = StateWithPlayers(1);
  PlayerStats& p = state.stats[1];
  p.killsByWeapon[kShotgun] = 3;
  ComputeDerivedStats(state, 1);  // no deaths, no ended streaks, game clock 0
  EXPECT_EQ(p.killDeathRatio, 0.0);
  EXPECT_EQ(p.averageKillStreak, 0.0);
  EXPECT_EQ(p.averageDeathStreak, 0.0);
  // At clock 0 the rate is the plain count, so nothing is divided by zero.
  EXPECT_EQ(p.killsPerMinute, 3.0);
  EXPECT_EQ(p.deathsPerMinute, 0.0);
  EXPECT_EQ(p.finalScore, 3);
  EXPECT_EQ(p.killDeathDifference, 3);
}

TEST(ComputeDerivedStats, SortsBestStreaksDescending) {
  // Must start in ascending order: next_permutation returns false after the descending one, so the
  // loop sees all six orders.
  std::array<int32_t, 3> stored = {1, 3, 5};
  do {
    GameState state = StateWithPlayers(1);
    PlayerStats& p = state.stats[1];
    std::copy(stored.begin(), stored.end(), p.bestKillStreaks + 1);
    std::copy(stored.begin(), stored.end(), p.bestDeathStreaks + 1);
    ComputeDerivedStats(state, 1);
    EXPECT_EQ((std::array<int32_t, 3>{p.bestKillStreaks[1], p.bestKillStreaks[2],
                                      p.bestKillStreaks[3]}),
              (std::array<int32_t, 3>{5, 3, 1}));
    EXPECT_EQ((std::array<int32_t, 3>{p.bestDeathStreaks[1], p.bestDeathStreaks[2],
                                      p.bestDeathStreaks[3]}),
              (std::array<int32_t, 3>{5, 3, 1}));
  } while (std::next_permutation(stored.begin(), stored.end()));
}

TEST(OrderDescending, ExchangesOnlyWhenTheSecondIsGreater) {
  int32_t a = 1, b = 2;
  OrderDescending(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  OrderDescending(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  int32_t c = 4, d = 4;
  OrderDescending(c, d);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(d, 4);
}

TEST(SortPlayerOrder, ExchangeSortOnTotalKills) {
  const struct {
    std::vector<int32_t> kills;  // by slot
    std::vector<PlayerSlot> order;
  } kCases[] = {
      {{}, {}},
      {{4}, {1}},
      {{5, 7, 7}, {2, 3, 1}},
      {{5, 5, 9}, {3, 2, 1}},
      {{1, 2, 3, 4}, {4, 3, 2, 1}},
      {{3, 3, 3}, {1, 2, 3}},
  };
  for (const auto& c : kCases) {
    GameState state = StateWithPlayers(static_cast<int>(c.kills.size()));
    for (size_t i = 0; i < c.kills.size(); ++i) state.stats[i + 1].totalKills = c.kills[i];
    SortPlayerOrder(state);
    ASSERT_EQ(state.playerOrder.size(), c.order.size() + 1);
    EXPECT_EQ(std::vector<PlayerSlot>(state.playerOrder.begin() + 1, state.playerOrder.end()),
              c.order);
  }
}

// The end of the scan also matches the players to the scoreboard's client slots.
TEST(FinishGame, MatchesThePlayersToTheScoreboard) {
  GameState state = StateWithPlayers(2);
  state.clientScores.resize(3);
  // Only client slot 2 carries a name, "1", which belongs to player slot 1. Player 2 finds no
  // match and keeps -1, as does the unused index 0.
  state.clientScores[2].named = true;
  state.clientScores[2].name = "1";
  FinishGame(state);
  EXPECT_EQ(state.clientSlotOf, (std::vector<int32_t>{-1, 2, -1}));
}

}  // namespace
}  // namespace analyzer
