// The analyzer's whole report: the summary, then one section per player.
#pragma once

#include "report/graph_counts.h"
#include "stats/game_state.h"
#include "support/files.h"

namespace analyzer {

// Writes the summary and then the section of every player in report order.
void WriteReport(const GameState& state, demotools::TextOutput& out);

// The same with the graph counts of the state already counted.
void WriteReport(const GameState& state, const GraphCounts& counts, demotools::TextOutput& out);

}  // namespace analyzer
