// What the decoder offers its users, apart from how it reads: the dump switches that choose the
// kinds whose lines are written, and the listener through which the analyzer hears of game time,
// printed text, levels and the scoreboard. The analyzer and both command lines include this.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "messages/message_kind.h"

namespace demotools {

// Switch indices that are not message ids.
inline constexpr int kInvalidIdSwitch = 0;
inline constexpr int kUpdateEntitySwitch = 34;
inline constexpr int kBlockHeaderSwitch = 35;
inline constexpr int kCutSceneSwitch = 36;
inline constexpr int kSwitchCount = 64;

// 64 on/off switches: 0 invalid ids, 1..33 the kind of that id, 34 UpdateEntity, 35 block
// headers, 36 CutScene (id 34), 37..44 the FitzQuake kinds of those ids; the rest enable nothing.
using DumpSwitches = std::array<bool, kSwitchCount>;

// The switch that enables the dump line of `kind`.
constexpr int SwitchOfKind(MessageKind kind) {
  return kind == MessageKind::CutScene ? kCutSceneSwitch : static_cast<int>(kind);
}

// The analyzer's hooks into the decoder. Every hook is called whatever the dump switches say,
// before the message's dump line; a hook without a body here costs the decoder nothing more than
// a call.
class MessageListener {
 public:
  virtual ~MessageListener() = default;
  // Called for every Time message, with the time read, before its dump line.
  virtual void OnTime(double time) = 0;
  // Called for every Message (print) message, with the text read, before its dump line.
  virtual void OnPrint(std::string_view text) = 0;
  // Called for every ServerInfo message once its first model name (the level's map file, such as
  // "maps/e1m1.bsp"; empty when the model list is empty) is read: the protocol version, the most
  // clients the server takes, its game type (0 cooperative, 1 deathmatch), the level's title and
  // that name.
  virtual void OnServerInfo(int32_t /*version*/, uint8_t /*maxClients*/, uint8_t /*gameType*/,
                            std::string_view /*title*/, std::string_view /*mapFile*/) {}
  // Called for every Intermission and Finale message, before its dump line: the level's match is
  // over; `kind` says which of the two.
  virtual void OnMatchEnd(MessageKind /*kind*/) {}
  // Called when block `number` (1 first) starts, before any of its messages is heard.
  virtual void OnBlock(int64_t /*number*/) {}
  // Called for every UpdateName message: the client slot and the player's name in it.
  virtual void OnUpdateName(uint8_t /*slot*/, std::string_view /*name*/) {}
  // Called for every UpdateFrags message: the client slot and its frag count.
  virtual void OnUpdateFrags(uint8_t /*slot*/, int16_t /*frags*/) {}
  // Called for every UpdateColors message: the client slot and its colours (top colour in the high
  // four bits, bottom colour, the team in team play, in the low four).
  virtual void OnUpdateColors(uint8_t /*slot*/, uint8_t /*colors*/) {}
};

}  // namespace demotools
