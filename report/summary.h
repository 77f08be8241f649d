// The report's opening section: the boxed summary table of all players, the kill matrix and the
// total game time.
#pragma once

#include "stats/game_state.h"
#include "support/files.h"

namespace analyzer {

// Writes the summary table, the kill matrix, the total time and the end marker, players in
// report order.
void WriteSummary(const GameState& state, demotools::TextOutput& out);

}  // namespace analyzer
