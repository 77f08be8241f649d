/*
 * Turns the raw counters into the figures of the report. FinishGame drives the work once, after
 * the last input: closing the open streaks comes before the per-player figures, which divide by
 * the streak counts, and the sort comes after them, because it compares the totals they fill in.
 * All counter sums wrap instead of overflowing.
 */
#include "stats/derived.h"

#include <utility>

#include "stats/bookkeeping.h"
#include "stats/counters.h"
#include "stats/levels.h"
#include "stats/scoreboard.h"

namespace analyzer {

namespace {

// Snaps a unit to the nearest round one at or above it: 1, 5, 10, 15, 20, 30, 60, then
// multiples of 60.
int32_t SnapGraphUnit(int32_t unit) {
  if (unit <= 1) return 1;
  for (int32_t step : {5, 10, 15, 20, 30, 60}) {
    if (unit <= step) return step;
  }
  // Adding 60 first makes the truncating division round up: 61 becomes 121 and then 120. Exact
  // multiples such as 120 skip this and stay.
  if (unit % 60 > 0) unit += 60;
  return unit / 60 * 60;
}

// count / divisor, in real arithmetic.
double Ratio(int32_t count, int32_t divisor) {
  return static_cast<double>(count) / static_cast<double>(divisor);
}

}  // namespace

void ComputeGraphTimeUnit(GameState& state) {
  if (state.graphTimeUnit > 0) return;
  int32_t unit = state.gameClock / 80;
  // Rounds up so that the columns cover the whole game: clock 81 gives 2, which snaps to 5.
  if (state.gameClock % 80 > 0) ++unit;
  state.graphTimeUnit = SnapGraphUnit(unit);
}

void ComputeDerivedStats(GameState& state, PlayerSlot slot) {
  PlayerStats& p = state.stats[slot];
  for (int w = 1; w <= kWeaponCodes; ++w) {
    p.totalKills = WrappingAdd(p.totalKills, p.killsByWeapon[w]);
    p.totalDeaths = WrappingAdd(p.totalDeaths, p.deathsByWeapon[w]);
  }
  for (int c = 1; c <= kSuicideCauses; ++c) {
    p.totalSuicides = WrappingAdd(p.totalSuicides, p.suicidesByCause[c]);
  }
  for (int32_t* best : {p.bestKillStreaks, p.bestDeathStreaks}) {
    // These three exchanges sort any three values: 1, 3, 5 becomes 3, 1, 5, then 5, 1, 3, then 5,
    // 3, 1.
    OrderDescending(best[1], best[2]);
    OrderDescending(best[1], best[3]);
    OrderDescending(best[2], best[3]);
  }
  p.allKills = p.totalKills;
  p.allDeaths = WrappingAdd(p.totalDeaths, p.totalSuicides);
  p.finalScore = WrappingSubtract(p.totalKills, p.totalSuicides);
  p.killDeathDifference = WrappingSubtract(p.allKills, p.allDeaths);
  if (p.allDeaths != 0) p.killDeathRatio = Ratio(p.allKills, p.allDeaths);
  if (p.killStreakCount != 0) p.averageKillStreak = Ratio(p.allKills, p.killStreakCount);
  if (p.deathStreakCount != 0) p.averageDeathStreak = Ratio(p.allDeaths, p.deathStreakCount);
  if (state.gameClock != 0) {
    p.killsPerMinute = Ratio(p.allKills, state.gameClock) * 60;
    p.deathsPerMinute = Ratio(p.allDeaths, state.gameClock) * 60;
  } else {
    p.killsPerMinute = p.allKills;
    p.deathsPerMinute = p.allDeaths;
  }
}

void OrderDescending(int32_t& first, int32_t& second) {
  if (second > first) std::swap(first, second);
}

void SortPlayerOrder(GameState& state) {
  const int32_t count = state.count();
  std::vector<PlayerSlot>& order = state.playerOrder;
  order.assign(static_cast<size_t>(count) + 1, 0);
  for (PlayerSlot i = 1; i <= count; ++i) order[i] = i;
  for (PlayerSlot i = 1; i < count; ++i) {
    for (PlayerSlot j = i + 1; j <= count; ++j) {
      // Equal totals are not exchanged here, but a swap with a later slot can still reverse them.
      if (state.stats[order[i]].totalKills < state.stats[order[j]].totalKills) {
        std::swap(order[i], order[j]);
      }
    }
  }
}

void FinishGame(GameState& state) {
  EndLastLevel(state);
  // Has to precede the graph unit and the per-minute rates, which both divide the clock or divide
  // by it.
  if (state.cutoff > 0) state.gameClock = state.cutoff;
  FinishStats(state);
  ComputeGraphTimeUnit(state);
  for (PlayerSlot slot = 1; slot <= state.count(); ++slot) ComputeDerivedStats(state, slot);
  SortPlayerOrder(state);
  MatchClientSlots(state);
}

}  // namespace analyzer
