// Item control read from the sounds the server sends to every client. The standard game plays an
// item's pickup sound on the entity of the player who touched it (entities 1..maxclients are the
// client slots) at the player's position, and `items/itembk2.wav` on the item's own entity when
// it comes back. The item is the nearest item entity of a model that goes with the sound, within
// kPickupReach units, taken from the level's baselines: items lie where the level placed them.
//
// The counts are a lower bound: a server drops sounds when a client's datagram is full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "messages/dump_text.h"
#include "stats/game_state.h"

namespace analyzer {

// What a pickup sound stands for.
enum class ItemClass : uint8_t {
  GreenArmor,
  YellowArmor,
  RedArmor,
  MegaHealth,
  Health25,
  Health15,
  Quad,
  Pentagram,
  Ring,
  Biosuit,
  DoubleShotgun,
  Nailgun,
  Perforator,
  GrenadeLauncher,
  RocketLauncher,
  LightningGun,
  Ammunition,
  Backpack,
  Unknown,  // a pickup sound with no item of its models near
};

inline constexpr size_t kItemClasses = static_cast<size_t>(ItemClass::Unknown) + 1;

// The furthest a pickup sound's position lies from its item's origin, in map units, inclusive:
// armour and weapons lie 48-97 units from it, health boxes, whose origin is a corner, 34-103, and
// the next item of the same class at least 280 units away.
inline constexpr double kPickupReach = 128;

// How long the standard game's powerups last, in seconds of game time.
inline constexpr double kPowerupSeconds = 30;

// The words of an item class: its key in the JSON report, its name and its column head on the
// page.
struct ItemClassWords {
  std::string_view key;    // e.g. "red_armor"
  std::string_view label;  // e.g. "red armour"
  std::string_view head;   // e.g. "RA"
  bool major;              // red and yellow armour, mega health, quad and pentagram
  bool powerup;            // quad, pentagram and ring, whose runs are followed
};

// The words of `item`.
const ItemClassWords& WordsOf(ItemClass item);

// One pickup: who took what, when.
struct Pickup {
  std::string player;   // the slot's scoreboard name at that moment, or "slot N" (N from 0)
  int32_t clientSlot;   // the player's entity number less 1
  ItemClass item;
  double time;          // the level's Time value when the sound came
  int32_t entity;       // the item's entity; -1 for a backpack or an unknown item
};

// A major item of the level and when it came back.
struct ItemSpot {
  int32_t entity;
  ItemClass item;
  demotools::Triple origin;
  std::vector<double> respawns;  // the times of its respawn sounds
};

// Why a powerup run ended.
enum class RunEnd : uint8_t {
  Expired,   // kPowerupSeconds after the last pickup
  Death,     // the holder died
  LevelEnd,  // the level ended first
};

// The words of a run's end: its key in the JSON report and its words on the page.
struct RunEndWords {
  std::string_view key;   // e.g. "death"
  std::string_view text;  // e.g. "ended with the holder's death"
};

// The words of `end`.
const RunEndWords& WordsOf(RunEnd end);

// One powerup held by one player: from a pickup to its end. A further pickup of the same
// powerup by its holder while the run lasts renews it, as the game does.
struct PowerupRun {
  std::string holder;
  ItemClass powerup;
  double pickup;       // the time of the first pickup
  double end;
  RunEnd endedBy = RunEnd::Expired;
  int32_t renewals = 0;  // further pickups that renewed the run
  int32_t kills = 0;     // the holder's kills while the run lasted (with the quad: quad frags)
  int32_t deaths = 0;    // the holder's deaths while the run lasted: at most the one that ended it
};

// One player's pickups per class in one level.
struct PlayerItems {
  std::string player;
  std::array<int32_t, kItemClasses> counts{};

  int32_t count(ItemClass item) const { return counts[static_cast<size_t>(item)]; }
};

// The item figures of one level.
struct LevelItems {
  // False for a level whose sound list holds none of the standard game's pickup sounds (a mod):
  // it has no item figures.
  bool itemSounds = false;
  std::vector<Pickup> pickups;       // in the order of their sounds
  std::vector<PlayerItems> players;  // in the order of their first pickup
  std::vector<ItemSpot> majorItems;  // in the order of their entities
  std::vector<PowerupRun> runs;      // in the order of their first pickups

  // The pickups of `item` by every player of the level.
  int32_t Total(ItemClass item) const;
  // The player's share of all pickups of `item` in the level, 0..1; 0 when nobody took one.
  double ShareOf(const PlayerItems& player, ItemClass item) const;
};

// A PlaySound message.
struct SoundEvent {
  int32_t entity;
  int32_t sound;  // the index into the level's sound list, from 1
  demotools::Triple position;
  double time;    // the level's Time value when it came
};

// Follows the items of every level of a demo: fed with each level's lists, its baselines, its
// sounds and its obituaries in the order the demo holds them.
class ItemTracker {
 public:
  // A ServerInfo opens the next level (and ends the one before at its last event's time) for
  // `maxClients` client slots; its model and sound lists follow, entry by entry.
  void BeginLevel(int32_t maxClients);
  // The next entry of the level's model list (the map file first, index 1).
  void AddModel(std::string_view name);
  // The next entry of the level's sound list (index 1 first).
  void AddSound(std::string_view name);
  // A baseline: the entity's model index into the model list, its skin and its origin.
  void Baseline(int32_t entity, int32_t model, int32_t skin, const demotools::Triple& origin);
  // A PlaySound: a pickup when its sound is a pickup sound and its entity a client slot, a
  // respawn when it is `items/itembk2.wav` on a major item; `scoreboard` holds the slots' names.
  // Returns the pickup booked, null for any other sound.
  const Pickup* Sound(const SoundEvent& event, std::span<const ClientScore> scoreboard) {
    if (levels_.empty()) return nullptr;
    lastTime_ = event.time;
    // Most sounds are no item's: told by their index alone, without a call (a season's analysis
    // of the real demos ran 111.55 million instructions before, 111.13 with it: callgrind).
    if (event.sound < 1 || static_cast<size_t>(event.sound) > soundRows_.size() ||
        soundRows_[static_cast<size_t>(event.sound) - 1] == kNothing) {
      return nullptr;
    }
    return ItemSound(event, scoreboard);
  }
  // An obituary's kill: counts for the killer's running powerups and ends the victim's.
  void Kill(std::string_view killer, std::string_view victim, double time);
  // A death without a killer (a suicide): ends the victim's running powerups.
  void Death(std::string_view victim, double time);
  // Ends the current level at `time`: its running powerups end there unless they ended before.
  // A later BeginLevel or EndLevel finds nothing left running.
  void EndLevel(double time);

  // The levels in the order of their ServerInfo messages.
  const std::vector<LevelItems>& levels() const { return levels_; }
  // Hands the levels over, leaving none.
  std::vector<LevelItems> TakeLevels() { return std::move(levels_); }

 private:
  // What a list entry or an entity is when it is no item, in modelRows_, soundRows_ and
  // placedAt_.
  static constexpr uint8_t kNothing = 0xff;

  // An item of the level's baselines.
  struct Placed {
    int32_t entity;  // -1 once another baseline replaced it
    uint8_t row;     // its row of the item table
    demotools::Triple origin;
    int32_t spot;    // its entry in majorItems, -1 for a minor item
  };
  // Where an entity's item is kept in placed_.
  struct Where {
    uint8_t group = kNothing;  // the row of its sound's first source
    uint32_t index = 0;
  };

  // Sound, for a sound of the level's list that is an item's pickup or respawn sound.
  const Pickup* ItemSound(const SoundEvent& event, std::span<const ClientScore> scoreboard);
  void BookPickup(LevelItems& level, const Pickup& pickup);
  // Ends the running powerups that lasted to `time` by `reason`: the holder's, or with
  // RunEnd::LevelEnd everybody's.
  void EndRuns(std::string_view holder, double time, RunEnd reason);

  std::vector<LevelItems> levels_;
  int32_t maxClients_ = 0;
  std::vector<uint8_t> modelRows_;  // [model index - 1]: the first item row of the model
  std::vector<uint8_t> soundRows_;  // [sound index - 1]: the sound's group, or a mark
  std::vector<std::vector<Placed>> placed_;  // the level's items, by the group of their sound
  std::vector<Where> placedAt_;     // [entity]
  // [client slot * 3 + powerup]: the index into the level's runs of the slot's latest run of the
  // quad, the pentagram and the ring, -1 for none.
  std::vector<int32_t> running_;
  // The level's players by name: their entries in its players.
  std::unordered_map<std::string, size_t> playerIndex_;
  double lastTime_ = 0;  // the time of the level's last event
};

}  // namespace analyzer
