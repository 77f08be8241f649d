// The timeline graph of one player: kills as bars above a time axis and deaths as bars below it,
// one column per graph time unit, drawn in code page 437 shading bytes (TextOutput::Glyph shows
// them as their Unicode characters in the UTF-8 view).
#pragma once

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// Picture bytes of the graph.
inline constexpr char kKillGlyph = static_cast<char>(177);     // medium shade
inline constexpr char kDeathGlyph = static_cast<char>(176);    // light shade
inline constexpr char kSuicideGlyph = static_cast<char>(2);    // smiling face
inline constexpr char kGridGlyph = static_cast<char>(250);     // middle dot

// Writes the graph lines of the player, one of the figures' players, over the figures' columns.
void WriteTimeline(const GameFigures& g, const PlayerFigures& p, demotools::TextOutput& out);

}  // namespace analyzer
