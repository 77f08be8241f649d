// The analyzer's whole report: the summary, then one section per player.
#pragma once

#include "report/figures.h"
#include "stats/game_state.h"
#include "support/files.h"

namespace analyzer {

// Writes the summary and then the section of every player in report order, from the figures.
void WriteReport(const GameFigures& g, demotools::TextOutput& out);

// The same from the figures of a state after FinishGame.
void WriteReport(const GameState& state, demotools::TextOutput& out);

}  // namespace analyzer
