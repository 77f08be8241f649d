// The season's figures as one JSON document (schema/morvane-season.schema.json), for programs that
// build league tables from them.
#pragma once

#include <string>

#include "season/standings.h"
#include "support/files.h"

namespace season {

// Version of the season document; it changes only when a field changes meaning or goes away.
inline constexpr int kSeasonJsonVersion = 1;

// A game page's link as seen from the directory `from`: relative, or empty when there is none.
std::string PageLink(const std::string& page, const std::string& from);

// Writes the document; links to the games' pages are relative to the directory `from`.
void WriteSeasonJson(const SeasonFigures& season, const std::string& from,
                     demotools::TextOutput& out);

}  // namespace season
