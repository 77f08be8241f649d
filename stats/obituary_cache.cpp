#include "stats/obituary_cache.h"

#include <cstring>

namespace analyzer {

const Verdict* ObituaryCache::Find(uint64_t key, std::string_view line, int32_t rosterSize) const {
  if (places_.empty() || line.size() > kLongestLine) return nullptr;
  const Place& place = places_[PlaceOf(key)];
  if (place.rosterSize != rosterSize || place.key != key || place.length != line.size() ||
      std::memcmp(place.text, line.data(), line.size()) != 0) {
    return nullptr;
  }
  return &place.verdict;
}

void ObituaryCache::Keep(uint64_t key, std::string_view line, int32_t rosterSize,
                         const Verdict& verdict) {
  if (line.size() > kLongestLine) return;
  if (places_.empty()) places_.resize(kPlaces);
  Place& place = places_[PlaceOf(key)];
  place.key = key;
  place.rosterSize = rosterSize;
  place.length = static_cast<uint8_t>(line.size());
  place.verdict = verdict;
  std::memcpy(place.text, line.data(), line.size());
}

}  // namespace analyzer
