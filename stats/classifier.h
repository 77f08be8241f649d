// The obituary classifier: joins print texts into lines, recognises the server's obituary
// phrases, cuts the player names out of each line, finds or adds the players and books every
// kill and suicide. Lines that match no phrase leave no trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stats/game_state.h"
#include "stats/obituary_cache.h"

namespace analyzer {

// Appends a print text to the pending line, keeping at most 255 characters, and classifies the
// line when the kept text ends with a newline or the print text itself did.
void OnPrint(GameState& state, std::string_view text);

// Books the obituary of the pending line, without its closing newline, unless the game has
// passed the cutoff, and empties it: from the verdict kept for the same line when there is one,
// else by judging a copy of it in the completed line.
void ClassifyCompletedLine(GameState& state);

// Judges the completed line: deletes the first deflection words, then finds the first phrase of
// the table that it contains, or else a team kill phrase, and the players it names, adding new
// names to the roster.
Verdict JudgeLine(GameState& state);

// Books a verdict: the records of the players, the kill matrix (and the telefrag matrix for a
// telefrag) and the kill log; a team kill only the killer's team kills and the log; a verdict of
// nothing books nothing.
void BookVerdict(GameState& state, const Verdict& verdict);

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

// The kill of the completed line, whose `phrase` first stands at `at`: the victim stands before
// it, the killer after it (cut before a first "'s"); both are looked up before either is added,
// the victim first.
Verdict ResolveKill(GameState& state, std::string_view phrase, size_t at, uint8_t weapon);

// The team kill of the completed line, which no row of the table matched: the first of the team
// kill phrases that it holds, booked for the player named before its first occurrence (added when
// new); a verdict of nothing when it holds none.
Verdict JudgeTeamKill(GameState& state);

// The suicide of the completed line by the player named before `at`, where its phrase first
// stands; the name is added when it is new.
Verdict ResolveSuicide(GameState& state, size_t at, uint8_t cause);

}  // namespace analyzer
