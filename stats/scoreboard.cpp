#include "stats/scoreboard.h"

#include <string_view>
#include <unordered_map>

namespace analyzer {

ClientScore& ClientScoreOf(GameState& state, uint8_t clientSlot) {
  if (state.clientScores.size() <= clientSlot) state.clientScores.resize(size_t{clientSlot} + 1);
  return state.clientScores[clientSlot];
}

void SetClientName(GameState& state, uint8_t clientSlot, std::string_view name) {
  ClientScore& score = ClientScoreOf(state, clientSlot);
  score.named = !name.empty();
  score.name = name;
}

void SetClientFrags(GameState& state, uint8_t clientSlot, int16_t frags) {
  ClientScoreOf(state, clientSlot).frags = frags;
}

void SetClientColors(GameState& state, uint8_t clientSlot, uint8_t colors) {
  ClientScoreOf(state, clientSlot).colors = colors;
}

void MatchClientSlots(GameState& state) {
  // At most 256 client slots, and a roster that may be large: one table of the named slots.
  std::unordered_map<std::string_view, int32_t> slotOfName;
  for (size_t slot = state.clientScores.size(); slot-- > 0;) {
    const ClientScore& score = state.clientScores[slot];
    if (score.named) slotOfName[score.name] = static_cast<int32_t>(slot);
  }
  state.clientSlotOf.assign(state.names.size(), -1);
  for (PlayerSlot player = 1; player <= state.count(); ++player) {
    const auto found = slotOfName.find(state.names[player]);
    if (found != slotOfName.end()) state.clientSlotOf[player] = found->second;
  }
}

}  // namespace analyzer
