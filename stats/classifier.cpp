#include "stats/classifier.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "stats/bookkeeping.h"
#include "stats/counters.h"
#include "stats/suicide_causes.h"
#include "support/reference_mode.h"
#include "support/text.h"

namespace analyzer {

namespace {

// One obituary phrase. When `hint` is set, the weapon is `hintCode` if the line's last word
// contains the hint and `code` otherwise.
struct PhraseRow {
  std::string_view phrase;
  bool kill;
  uint8_t code;
  std::string_view hint = {};
  uint8_t hintCode = 0;
};

// The kill phrases, tried first, in this order.
constexpr PhraseRow kKillPhrases[] = {
    {" was ax-murdered by ", true, kAxe},
    {" chewed on ", true, kShotgun},
    {" ate 2 loads of ", true, kDoubleBarrel},
    {" was nailed by ", true, kNailgun},
    {" was punctured by ", true, kPerforator},
    {" eats ", true, kGrenades},
    {" rides ", true, kRockets},
    {" was gibbed by ", true, kGrenadeGibs, "rocket", kRocketGibs},
    {" accepts ", true, kLightningDischarge, "shaft", kLightning},
    {" was telefragged by ", true, kTelefrag},
};

// The suicide causes whose phrases are tried after the kill phrases, in this order (each
// cause's phrases in the order of its row): the reverse telefrag and the discharge come first,
// as they always have, since the order decides for a line that holds two phrases.
constexpr SuicideCause kSuicideTryOrder[] = {
    kReverseTelefrag, kDischarge, kOwnGrenade, kOwnRocket, kDrowned, kSlimed, kLava, kBlownUp,
    kSquished,        kFell,      kTrap,       kLavaball,  kExit,    kRandom, kKillCommand,
};
static_assert(std::size(kSuicideTryOrder) == kSuicideCauses);

constexpr size_t CountPhrases() {
  size_t n = std::size(kKillPhrases);
  for (int cause = 1; cause <= kSuicideCauses; ++cause) {
    const auto& phrases = SuicideCauseRowOf(cause)->phrases;
    for (size_t i = 0; i < phrases.size(); ++i) n += phrases[i].empty() ? 0 : 1;
  }
  return n;
}

// The whole table: the kill phrases, then the suicide phrases of kSuicideTryOrder.
constexpr std::array<PhraseRow, CountPhrases()> MakePhraseTable() {
  std::array<PhraseRow, CountPhrases()> table{};
  size_t n = 0;
  for (const PhraseRow& row : kKillPhrases) table[n++] = row;
  for (size_t i = 0; i < std::size(kSuicideTryOrder); ++i) {
    const SuicideCause cause = kSuicideTryOrder[i];
    const auto& phrases = SuicideCauseRowOf(cause)->phrases;
    for (size_t k = 0; k < phrases.size(); ++k) {
      if (!phrases[k].empty()) table[n++] = PhraseRow{phrases[k], false, cause};
    }
  }
  return table;
}

// Tested in this order; the first phrase found anywhere in the line decides.
constexpr std::array<PhraseRow, CountPhrases()> kObituaryPhrases = MakePhraseTable();

// The obituaries of a team kill name only the killer, before the phrase; they are tried, in this
// order, after every row of the table failed.
constexpr std::string_view kTeamKillPhrases[] = {
    " mows down a teammate",
    " checks his glasses",
    " gets a frag for the other team",
    " loses another friend",
};

// The reverse-telefrag obituary opens with these words; they are deleted before the table is
// tried, so that the line reads "A's telefrag".
constexpr std::string_view kSatanDeflects = "Satan's power deflects ";

constexpr char kNewline = '\n';

constexpr size_t kPhraseCount = std::size(kObituaryPhrases);

// The most phrases that open with the same two characters.
constexpr size_t LargestOpeningGroup() {
  size_t largest = 0;
  for (const PhraseRow& a : kObituaryPhrases) {
    size_t group = 0;
    for (const PhraseRow& b : kObituaryPhrases) group += a.phrase.substr(0, 2) == b.phrase.substr(0, 2);
    largest = std::max(largest, group);
  }
  return largest;
}
static_assert(LargestOpeningGroup() <= 8);

// The rows of the phrase table indexed by their first two characters, in table order, so that
// one pass over the line finds every phrase it holds. Every phrase opens with a blank or an
// apostrophe, and no two characters open more than eight phrases. Each row also keeps its first
// eight bytes as a word, so that most rows that share an opening are told apart by one compare.
struct PhraseIndex {
  struct Rows {
    uint8_t count = 0;
    uint8_t row[8] = {};
  };
  Rows byOpening[2][256];  // [opens with an apostrophe][second character]
  uint64_t prefix[kPhraseCount] = {};  // the phrase's first bytes, up to eight
  uint64_t prefixMask[kPhraseCount] = {};  // which bytes of a word the prefix covers
  PhraseIndex() {
    for (size_t row = 0; row < kPhraseCount; ++row) {
      const std::string_view phrase = kObituaryPhrases[row].phrase;
      Rows& rows = byOpening[phrase[0] == '\''][static_cast<uint8_t>(phrase[1])];
      rows.row[rows.count++] = static_cast<uint8_t>(row);
      const size_t covered = std::min<size_t>(phrase.size(), 8);
      std::memcpy(&prefix[row], phrase.data(), covered);
      std::memset(&prefixMask[row], 0xFF, covered);
    }
  }
};

uint64_t LoadWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace

size_t ObituaryPhraseCount() { return kPhraseCount; }

std::string_view ObituaryPhrase(size_t row) { return kObituaryPhrases[row].phrase; }

PhraseMatch FirstMatchingPhrase(std::string_view line) {
  static const PhraseIndex index;
  PhraseMatch best{kPhraseCount, std::string_view::npos};
  const char* text = line.data();
  const size_t size = line.size();
  for (size_t at = 0; at + 1 < size; ++at) {
    const char c = text[at];
    if (c != ' ' && c != '\'') continue;
    const PhraseIndex::Rows& rows = index.byOpening[c == '\''][static_cast<uint8_t>(text[at + 1])];
    const size_t left = size - at;
    const uint64_t word = left >= 8 ? LoadWord(text + at) : 0;
    for (uint8_t k = 0; k < rows.count && rows.row[k] < best.row; ++k) {
      const size_t row = rows.row[k];
      const std::string_view phrase = kObituaryPhrases[row].phrase;
      if (phrase.size() > left) continue;
      bool found;
      if (left < 8) {
        found = std::memcmp(text + at, phrase.data(), phrase.size()) == 0;
      } else {
        found = (word & index.prefixMask[row]) == index.prefix[row] &&
                (phrase.size() <= 8 ||
                 std::memcmp(text + at + 8, phrase.data() + 8, phrase.size() - 8) == 0);
      }
      if (found) {
        // Rows only get lower, so this is the row's first place in the line.
        best = {row, at};
        break;
      }
    }
  }
  return best;
}

ObituaryClassifier::ObituaryClassifier(GameState& state)
    : state_(state), reference_(demotools::ReferenceMode()) {}

PlayerSlot ObituaryClassifier::LookUp(std::string_view name) {
  return reference_ ? LookUpPlayer(state_, name) : names_.LookUp(state_, name);
}

PlayerSlot ObituaryClassifier::Resolve(PlayerSlot found, std::string_view name) {
  return found != 0 ? found : AddPlayer(state_, name);
}

void ObituaryClassifier::OnPrint(std::string_view text) {
  std::string& line = pendingLine_;
  if (line.size() + text.size() <= demotools::kMaxText) {
    line.append(text);  // the common case, written so that it copies through memcpy
  } else {
    const size_t room = demotools::kMaxText - std::min(line.size(), demotools::kMaxText);
    line.append(text.substr(0, room));
  }
  // A newline cut off by the length limit still completes the line, so that an overlong line
  // cannot hold back every later one.
  const bool textEndsLine = !text.empty() && text.back() == kNewline;
  if ((!line.empty() && line.back() == kNewline) || textEndsLine) ClassifyCompletedLine();
}

void ObituaryClassifier::ClassifyCompletedLine() {
  ClassifyLine(pendingLine_);
  pendingLine_.clear();
}

void ObituaryClassifier::ClassifyLine(std::string_view line) {
  GameState& state = state_;
  if (PastCutoff(state)) return;
  if (!line.empty() && line.back() == kNewline) line.remove_suffix(1);
  const uint64_t key = TextKey(line);
  const int32_t rosterSize = state.count();
  // The reference mode judges every line afresh.
  const Verdict* kept = reference_ ? nullptr : verdicts_.Find(key, line, rosterSize);
  if (kept != nullptr) {
    BookVerdict(state, *kept);
  } else {
    // Judged in a copy, which loses the deflection words; the cache keeps the line as printed,
    // under the roster size before judging: a line that added a player never finds its verdict.
    completedLine_.assign(line);
    const Verdict verdict = JudgeLine();
    BookVerdict(state, verdict);
    if (!reference_) verdicts_.Keep(key, line, rosterSize, verdict);
  }
}

Verdict ObituaryClassifier::JudgeLine() {
  std::string& line = completedLine_;
  if (size_t at = line.find(kSatanDeflects); at != std::string::npos) {
    line.erase(at, kSatanDeflects.size());
  }
  const PhraseMatch match = FirstMatchingPhrase(line);
  if (match.row == kPhraseCount) return JudgeTeamKill();
  const PhraseRow& row = kObituaryPhrases[match.row];
  if (!row.kill) return ResolveSuicide(match.at, row.code);
  if (!row.hint.empty() && LastWord(line).find(row.hint) != std::string_view::npos) {
    return ResolveKill(row.phrase, match.at, row.hintCode);
  }
  return ResolveKill(row.phrase, match.at, row.code);
}

std::string_view LastWord(std::string_view line) {
  const size_t space = line.rfind(' ');
  return space == std::string_view::npos ? line : line.substr(space + 1);
}

Verdict ObituaryClassifier::ResolveKill(std::string_view phrase, size_t at, uint8_t weapon) {
  const std::string_view line = completedLine_;
  const std::string_view victimName = line.substr(0, at);
  std::string_view killerName = line.substr(at + phrase.size());
  killerName = killerName.substr(0, killerName.find("'s"));
  // Both names are looked up before either is added: a line naming the same new player on both
  // sides adds that name twice.
  const PlayerSlot knownVictim = LookUp(victimName);
  const PlayerSlot knownKiller = LookUp(killerName);
  Verdict verdict{Verdict::kKill, weapon};
  verdict.victim = Resolve(knownVictim, victimName);
  verdict.killer = Resolve(knownKiller, killerName);
  return verdict;
}

Verdict ObituaryClassifier::JudgeTeamKill() {
  const std::string_view line = completedLine_;
  for (std::string_view phrase : kTeamKillPhrases) {
    const size_t at = line.find(phrase);
    if (at == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, at);
    Verdict verdict{Verdict::kTeamKill, kTeamKillCode};
    verdict.killer = Resolve(LookUp(name), name);
    return verdict;
  }
  return Verdict{};
}

Verdict ObituaryClassifier::ResolveSuicide(size_t at, uint8_t cause) {
  const std::string_view name = std::string_view(completedLine_).substr(0, at);
  Verdict verdict{Verdict::kSuicide, cause};
  verdict.victim = Resolve(LookUp(name), name);
  return verdict;
}

void BookVerdict(GameState& state, const Verdict& verdict) {
  const PlayerSlot killer = verdict.killer;
  const PlayerSlot victim = verdict.victim;
  if (verdict.kind == Verdict::kKill) {
    RecordKill(state, killer, verdict.code);
    RecordDeath(state, victim, verdict.code);
    Increment(state.killMatrix.at(killer, victim));
    if (verdict.code == kTelefrag) Increment(state.telefragMatrix.at(killer, victim));
    AppendKillEvent(state, killer, victim, verdict.code);
  } else if (verdict.kind == Verdict::kSuicide) {
    RecordSuicide(state, victim, verdict.code);
    Increment(state.killMatrix.at(victim, victim));
  } else if (verdict.kind == Verdict::kTeamKill) {
    // Counted apart: not a kill, a death or a suicide, and no streak or burst is touched.
    Increment(state.stats[killer].teamKills);
    AppendKillEvent(state, killer, 0, kTeamKillCode);
  }
}

}  // namespace analyzer
