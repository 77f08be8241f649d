// The server's own scoreboard as the demo's UpdateName, UpdateFrags and UpdateColors messages
// leave it: the latest name, frags and colours of every client slot, matched to the players of
// the obituaries by name once the demo is read. The text report shows none of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "stats/game_state.h"

namespace analyzer {

// The client slot's entry, created empty (with those of the slots below it) when new.
ClientScore& ClientScoreOf(GameState& state, uint8_t clientSlot);

// An UpdateName: the slot's latest name; an empty name leaves the slot without a player.
void SetClientName(GameState& state, uint8_t clientSlot, std::string_view name);

// An UpdateFrags: the slot's latest frag count.
void SetClientFrags(GameState& state, uint8_t clientSlot, int16_t frags);

// An UpdateColors: the slot's latest colours.
void SetClientColors(GameState& state, uint8_t clientSlot, uint8_t colors);

// Fills clientSlotOf for every player: the lowest named client slot whose latest name equals the
// player's byte for byte, -1 when there is none.
void MatchClientSlots(GameState& state);

}  // namespace analyzer
