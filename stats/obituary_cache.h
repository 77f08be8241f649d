// The verdicts of recently judged lines. A game prints the same few obituaries over and over (the
// same players, the same weapons), so a line met again is booked from its kept verdict without
// searching the phrases or looking up its names.
//
// A verdict names roster slots, and which slot a name stands for changes only when a player is
// added; so a verdict is kept under the roster size it was judged with and counts only while the
// roster still has that size. The roster only grows: the verdict of a line that added a player
// never counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace analyzer {

// What a completed line books.
struct Verdict {
  enum Kind : uint8_t { kNothing, kKill, kSuicide, kTeamKill };
  Kind kind = kNothing;
  uint8_t code = 0;       // WeaponCode of a kill, SuicideCause of a suicide
  int32_t killer = 0;     // slot of the killer, kills and team kills only
  int32_t victim = 0;     // slot of the player who died, by a kill or a suicide
};

class ObituaryCache {
 public:
  // Lines longer than this are judged every time.
  static constexpr size_t kLongestLine = 64;

  // The verdict kept for `line`, whose TextKey is `key`, while the roster has `rosterSize`
  // players; null when there is none.
  const Verdict* Find(uint64_t key, std::string_view line, int32_t rosterSize) const;

  // Keeps the verdict of `line`, judged with `rosterSize` players, in front of the pair its key
  // picks, where the older of the two verdicts there gives way; a line longer than kLongestLine
  // is not kept.
  void Keep(uint64_t key, std::string_view line, int32_t rosterSize, const Verdict& verdict);

  // Forgets every verdict.
  void Clear() { places_.clear(); }

 private:
  // Places in pairs: a line may stand in either place of the pair its key picks.
  static constexpr size_t kPlaces = 1024;  // a power of two

  struct Place {
    uint64_t key = 0;
    int32_t rosterSize = -1;  // -1: empty
    uint8_t length = 0;
    Verdict verdict;
    char text[kLongestLine] = {};
  };

  // The first place of the key's pair.
  static size_t PairOf(uint64_t key) { return static_cast<size_t>(key >> 54) & (kPlaces - 2); }
  static bool Holds(const Place& place, uint64_t key, std::string_view line, int32_t rosterSize);

  std::vector<Place> places_;  // empty until the first verdict is kept
};

}  // namespace analyzer
