// The season's page: one self-contained HTML page of the season's figures, with the leaderboard
// (sortable, filtered by map), a card per player, the head-to-head matrix of the most active
// players and every game with its result, linking to the game's own page where one exists. Inline
// CSS and SVG only, no request to any other file or host; readable without its small script (all
// leaderboards shown), on a phone and on a desktop.
#pragma once

#include <string>

#include "season/standings.h"
#include "support/files.h"

namespace season {

// Writes the page; links to the games' pages are relative to the directory `from`.
void WriteSeasonPage(const SeasonFigures& season, const std::string& from,
                     demotools::TextOutput& out);

}  // namespace season
