/*
 * Keeps and finds verdicts in a fixed table of pairs picked by the key's top bits. Find tries both
 * places through Holds, while Keep allocates the table on first use and writes in front without
 * looking for the line first.
 */
#include "stats/obituary_cache.h"

#include <cstring>

namespace analyzer {

bool ObituaryCache::Holds(const Place& place, uint64_t key, std::string_view line,
                          int32_t rosterSize) {
  // Equal lengths are checked before memcmp, so it reads no further than either text goes.
  return place.rosterSize == rosterSize && place.key == key && place.length == line.size() &&
         std::memcmp(place.text, line.data(), line.size()) == 0;
}

// The result points into the table: a later Keep on the same pair can change what it shows.
const Verdict* ObituaryCache::Find(uint64_t key, std::string_view line, int32_t rosterSize) const {
  if (places_.empty() || line.size() > kLongestLine) return nullptr;
  const Place* pair = &places_[PairOf(key)];
  if (Holds(pair[0], key, line, rosterSize)) return &pair[0].verdict;
  if (Holds(pair[1], key, line, rosterSize)) return &pair[1].verdict;
  return nullptr;
}

void ObituaryCache::Keep(uint64_t key, std::string_view line, int32_t rosterSize,
                         const Verdict& verdict) {
  if (line.size() > kLongestLine) return;
  if (places_.empty()) places_.resize(kPlaces);
  // The newer verdict of the pair goes first; the older one gives way.
  Place* pair = &places_[PairOf(key)];
  pair[1] = pair[0];
  Place& place = pair[0];
  place.key = key;
  place.rosterSize = rosterSize;
  place.length = static_cast<uint8_t>(line.size());
  place.verdict = verdict;
  std::memcpy(place.text, line.data(), line.size());
}

}  // namespace analyzer
