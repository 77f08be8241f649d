// The names of the dump switches, by number, for the dump tool's usage text.
#pragma once

#include <array>
#include <string_view>

#include "messages/message_listener.h"

namespace demotools {

// Switch numbers and names: 0 the invalid ids, 1..33 the kinds of those ids, 34 UpdateEntity,
// 35 the block headers, 36 CutScene (id 34), 37..44 the FitzQuake kinds of those ids. The name of
// a kind is the one its dump lines show; numbers that enable nothing have an empty name.
inline constexpr std::array<std::string_view, kSwitchCount> kSwitchNames = {
    "invalid ids",   "No Operation",  "Disconnect",       "Update Stats",     "Version",
    "SetView",       "PlaySound",     "Time",             "Message",          "StuffText",
    "SetAngle",      "ServerInfo",    "LightStyle",       "UpdateName",       "UpdateFrags",
    "ClientData",    "StopSound",     "UpdateColors",     "Particle",         "Damage",
    "SpawnStatic",   "",              "SpawnDynamic",     "TempEntity",       "Pause",
    "Signon",        "CenterPrint",   "KilledMonster",    "FoundSecret",      "SpawnStaticSound",
    "Intermission",  "Finale",        "CDTrack",          "SellScreen",       "UpdateEntity",
    "block headers", "CutScene",      "SkyBox",           "",                 "",
    "BonusFlash",    "Fog",           "SpawnBaseline2",   "SpawnStatic2",     "SpawnStaticSound2",
};

// The name of switch `number`; empty for a number outside 0..63 or one that enables nothing.
constexpr std::string_view SwitchName(int number) {
  return number >= 0 && number < kSwitchCount ? kSwitchNames[static_cast<size_t>(number)]
                                              : std::string_view();
}

}  // namespace demotools
