// The server's own scoreboard as the demo's UpdateName, UpdateFrags and UpdateColors messages
// leave it: the latest name, frags and colours of every client slot over the whole demo, matched
// to the players of the obituaries by name once the demo is read, and the current level's own
// scoreboard, which starts empty at its ServerInfo. The text report shows none of it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "stats/game_state.h"

namespace analyzer {

// The client slot's entry, created empty (with those of the slots below it) when new.
ClientScore& ClientScoreOf(GameState& state, uint8_t clientSlot);

// An UpdateName: the slot's latest name, on the demo's and the current level's scoreboard; an
// empty name leaves the slot without a player.
void SetClientName(GameState& state, uint8_t clientSlot, std::string_view name);

// An UpdateFrags: the slot's latest frag count, likewise.
void SetClientFrags(GameState& state, uint8_t clientSlot, int16_t frags);

// An UpdateColors: the slot's latest colours, likewise.
void SetClientColors(GameState& state, uint8_t clientSlot, uint8_t colors);

// For every player slot (index 0 unused) the lowest named client slot of `board` whose name
// equals the player's byte for byte, -1 when there is none.
std::vector<int32_t> ClientSlotsOfPlayers(const GameState& state,
                                          const std::vector<ClientScore>& board);

// Fills clientSlotOf for every player from the demo's scoreboard (ClientSlotsOfPlayers).
void MatchClientSlots(GameState& state);

}  // namespace analyzer
