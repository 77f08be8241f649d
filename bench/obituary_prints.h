// The obituary lines of the throughput runs: a rotation of six players through the kill phrases,
// with a suicide now and then, each line split into the print texts a game server would send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The prints of obituary number n: victim, phrase, killer, the rest.
inline std::vector<std::string> ObituaryPrints(uint64_t n) {
  static const char* const kNames[] = {"Alice", "Bob", "Carol", "Dave", "Eve", "Mallory"};
  static const char* const kKillPhrases[][2] = {
      {" was nailed by ", "\n"},         {" rides ", "'s rocket\n"},
      {" chewed on ", "'s boomstick\n"}, {" was gibbed by ", "'s grenade\n"},
      {" ate 2 loads of ", "'s buckshot\n"}, {" accepts ", "'s shaft\n"},
      {" was punctured by ", "\n"},      {" was ax-murdered by ", "\n"},
  };
  const size_t victim = n % 6;
  const size_t killer = (n / 6 + 1 + victim) % 6;
  if (n % 23 == 0) return {kNames[victim], " becomes bored with life\n"};
  if (killer == victim) return {kNames[victim], " discharges into the water.\n"};
  const auto& phrase = kKillPhrases[(n / 3) % 8];
  return {kNames[victim], phrase[0], kNames[killer], phrase[1]};
}

}  // namespace bench
