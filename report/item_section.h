// The page's item control: for every level, who took which item (a table with each player's share
// of the major items), the powerups' runs and when the major items came back, read from the
// sounds the server sends to every client.
#pragma once

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// Writes one section per level with item figures, and a note for a level whose sounds are a
// mod's; nothing for a game without levels.
void WriteItemControl(const GameFigures& figures, demotools::TextOutput& out);

}  // namespace analyzer
