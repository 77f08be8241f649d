// The page's section of the recording player's exact figures: for every player the recording
// client's view followed on a level, the damage it took, the pickups its status shows, its shots
// per weapon and a chart of its health and armour over the level.
#pragma once

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// Writes the section; nothing for a game whose view followed nobody.
void WriteRecorderSection(const GameFigures& figures, demotools::TextOutput& out);

}  // namespace analyzer
