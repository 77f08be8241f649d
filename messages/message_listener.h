// What the decoder offers its users, apart from how it reads: the dump switches that choose the
// kinds whose lines are written, and the listener through which the analyzer hears of game time,
// printed text, levels and the scoreboard. The analyzer and both command lines include this.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "messages/heard_run.h"
#include "messages/message_kind.h"
#include "messages/triple.h"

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

// The two lists of a ServerInfo message: the models (the level's map file first) and the sounds
// that later messages name by their index, counted from 1.
enum class ServerList : uint8_t { Models, Sounds };

// What a ClientData message says of the player the recording client's view follows.
struct ClientStatus {
  int32_t items = 0;   // the items bits
  int32_t health = 0;
  int32_t armor = 0;   // the armour's value; 0 when the message leaves it out
  int32_t weapon = 0;  // the active weapon's items bit, as far as the byte on the wire holds it
  std::array<int32_t, 4> ammo{};  // shells, nails, rockets, cells
};

// The kinds a listener hears (the hooks below). The block loop passes messages of other kinds
// over unread when they have no dump line: a hook for another kind must add it here or below.
inline constexpr MessageKind kHeardKinds[] = {
    MessageKind::Time,         MessageKind::Message,      MessageKind::ServerInfo,
    MessageKind::UpdateName,   MessageKind::UpdateFrags,  MessageKind::UpdateColors,
    MessageKind::Intermission, MessageKind::Finale,
};

// The kinds only a listener that asks hears (HearsItems): the sounds and the baselines, which the
// items read and the text report does not.
inline constexpr MessageKind kItemKinds[] = {
    MessageKind::PlaySound,
    MessageKind::SpawnDynamic,
    MessageKind::SpawnBaseline2,
};

// The kinds only a listener that hears the items and asks for the followed player as well hears
// (HearsFollowedPlayer): the view, the followed player's status and its damage, which only the
// recording player's figures read.
inline constexpr MessageKind kFollowedKinds[] = {
    MessageKind::SetView,
    MessageKind::ClientData,
    MessageKind::Damage,
};

// True when a listener hears the messages of `kind`.
constexpr bool ListenerHears(MessageKind kind) {
  for (MessageKind heard : kHeardKinds) {
    if (heard == kind) return true;
  }
  return false;
}

// True when a listener that hears the items (or, with `items` false, any listener) and, with
// `followed` as well, the followed player hears the messages of `kind`.
constexpr bool ListenerHears(MessageKind kind, bool items, bool followed) {
  for (MessageKind heard : kItemKinds) {
    if (items && heard == kind) return true;
  }
  for (MessageKind heard : kFollowedKinds) {
    if (items && followed && heard == kind) return true;
  }
  return ListenerHears(kind);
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
  // The hooks from here to OnBaseline are called only when HearsItems(), those from OnSetView to
  // OnDamage only when HearsFollowedPlayer() as well.
  // Called after OnServerInfo for every entry of the ServerInfo's model list, the map file
  // first, and then of its sound list, in the order they stand.
  virtual void OnServerListEntry(ServerList /*list*/, std::string_view /*name*/) {}
  // Called for every PlaySound message: the entity the sound is played on, its channel, the
  // sound's index into the level's sound list and the position it is played at.
  virtual void OnPlaySound(uint32_t /*entity*/, uint32_t /*channel*/, uint32_t /*sound*/,
                           const Triple& /*position*/) {}
  // Called for every SpawnBaseline (the kind of id 22) and SpawnBaseline2 message: the entity,
  // its model's index into the level's model list, its skin and its origin.
  virtual void OnBaseline(uint32_t /*entity*/, int32_t /*model*/, uint8_t /*skin*/,
                          const Triple& /*origin*/) {}
  // Called for every SetView message: the entity the recording client's view follows.
  virtual void OnSetView(uint32_t /*entity*/) {}
  // True for a listener that hears the kinds of kItemKinds: only then are their hooks called
  // and their messages read (else the block loop passes them over, as every kind nobody hears).
  // Asked once, when the decoder is made.
  virtual bool HearsItems() const { return false; }
  // True for a listener that hears the items and wants the kinds of kFollowedKinds as well: only
  // then are the SetView, ClientData and Damage messages read (ClientData is the dearest of them
  // to read, and all three are wanted only for the recording player's figures). Asked once, when
  // the decoder is made.
  virtual bool HearsFollowedPlayer() const { return false; }
  // Called for every ClientData message with the fields of the followed player's status.
  virtual void OnClientData(const ClientStatus& /*status*/) {}
  // Called for every Damage message: the damage the followed player's armour took and the damage
  // to health ("blood").
  virtual void OnDamage(uint8_t /*armor*/, uint8_t /*blood*/) {}
  // Called for every Intermission and Finale message, before its dump line: the level's match is
  // over; `kind` says which of the two.
  virtual void OnMatchEnd(MessageKind /*kind*/) {}
  // Called when block `number` (1 first) starts, before any of its messages is heard.
  virtual void OnBlock(int64_t /*number*/) {}
  // Called instead of OnBlock, OnTime and OnPrint for whole blocks passed over in one step, with
  // what those would have heard, in order; by default it calls them (HearEachEvent).
  virtual void OnHeardRun(const HeardRun& run) { HearEachEvent(*this, run); }
  // Called for every UpdateName message: the client slot and the player's name in it.
  virtual void OnUpdateName(uint8_t /*slot*/, std::string_view /*name*/) {}
  // Called for every UpdateFrags message: the client slot and its frag count.
  virtual void OnUpdateFrags(uint8_t /*slot*/, int16_t /*frags*/) {}
  // Called for every UpdateColors message: the client slot and its colours (top colour in the high
  // four bits, bottom colour, the team in team play, in the low four).
  virtual void OnUpdateColors(uint8_t /*slot*/, uint8_t /*colors*/) {}
};

}  // namespace demotools
