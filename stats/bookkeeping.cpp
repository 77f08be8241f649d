#include "stats/bookkeeping.h"

#include "stats/counters.h"

namespace analyzer {

namespace {

// Closes an open streak: counts it and lets it replace the smallest of the best three when it is
// strictly longer. Of equal smallest entries, entry 2 goes before entry 1 and either before 3.
void EndStreak(int32_t& current, int32_t (&best)[kBestStreaks + 1], int32_t& endedCount) {
  if (current <= 0) return;
  int32_t* chosen = best[1] < best[2] ? &best[1] : &best[2];
  if (*chosen > best[3]) chosen = &best[3];
  if (*chosen < current) *chosen = current;
  current = 0;
  Increment(endedCount);
}

}  // namespace

void RecordKill(GameState& state, PlayerSlot killer, uint8_t weapon) {
  PlayerStats& p = state.stats[killer];
  Increment(p.killsByWeapon[weapon]);
  Increment(p.currentKillStreak);
  // A burst goes on only after an earlier kill in the same game second; a first kill never does.
  if (p.lastKillWeapon > 0 && state.gameClock == p.lastKillTime) {
    Increment(p.sameSecondKills);
  } else {
    BookMultiKill(state, killer);
  }
  p.lastKillTime = state.gameClock;
  p.lastKillWeapon = weapon;
  EndDeathStreak(state, killer);
}

void RecordDeath(GameState& state, PlayerSlot victim, uint8_t weapon) {
  PlayerStats& p = state.stats[victim];
  Increment(p.deathsByWeapon[weapon]);
  Increment(p.currentDeathStreak);
  EndKillStreak(state, victim);
}

void RecordSuicide(GameState& state, PlayerSlot player, uint8_t cause) {
  PlayerStats& p = state.stats[player];
  Increment(p.suicidesByCause[cause]);
  Increment(p.currentDeathStreak);
  EndKillStreak(state, player);
  AppendKillEvent(state, 0, player, cause);
}

void EndKillStreak(GameState& state, PlayerSlot player) {
  PlayerStats& p = state.stats[player];
  EndStreak(p.currentKillStreak, p.bestKillStreaks, p.killStreakCount);
}

void EndDeathStreak(GameState& state, PlayerSlot player) {
  PlayerStats& p = state.stats[player];
  EndStreak(p.currentDeathStreak, p.bestDeathStreaks, p.deathStreakCount);
}

void BookMultiKill(GameState& state, PlayerSlot player) {
  PlayerStats& p = state.stats[player];
  if (p.sameSecondKills <= 0) return;
  const int32_t column = p.sameSecondKills > kBurstColumns - 1 ? kBurstColumns : p.sameSecondKills;
  Increment(p.multiKills[p.lastKillWeapon][column]);
  p.sameSecondKills = 0;
}

void FinishStats(GameState& state) {
  for (PlayerSlot slot = 1; slot <= state.count(); ++slot) {
    EndKillStreak(state, slot);
    EndDeathStreak(state, slot);
    BookMultiKill(state, slot);
  }
}

}  // namespace analyzer
