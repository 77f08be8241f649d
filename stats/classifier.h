// The obituary classifier: joins print texts into lines, recognises the server's obituary
// phrases, cuts the player names out of each line, finds or adds the players and books every
// kill and suicide. Lines that match no phrase leave no trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stats/game_state.h"
#include "stats/obituary_cache.h"

namespace analyzer {

// The classifier's side of the analysis, apart from the game state it fills: the print texts
// joined into lines, the line being judged, and the caches that spare most lines the search: the
// verdicts of recently judged lines and the index of the roster's names. In the reference mode
// (support/reference_mode.h, as the classifier is made) every line is judged afresh and every
// name looked up by a scan of the roster. (With all its tricks the analyzer runs 48.9 million
// instructions on 8 MiB of bench/run.sh's OBITS, 284 million in the reference mode.)
class ObituaryClassifier {
 public:
  // Fills `state`, which must outlive the classifier and is not set back to its start values
  // (InitKillTracking) while the classifier is in use.
  explicit ObituaryClassifier(GameState& state);

  // Appends a print text to the pending line, keeping at most 255 characters, and classifies the
  // line when the kept text ends with a newline or the print text itself did.
  void OnPrint(std::string_view text);

  // Books the obituary of the pending line, without its closing newline, unless the game has
  // passed the cutoff, and empties it: from the verdict kept for the same line when there is one,
  // else by judging a copy of it in the completed line.
  void ClassifyCompletedLine();

  // ClassifyCompletedLine for `line` in place of the pending line, which must be empty: what
  // OnPrint does for print texts that join to `line` from an empty pending line, each kept whole,
  // the last one ending it (stats/listener_runs.cpp).
  void ClassifyLine(std::string_view line);

  // Judges the completed line: deletes the first deflection words, then finds the first phrase of
  // the table that it contains, or else a team kill phrase, and the players it names, adding new
  // names to the roster.
  Verdict JudgeLine();

  // The kill of the completed line, whose `phrase` first stands at `at`: the victim stands before
  // it, the killer after it (cut before a first "'s"); both are looked up before either is added,
  // the victim first.
  Verdict ResolveKill(std::string_view phrase, size_t at, uint8_t weapon);

  // The team kill of the completed line, which no row of the table matched: the first of the team
  // kill phrases that it holds, booked for the player named before its first occurrence (added
  // when new); a verdict of nothing when it holds none.
  Verdict JudgeTeamKill();

  // The suicide of the completed line by the player named before `at`, where its phrase first
  // stands; the name is added when it is new.
  Verdict ResolveSuicide(size_t at, uint8_t cause);

  // The print texts of the line not yet closed by a newline.
  const std::string& pendingLine() const { return pendingLine_; }
  // The last line judged, as the judging left it.
  const std::string& completedLine() const { return completedLine_; }
  // Forgets every kept verdict.
  void ForgetVerdicts() { verdicts_.Clear(); }

 private:
  // The player's slot, from the index (or the scan of the reference mode).
  PlayerSlot LookUp(std::string_view name);
  // The player's slot, added to the roster when `found` is 0.
  PlayerSlot Resolve(PlayerSlot found, std::string_view name);

  GameState& state_;
  const bool reference_;
  std::string pendingLine_;
  std::string completedLine_;
  ObituaryCache verdicts_;
  NameIndex names_;
};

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

}  // namespace analyzer
