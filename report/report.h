// The analyzer's whole report: the summary, then one section per player.
#pragma once

#include "stats/game_state.h"
#include "support/files.h"

namespace analyzer {

// Writes the summary and then the section of every player in report order.
void WriteReport(const GameState& state, demotools::TextOutput& out);

}  // namespace analyzer
