// The per-player part of the report: totals and rates, kills against each opponent, weapon lines
// with multi-kills, streaks, telefrags, suicides and the timeline graph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// Writes the whole section of the player at `index` in the figures' players, ending with the
// "===" marker.
void WritePlayerSection(const GameFigures& g, size_t index, demotools::TextOutput& out);

// Display name of a weapon code; "Unknown Weapon" for a code outside 1..12.
std::string WeaponName(int code);

// Report text of a suicide cause, ending with a space; empty for a cause outside 1..15.
std::string SuicideText(int cause);

// "once", "twice", or the count followed by " times".
std::string FormatTimes(int32_t n);

// Writes the kills, deaths and multi-kill groups of one weapon of the player; a non-empty suffix
// pairs the code with the next one (its gibs or discharges) and names that kind of kill.
void WriteWeaponLine(const PlayerFigures& p, int code, std::string_view suffix,
                     demotools::TextOutput& out);

// Writes the opening, then each player whose cell is above 0 with how often, joined into one
// sentence ending with "."; `cells[i]` is the count of the player at index i, `total` the
// player's telefrag total.
void WriteTelefragSentence(const GameFigures& g, std::string_view opening,
                           const std::vector<int32_t>& cells, int32_t total,
                           demotools::TextOutput& out);

}  // namespace analyzer
