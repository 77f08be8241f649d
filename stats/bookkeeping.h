// Kill, death and suicide bookkeeping: the per-weapon and per-cause counts of the players'
// records, their running kill and death streaks with the three best of each, and the bursts of
// kills within one game second.
#pragma once

#include <cstdint>

#include "stats/game_state.h"

namespace analyzer {

// Credits the killer with a kill by `weapon` (1..12) at the current game second: counts it,
// lengthens the kill streak, continues or closes the burst and ends the killer's death streak.
void RecordKill(GameState& state, PlayerSlot killer, uint8_t weapon);

// Counts the victim's death by `weapon` (1..12), lengthens the death streak, ends the kill streak.
void RecordDeath(GameState& state, PlayerSlot victim, uint8_t weapon);

// Counts a suicide by `cause` (1..15) like a death, ends the kill streak and logs the event with
// killer 0.
void RecordSuicide(GameState& state, PlayerSlot player, uint8_t cause);

// Closes the player's open kill streak, if any: counts it and keeps it when it beats the
// smallest of the three best.
void EndKillStreak(GameState& state, PlayerSlot player);

// Closes the player's open death streak, if any, by the rule of EndKillStreak.
void EndDeathStreak(GameState& state, PlayerSlot player);

// Books the player's pending burst, if any, under the weapon of its last kill and clears it.
void BookMultiKill(GameState& state, PlayerSlot player);

// After the last block: ends every player's open streaks and books every pending burst.
void FinishStats(GameState& state);

}  // namespace analyzer
