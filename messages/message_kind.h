// The id byte that opens every server message in a demo block.
#pragma once

#include <cstdint>

namespace demotools {

// The kinds of server message by their id byte; the names follow the kinds' dump labels. Ids 128
// and up are all UpdateEntity; 37 and 40..44 are kinds of the FitzQuake protocols (666, 999)
// only; 0, 21, 35, 36, 38, 39 and 45..127 name no kind.
enum class MessageKind : uint8_t {
  NoOperation = 1,
  Disconnect = 2,
  UpdateStats = 3,
  Version = 4,
  SetView = 5,
  PlaySound = 6,
  Time = 7,
  Message = 8,
  StuffText = 9,
  SetAngle = 10,
  ServerInfo = 11,
  LightStyle = 12,
  UpdateName = 13,
  UpdateFrags = 14,
  ClientData = 15,
  StopSound = 16,
  UpdateColors = 17,
  Particle = 18,
  Damage = 19,
  SpawnStatic = 20,
  SpawnDynamic = 22,
  TempEntity = 23,
  Pause = 24,
  Signon = 25,
  CenterPrint = 26,
  KilledMonster = 27,
  FoundSecret = 28,
  SpawnStaticSound = 29,
  Intermission = 30,
  Finale = 31,
  CDTrack = 32,
  SellScreen = 33,
  CutScene = 34,
  SkyBox = 37,
  BonusFlash = 40,
  Fog = 41,
  SpawnBaseline2 = 42,
  SpawnStatic2 = 43,
  SpawnStaticSound2 = 44,
};

// The lowest id of an UpdateEntity message; its id byte doubles as the low mask byte.
inline constexpr uint8_t kFirstUpdateEntityId = 128;

// True when `id` names a kind in the FitzQuake protocols (`fitzQuake`) or in protocol 15; ids of
// 128 and up, UpdateEntity, included.
constexpr bool IsKindOf(uint8_t id, bool fitzQuake) {
  if (id >= kFirstUpdateEntityId) return true;
  if (id >= 1 && id <= 34 && id != 21) return true;
  return fitzQuake && (id == 37 || (id >= 40 && id <= 44));
}

}  // namespace demotools
