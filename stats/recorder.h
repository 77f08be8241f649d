// The exact figures of the player the recording client's view follows. The server sends that
// client the status of the player its view follows (ClientData: health, armour, the items bits,
// the ammunition) and the damage that player takes (Damage); SetView names the followed entity,
// the recording player's own at first, another player's where a camera follows somebody else.
// From the changes of the status come the followed player's pickups and, from the ammunition
// used, the shots of each weapon; each pickup sound heard on that player is checked against them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "messages/message_listener.h"
#include "stats/game_state.h"
#include "stats/items.h"

namespace analyzer {

// The weapons whose shots the ammunition tells: shotgun, double-barrelled shotgun, nailgun,
// perforator, grenade launcher, rocket launcher, lightning gun, in the order of their items bits.
inline constexpr size_t kFiringWeapons = 7;

// The JSON key of a firing weapon, 0 to kFiringWeapons - 1.
std::string_view FiringWeaponKey(size_t weapon);

// Health and armour at one moment.
struct StatusPoint {
  double time;  // the level's Time value
  int32_t health;
  int32_t armor;
  bool operator==(const StatusPoint&) const = default;
};

// One player the view followed on a level.
struct ViewedPlayer {
  int32_t entity = 0;
  // The slot's name when first followed, else the first name the slot is given on the level;
  // "slot N" for a slot without one, "entity N" past the client slots.
  std::string player;
  bool named = false;
  int64_t armorDamage = 0;  // the Damage messages' damage to armour
  int64_t bloodDamage = 0;  // and to health
  std::vector<StatusPoint> status;  // the first status and every change of health or armour
  // Pickups the status shows: a new armour value by its colour, the mega health's bit, a
  // weapon's or powerup's bit newly set, ammunition rising without a new weapon.
  std::array<int32_t, kItemClasses> pickups{};
  int32_t healthRises = 0;  // health rising while alive: health boxes and the mega health
  std::array<int32_t, kFiringWeapons> ammoSpent{};  // ammunition used with each weapon
  int32_t soundPickups = 0;    // pickup sounds heard on the followed player
  int32_t confirmedPickups = 0;  // of them, those whose item the status shows arriving

  // The shots of a weapon: the ammunition spent over what one shot takes.
  int32_t Shots(size_t weapon) const;
};

// Follows the view of every level.
class RecorderTracker {
 public:
  // A ServerInfo opens the next level for `maxClients` client slots.
  void BeginLevel(int32_t maxClients);
  // A SetView: the view follows `entity` from now on; `scoreboard` names the slots.
  void SetView(int32_t entity, std::span<const ClientScore> scoreboard);
  // An UpdateName: names the followed entry of the slot that has no name yet.
  void NameSlot(int32_t clientSlot, std::string_view name);
  // A ClientData: the followed player's status at `time`.
  void Status(const demotools::ClientStatus& status, double time);
  // A Damage message: the followed player's armour and health took these.
  void Damage(int32_t armor, int32_t blood);
  // A pickup the item tracker heard on `entity`: counted and checked when it is the followed
  // player.
  void Pickup(int32_t entity, ItemClass item);

  // The levels in the order of their ServerInfo messages, each with the players the view followed
  // in the order first followed.
  const std::vector<std::vector<ViewedPlayer>>& levels() const { return levels_; }

 private:
  ViewedPlayer* Followed();

  std::vector<std::vector<ViewedPlayer>> levels_;
  int32_t maxClients_ = 0;
  int32_t entity_ = -1;      // the followed entity; -1 before any SetView of the level
  size_t followed_ = 0;      // its entry in the level's list
  std::unordered_map<int32_t, size_t> entryOf_;  // the level's entries by entity
  std::optional<demotools::ClientStatus> last_;  // the followed player's latest status
  unsigned lastShown_ = 0;     // what the latest status showed arriving
  unsigned earlierShown_ = 0;  // and the one before it
  std::vector<ItemClass> pending_;  // pickups heard that the next status may still show
};

}  // namespace analyzer
