// The causes of a suicide, one row each: the obituary phrases the server prints for it, the line
// the text report writes, the words the HTML page uses and the key of the JSON report. Everything
// else that names a cause takes it from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace analyzer {

inline constexpr int kSuicideCauses = 15;  // SuicideCause 1..15

// The codes of suicide causes, in the order of the report's suicide lines.
enum SuicideCause : uint8_t {
  kOwnGrenade = 1,
  kOwnRocket = 2,
  kDischarge = 3,
  kDrowned = 4,
  kSlimed = 5,
  kLava = 6,
  kBlownUp = 7,
  kSquished = 8,
  kFell = 9,
  kTrap = 10,
  kLavaball = 11,
  kExit = 12,
  kRandom = 13,
  kKillCommand = 14,  // "X suicides": the kill command, which the deathmatch rules charge 2 frags
  kReverseTelefrag = 15,
};

// One cause. A phrase stands after the player's name in the obituary; unused places are empty.
struct SuicideCauseRow {
  SuicideCause cause;
  std::string_view key;         // the JSON report's key
  std::string_view reportText;  // the text report's line up to the count, ending with a space
  std::string_view pageText;    // the HTML page's words after the player's name
  std::array<std::string_view, 3> phrases;
};

// Every cause, row cause - 1.
inline constexpr SuicideCauseRow kSuicideCauseRows[kSuicideCauses] = {
    {kOwnGrenade, "own_grenade", "You ate your own grenade ", "ate their own grenade",
     {" tries to put the pin back in"}},
    {kOwnRocket, "own_rocket", "You rode your own rocket ", "rode their own rocket",
     {" checks if his weapon is loaded", " becomes bored with life"}},
    {kDischarge, "discharge", "You zapped yourself underwater ", "discharged into the water",
     {" discharges into the water."}},
    {kDrowned, "drowned", "You drowned ", "drowned", {" sleeps with the fishes", " sucks it down"}},
    {kSlimed, "slimed", "You got slimed ", "was slimed",
     {" gulped a load of slime", " can't exist on slime alone"}},
    {kLava, "lava", "You were hardboiled ", "fell into lava",
     {" burst into flames", " turned into hot slag", " visits the Volcano God"}},
    {kBlownUp, "blown_up", "You got blowed up ", "blew up", {" blew up"}},
    {kSquished, "squished", "You got squished ", "was squished", {" was squished"}},
    {kFell, "fell", "You fell to your death ", "fell to their death", {" fell to his death"}},
    {kTrap, "trap", "You got spiked by a trap ", "was spiked by a trap", {" was spiked"}},
    {kLavaball, "lavaball", "You got hit with a lavaball ", "was hit by a lavaball",
     {" ate a lavaball"}},
    {kExit, "exit", "You tried to change levels ", "tried to leave the level", {" tried to leave"}},
    {kRandom, "random", "You died a random death ", "died a random death", {" died"}},
    {kKillCommand, "suicide", "You commited suicide ", "used the kill command", {" suicides"}},
    {kReverseTelefrag, "reverse_telefrag", "You got reverse telefragged ",
     "was telefragged in reverse", {"'s telefrag"}},
};

// The row of a cause; null outside 1..15.
constexpr const SuicideCauseRow* SuicideCauseRowOf(int cause) {
  return cause >= 1 && cause <= kSuicideCauses ? &kSuicideCauseRows[cause - 1] : nullptr;
}

}  // namespace analyzer
