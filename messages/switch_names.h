// The name of every dump switch number, as msgdump's usage table shows it.
#pragma once

#include <array>
#include <string_view>

namespace demotools {

// What switch `number` turns on: "invalid ids" (0), the message kind of ids 1..33, "UpdateEntity"
// (34), "block headers" (35); empty for a number that names nothing (21, and any outside).
inline std::string_view DumpSwitchName(int number) {
  static constexpr std::array<std::string_view, 36> kNames = {
      "invalid ids",  "NoOperation",  "Disconnect",    "UpdateStats",      "Version",
      "SetView",      "PlaySound",    "Time",          "Message",          "StuffText",
      "SetAngle",     "ServerInfo",   "LightStyle",    "UpdateName",       "UpdateFrags",
      "ClientData",   "StopSound",    "UpdateColors",  "Particle",         "Damage",
      "SpawnStatic",  "",             "SpawnDynamic",  "TempEntity",       "Pause",
      "Signon",       "CenterPrint",  "KilledMonster", "FoundSecret",      "SpawnStaticSound",
      "Intermission", "Finale",       "CDTrack",       "SellScreen",       "UpdateEntity",
      "block headers",
  };
  if (number < 0 || number >= static_cast<int>(kNames.size())) return {};
  return kNames[static_cast<size_t>(number)];
}

}  // namespace demotools
