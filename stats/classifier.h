// The obituary classifier: joins print texts into lines, recognises the server's obituary
// phrases, cuts the player names out of each line, finds or adds the players and books every
// kill and suicide. Lines that match no phrase leave no trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stats/game_state.h"

namespace analyzer {

// Appends a print text to the pending line, keeping at most 255 characters, and classifies the
// line when the kept text ends with a newline or the print text itself did.
void OnPrint(GameState& state, std::string_view text);

// Moves the pending line into the completed line and, unless the game has passed the cutoff,
// cleans it and books the obituary of the first phrase of the table that it contains.
void ClassifyCompletedLine(GameState& state);

// Number of rows of the obituary phrase table.
size_t ObituaryPhraseCount();

// The phrase of a row of the table, rows counted from 0 in the order they are tried.
std::string_view ObituaryPhrase(size_t row);

// A row of the phrase table and where its phrase first stands in a line.
struct PhraseMatch {
  size_t row;  // ObituaryPhraseCount() when no phrase matched
  size_t at;
};

// The first row of the table whose phrase occurs anywhere in the line, and the phrase's first
// position: the table's order decides, not the position in the line.
PhraseMatch FirstMatchingPhrase(std::string_view line);

// The text after the line's last space; the whole line when it holds none.
std::string_view LastWord(std::string_view line);

// Books the kill of the completed line, whose `phrase` first stands at `at`: the victim stands
// before it, the killer after it (cut before a first "'s"); both are looked up before either is
// added, the victim first.
void ApplyKillObituary(GameState& state, std::string_view phrase, size_t at, uint8_t weapon);

// Books the suicide of the completed line for the player named before `at`, where its phrase
// first stands.
void ApplySuicideObituary(GameState& state, size_t at, uint8_t cause);

}  // namespace analyzer
