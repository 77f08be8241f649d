/*
 * Keeps names, frags and colours by client slot and matches players to slots by name. Each setter
 * writes to the demo's scoreboard and to the current level's, so the board of an earlier level is
 * left as it stood. ClientSlotsOfPlayers works out the match for a given board, and
 * MatchClientSlots stores the one for the demo's.
 */
#include "stats/scoreboard.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace analyzer {

namespace {

ClientScore& EntryOf(std::vector<ClientScore>& scores, uint8_t clientSlot) {
  // Slot 3 on an empty board makes four entries. Growing may move them, so a reference returned
  // earlier must not be held across calls.
  if (scores.size() <= clientSlot) scores.resize(size_t{clientSlot} + 1);
  return scores[clientSlot];
}

// Applies `set` to the slot's entry on the demo's scoreboard and on the current level's.
template <typename Set>
void SetOnBoth(GameState& state, uint8_t clientSlot, Set set) {
  set(EntryOf(state.clientScores, clientSlot));
  if (!state.levels.empty()) set(EntryOf(state.levels.back().scoreboard, clientSlot));
}

}  // namespace

ClientScore& ClientScoreOf(GameState& state, uint8_t clientSlot) {
  return EntryOf(state.clientScores, clientSlot);
}

void SetClientName(GameState& state, uint8_t clientSlot, std::string_view name) {
  SetOnBoth(state, clientSlot, [name](ClientScore& score) {
    score.named = !name.empty();
    score.name = name;
  });
}

void SetClientFrags(GameState& state, uint8_t clientSlot, int16_t frags) {
  SetOnBoth(state, clientSlot, [frags](ClientScore& score) { score.frags = frags; });
}

void SetClientColors(GameState& state, uint8_t clientSlot, uint8_t colors) {
  SetOnBoth(state, clientSlot, [colors](ClientScore& score) { score.colors = colors; });
}

std::vector<int32_t> ClientSlotsOfPlayers(const GameState& state,
                                          const std::vector<ClientScore>& board) {
  // At most 256 client slots, and a roster that may be large: one table of the named slots.
  std::unordered_map<std::string_view, int32_t> slotOfName;
  // Runs backwards so that the lowest slot wins a shared name: with slots 5 and 2 alike, 2 is
  // written last.
  for (size_t slot = board.size(); slot-- > 0;) {
    const ClientScore& score = board[slot];
    if (score.named) slotOfName[score.name] = static_cast<int32_t>(slot);
  }
  std::vector<int32_t> slots(state.names.size(), -1);
  if (slotOfName.empty()) return slots;
  // Players count from 1, so entry 0 stays -1, as does that of a player whose name is on no slot.
  for (PlayerSlot player = 1; player <= state.count(); ++player) {
    const auto found = slotOfName.find(state.names[player]);
    if (found != slotOfName.end()) slots[static_cast<size_t>(player)] = found->second;
  }
  return slots;
}

void MatchClientSlots(GameState& state) {
  state.clientSlotOf = ClientSlotsOfPlayers(state, state.clientScores);
}

}  // namespace analyzer
