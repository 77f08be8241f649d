/*
 * Keeps the list of levels and the offset that lets the game clock run on from one level to the
 * next. BeginLevel closes the last level, appends a new one and raises levelTimePending; the next
 * Time message then goes to SetFirstLevelTime, which lowers the flag and settles the offset.
 */
#include "stats/levels.h"

namespace analyzer {

void BeginLevel(GameState& state, int32_t version, int32_t maxClients, int32_t gameType,
                std::string_view title, std::string_view mapFile) {
  state.levelTimePending = true;
  ++state.levelsMet;
  // Must come before the append, since it closes whatever level is last in the list.
  EndLastLevel(state);
  if (state.levels.size() == kMostLevels) {
    state.levels.back().scoreboard.clear();
    return;
  }
  Level& level = state.levels.emplace_back();
  level.mapFile = mapFile;
  level.title = title;
  level.version = version;
  level.maxClients = maxClients;
  level.gameType = gameType;
  level.start = state.gameClock;
  level.end = state.gameClock;
}

void EndMatch(GameState& state, MatchEnd how) {
  // While the first Time is pending, state.time still belongs to the level before.
  if (state.levels.empty() || state.levelTimePending) return;
  Level& level = state.levels.back();
  if (!level.timed || level.matchEnd != MatchEnd::kLevelEnd) return;
  level.matchEnd = how;
  level.matchEndTime = state.time;
  level.matchEndClock = state.gameClock;
}

void EndLastLevel(GameState& state) {
  if (state.levels.empty()) return;
  Level& level = state.levels.back();
  if (!level.timed) return;
  level.lastTime = state.time;
  if (level.matchEnd == MatchEnd::kLevelEnd) {
    level.matchEndTime = state.time;
    level.matchEndClock = level.end;
  }
}

void SetFirstLevelTime(GameState& state, int32_t second) {
  state.levelTimePending = false;
  // The clock the previous level reached, in that level's own game seconds.
  const int64_t reached = int64_t{state.gameClock} - state.levelOffset;
  // At clock 150 with offset 100 the level reached 50: second 60 keeps the offset and gives 160,
  // while second 2 makes the offset 150 and gives 152.
  if (second < reached) state.levelOffset = state.gameClock;
  const int64_t clock = int64_t{state.levelOffset} + second;
  if (clock < INT32_MIN || clock > INT32_MAX) FailGameTime();
  state.gameClock = static_cast<int32_t>(clock);
  if (state.levels.empty()) return;
  Level& level = state.levels.back();
  // Once the list is full, the last level kept keeps the start it had.
  if (state.levelsMet == static_cast<int64_t>(state.levels.size())) {
    level.start = state.gameClock;
    level.timed = true;
    level.firstTime = state.time;
  }
  level.end = state.gameClock;
}

}  // namespace analyzer
