// The figures the report prints, computed once after the last block from the raw counters: each
// player's totals, score, ratio, average streaks and rates, the report order of the players and
// the seconds per column of the timeline graph.
#pragma once

#include <cstdint>

#include "stats/game_state.h"

namespace analyzer {

// Chooses the seconds per graph column from the game's length, unless the command line gave a
// unit above 0: a round unit that keeps the graph within 80 columns.
void ComputeGraphTimeUnit(GameState& state);

// Fills the totals, score, ratio, averages and per-minute rates of one player and sorts the
// player's best streaks descending. Runs once per slot: the totals are added to zero fields.
void ComputeDerivedStats(GameState& state, PlayerSlot slot);

// Exchanges the two values when the second is greater than the first.
void OrderDescending(int32_t& first, int32_t& second);

// Fills playerOrder[1..count()] by an exchange sort of the slots on total kills, descending.
void SortPlayerOrder(GameState& state);

// The end of the scan, in its order: the last level ends (EndLastLevel), the game clock becomes
// the cutoff when one was given, open
// streaks and bursts are closed, then the graph unit, every player's figures and the order, and
// the players are matched to the scoreboard's client slots.
void FinishGame(GameState& state);

}  // namespace analyzer
