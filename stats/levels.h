// The levels of a demo and the game clock across them. A recording that runs on past the
// intermission holds the next level's ServerInfo message, and the game time starts again near
// 1 s there; so that the game clock still grows, the clock the levels before reached is added to
// every later Time message's game second.
#pragma once

#include <cstdint>
#include <string_view>

#include "stats/game_state.h"

namespace analyzer {

// A ServerInfo message: closes the current level at the latest Time value and opens the next
// with its protocol version, most clients, game type, title and map file and an empty
// scoreboard, starting and ending at the current clock until its Time messages say more. Past
// kMostLevels levels the last one kept goes on instead, its scoreboard emptied.
void BeginLevel(GameState& state, int32_t version, int32_t maxClients, int32_t gameType,
                std::string_view title, std::string_view mapFile);

// An Intermission or Finale message: the current level's match ends at the latest Time value,
// unless it ended before or the level has had no Time yet.
void EndMatch(GameState& state, MatchEnd how);

// After the last block: the last level ends at the latest Time value.
void EndLastLevel(GameState& state);

// The first Time message after a ServerInfo, of game second `second` (its value in state.time):
// a second below the clock the previous level reached means the game time started again, and
// that clock becomes the level offset; then as SetGameTime. The level's own clock starts there.
void SetFirstLevelTime(GameState& state, int32_t second);

// A Time message: the game clock becomes the level offset plus the time truncated toward zero,
// and the current level's end. Ends the run with run-time error 207 when the time or the sum does
// not fit in 32 signed bits.
inline void SetGameTime(GameState& state, double time) {
  const int32_t second = TruncateGameTime(time);
  state.time = time;
  if (state.levelTimePending) [[unlikely]] {
    SetFirstLevelTime(state, second);
    return;
  }
  const int64_t clock = int64_t{state.levelOffset} + second;
  if (clock < INT32_MIN || clock > INT32_MAX) [[unlikely]] FailGameTime();
  state.gameClock = static_cast<int32_t>(clock);
  if (!state.levels.empty()) state.levels.back().end = state.gameClock;
}

}  // namespace analyzer
