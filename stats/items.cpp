#include "stats/items.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stats/counters.h"

namespace analyzer {

namespace {

constexpr int8_t kAnySkin = -1;

// The standard game's items as the sounds tell them: the pickup sound, the model of the items it
// goes with (a name, or the start of the names of a family of models) and the skin that tells
// the armours apart. A row without a model is what its sound means when no item of its models
// lies near: the backpack, which a dying player drops, so that no baseline places it.
struct ItemSource {
  std::string_view sound;
  std::string_view model;
  bool modelPrefix;
  int8_t skin;
  ItemClass item;
};

constexpr ItemSource kItemSources[] = {
    {"items/armor1.wav", "progs/armor.mdl", false, 0, ItemClass::GreenArmor},
    {"items/armor1.wav", "progs/armor.mdl", false, 1, ItemClass::YellowArmor},
    {"items/armor1.wav", "progs/armor.mdl", false, 2, ItemClass::RedArmor},
    {"items/r_item2.wav", "maps/b_bh100.bsp", false, kAnySkin, ItemClass::MegaHealth},
    {"items/health1.wav", "maps/b_bh25.bsp", false, kAnySkin, ItemClass::Health25},
    {"items/r_item1.wav", "maps/b_bh10.bsp", false, kAnySkin, ItemClass::Health15},
    {"items/damage.wav", "progs/quaddama.mdl", false, kAnySkin, ItemClass::Quad},
    {"items/protect.wav", "progs/invulner.mdl", false, kAnySkin, ItemClass::Pentagram},
    {"items/inv1.wav", "progs/invisibl.mdl", false, kAnySkin, ItemClass::Ring},
    {"items/suit.wav", "progs/suit.mdl", false, kAnySkin, ItemClass::Biosuit},
    {"weapons/pkup.wav", "progs/g_shot.mdl", false, kAnySkin, ItemClass::DoubleShotgun},
    {"weapons/pkup.wav", "progs/g_nail.mdl", false, kAnySkin, ItemClass::Nailgun},
    {"weapons/pkup.wav", "progs/g_nail2.mdl", false, kAnySkin, ItemClass::Perforator},
    {"weapons/pkup.wav", "progs/g_rock.mdl", false, kAnySkin, ItemClass::GrenadeLauncher},
    {"weapons/pkup.wav", "progs/g_rock2.mdl", false, kAnySkin, ItemClass::RocketLauncher},
    {"weapons/pkup.wav", "progs/g_light.mdl", false, kAnySkin, ItemClass::LightningGun},
    {"weapons/lock4.wav", "maps/b_shell", true, kAnySkin, ItemClass::Ammunition},
    {"weapons/lock4.wav", "maps/b_nail", true, kAnySkin, ItemClass::Ammunition},
    {"weapons/lock4.wav", "maps/b_rock", true, kAnySkin, ItemClass::Ammunition},
    {"weapons/lock4.wav", "maps/b_batt", true, kAnySkin, ItemClass::Ammunition},
    {"weapons/lock4.wav", "", false, kAnySkin, ItemClass::Backpack},
};

constexpr size_t kSources = std::size(kItemSources);

// The sound the standard game plays on an item's own entity when the item comes back.
constexpr std::string_view kRespawnSound = "items/itembk2.wav";

// The words of every class, in the order of ItemClass.
constexpr ItemClassWords kClassWords[kItemClasses] = {
    {"green_armor", "green armour", "GA", false, false},
    {"yellow_armor", "yellow armour", "YA", true, false},
    {"red_armor", "red armour", "RA", true, false},
    {"mega_health", "mega health", "MH", true, false},
    {"health_25", "health 25", "H25", false, false},
    {"health_15", "health 15", "H15", false, false},
    {"quad", "quad damage", "Quad", true, true},
    {"pentagram", "pentagram", "Pent", true, true},
    {"ring", "ring of shadows", "Ring", false, true},
    {"biosuit", "biosuit", "Suit", false, false},
    {"double_shotgun", "double-barrelled shotgun", "SSG", false, false},
    {"nailgun", "nailgun", "NG", false, false},
    {"perforator", "perforator", "SNG", false, false},
    {"grenade_launcher", "grenade launcher", "GL", false, false},
    {"rocket_launcher", "rocket launcher", "RL", false, false},
    {"lightning_gun", "lightning gun", "LG", false, false},
    {"ammunition", "ammunition", "Ammo", false, false},
    {"backpack", "backpack", "Pack", false, false},
    {"unknown", "unknown", "?", false, false},
};

// The row of a sound's first source: the number by which a sound list's entry and a placed
// item's row are matched.
constexpr uint8_t SoundGroup(size_t row) {
  size_t first = 0;
  while (kItemSources[first].sound != kItemSources[row].sound) ++first;
  return static_cast<uint8_t>(first);
}

// What a sound list's entry means to the items besides a row (or ItemTracker::kNothing).
constexpr uint8_t kRespawn = 0xfe;
static_assert(kSources < kRespawn, "rows of the item table fit beside the two marks");

bool ModelMatches(const ItemSource& source, std::string_view model) {
  if (source.model.empty()) return false;
  return source.modelPrefix ? model.starts_with(source.model) : model == source.model;
}

// The entries of the lists and the entities that can matter: sound and model indices and entity
// numbers are at most 16 bits on the wire.
constexpr size_t kMostIndices = 0x10000;

// The most items a level places for one sound: a level of the standard game has a few dozen;
// the bound keeps a hostile demo from making every pickup sound a long search.
constexpr size_t kMostItemsPerSound = 512;

double Distance(const demotools::Triple& a, const demotools::Triple& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The powerups whose runs are followed, in the order of ItemClass.
constexpr size_t kPowerups = 3;
static_assert(static_cast<size_t>(ItemClass::Ring) - static_cast<size_t>(ItemClass::Quad) + 1 ==
              kPowerups);
constexpr bool PowerupsStandTogether() {
  for (size_t c = 0; c < kItemClasses; ++c) {
    const bool between = c >= static_cast<size_t>(ItemClass::Quad) &&
                         c <= static_cast<size_t>(ItemClass::Ring);
    if (kClassWords[c].powerup != between) return false;
  }
  return true;
}
static_assert(PowerupsStandTogether(), "the powerups are the classes from the quad to the ring");
size_t PowerupIndex(ItemClass item) {
  return static_cast<size_t>(item) - static_cast<size_t>(ItemClass::Quad);
}

std::string SlotName(int32_t clientSlot) { return "slot " + std::to_string(clientSlot); }

}  // namespace

const ItemClassWords& WordsOf(ItemClass item) { return kClassWords[static_cast<size_t>(item)]; }

const RunEndWords& WordsOf(RunEnd end) {
  // In the order of RunEnd.
  static constexpr RunEndWords kWords[] = {
      {"expired", "ran out"},
      {"death", "ended with the holder's death"},
      {"level_end", "lasted to the end of the match"},
  };
  return kWords[static_cast<size_t>(end)];
}

int32_t LevelItems::Total(ItemClass item) const {
  int32_t total = 0;
  for (const PlayerItems& player : players) total = WrappingAdd(total, player.count(item));
  return total;
}

double LevelItems::ShareOf(const PlayerItems& player, ItemClass item) const {
  const int32_t total = Total(item);
  return total > 0 ? static_cast<double>(player.count(item)) / total : 0.0;
}

void ItemTracker::BeginLevel(int32_t maxClients) {
  if (!levels_.empty()) EndLevel(lastTime_);
  if (levels_.size() < kMostLevels) levels_.emplace_back();
  maxClients_ = std::max(maxClients, 0);
  modelRows_.clear();
  soundRows_.clear();
  placed_.assign(kSources, {});
  placedAt_.clear();
  running_.assign(static_cast<size_t>(maxClients_) * kPowerups, -1);
  playerIndex_.clear();
  lastTime_ = 0;
}

void ItemTracker::AddModel(std::string_view name) {
  if (levels_.empty() || modelRows_.size() == kMostIndices) return;
  uint8_t row = kNothing;
  for (size_t r = 0; r < kSources; ++r) {
    if (ModelMatches(kItemSources[r], name)) {
      row = static_cast<uint8_t>(r);
      break;
    }
  }
  modelRows_.push_back(row);
}

void ItemTracker::AddSound(std::string_view name) {
  if (levels_.empty() || soundRows_.size() == kMostIndices) return;
  uint8_t row = name == kRespawnSound ? kRespawn : kNothing;
  for (size_t r = 0; r < kSources; ++r) {
    if (kItemSources[r].sound == name) {
      row = SoundGroup(r);
      levels_.back().itemSounds = true;
      break;
    }
  }
  soundRows_.push_back(row);
}

void ItemTracker::Baseline(int32_t entity, int32_t model, int32_t skin,
                           const demotools::Triple& origin) {
  if (levels_.empty() || !levels_.back().itemSounds || entity < 0 ||
      static_cast<size_t>(entity) >= kMostIndices) {
    return;
  }
  // A baseline sent again replaces the one before: the entity stops being the item it was.
  if (static_cast<size_t>(entity) < placedAt_.size() && placedAt_[entity].group != kNothing) {
    const Where where = placedAt_[entity];
    placed_[where.group][where.index].entity = -1;
    placedAt_[entity].group = kNothing;
  }
  if (model < 1 || static_cast<size_t>(model) > modelRows_.size()) return;
  const uint8_t first = modelRows_[model - 1];
  if (first == kNothing) return;
  // The rows of one model stand together; the skin picks the armour among them.
  size_t row = first;
  while (row < kSources && kItemSources[row].model == kItemSources[first].model &&
         kItemSources[row].skin != kAnySkin && kItemSources[row].skin != skin) {
    ++row;
  }
  if (row == kSources || kItemSources[row].model != kItemSources[first].model) return;
  const uint8_t group = SoundGroup(row);
  std::vector<Placed>& items = placed_[group];
  if (items.size() == kMostItemsPerSound) return;
  LevelItems& level = levels_.back();
  int32_t spot = -1;
  if (WordsOf(kItemSources[row].item).major) {
    spot = static_cast<int32_t>(level.majorItems.size());
    level.majorItems.push_back({entity, kItemSources[row].item, origin, {}});
  }
  if (placedAt_.size() <= static_cast<size_t>(entity)) placedAt_.resize(size_t(entity) + 1);
  placedAt_[entity] = {group, static_cast<uint32_t>(items.size())};
  items.push_back({entity, static_cast<uint8_t>(row), origin, spot});
}

const Pickup* ItemTracker::ItemSound(const SoundEvent& event,
                                     std::span<const ClientScore> scoreboard) {
  if (!levels_.back().itemSounds) return nullptr;
  const uint8_t heard = soundRows_[static_cast<size_t>(event.sound) - 1];
  LevelItems& level = levels_.back();
  if (heard == kRespawn) {
    if (event.entity < 0 || static_cast<size_t>(event.entity) >= placedAt_.size()) return nullptr;
    const Where where = placedAt_[event.entity];
    if (where.group == kNothing) return nullptr;
    const int32_t spot = placed_[where.group][where.index].spot;
    if (spot >= 0) level.majorItems[spot].respawns.push_back(event.time);
    return nullptr;
  }
  if (heard == kNothing || event.entity < 1 || event.entity > maxClients_) return nullptr;

  // The nearest item of the sound's models within reach; of two as near, the lower entity.
  const Placed* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const Placed& item : placed_[heard]) {
    if (item.entity < 0) continue;
    const double distance = Distance(item.origin, event.position);
    if (distance <= kPickupReach &&
        (distance < nearestDistance ||
         (distance == nearestDistance && item.entity < nearest->entity))) {
      nearest = &item;
      nearestDistance = distance;
    }
  }
  ItemClass item = ItemClass::Unknown;
  if (nearest != nullptr) {
    item = kItemSources[nearest->row].item;
  } else {
    const std::string_view sound = kItemSources[heard].sound;
    for (size_t r = heard; r < kSources && kItemSources[r].sound == sound; ++r) {
      if (kItemSources[r].model.empty()) item = kItemSources[r].item;
    }
  }
  const int32_t clientSlot = event.entity - 1;
  const bool named = static_cast<size_t>(clientSlot) < scoreboard.size() &&
                     scoreboard[clientSlot].named;
  BookPickup(level, Pickup{named ? scoreboard[clientSlot].name : SlotName(clientSlot), clientSlot,
                           item, event.time, nearest != nullptr ? nearest->entity : -1});
  return &level.pickups.back();
}

void ItemTracker::BookPickup(LevelItems& level, const Pickup& pickup) {
  level.pickups.push_back(pickup);
  auto [found, added] = playerIndex_.try_emplace(pickup.player, level.players.size());
  if (added) level.players.push_back({pickup.player, {}});
  Increment(level.players[found->second].counts[static_cast<size_t>(pickup.item)]);
  if (!WordsOf(pickup.item).powerup) return;
  int32_t& latest =
      running_[static_cast<size_t>(pickup.clientSlot) * kPowerups + PowerupIndex(pickup.item)];
  if (latest >= 0) {
    // Taken again by its holder while it lasts, the powerup lasts on from the new pickup.
    PowerupRun& run = level.runs[static_cast<size_t>(latest)];
    // (A clock that goes backwards, which only a damaged demo has, shortens no run.)
    if (run.holder == pickup.player && pickup.time <= run.end) {
      run.end = std::max(run.end, pickup.time + kPowerupSeconds);
      Increment(run.renewals);
      return;
    }
  }
  latest = static_cast<int32_t>(level.runs.size());
  level.runs.push_back({pickup.player, pickup.item, pickup.time, pickup.time + kPowerupSeconds});
}

void ItemTracker::EndRuns(std::string_view holder, double time, RunEnd reason) {
  if (levels_.empty()) return;
  LevelItems& level = levels_.back();
  for (int32_t& latest : running_) {
    if (latest < 0) continue;
    PowerupRun& run = level.runs[static_cast<size_t>(latest)];
    if (reason != RunEnd::LevelEnd && run.holder != holder) continue;
    latest = -1;
    if (time > run.end) continue;  // it had run out before
    run.end = std::max(time, run.pickup);  // never before it began, on a clock gone backwards
    run.endedBy = reason;
    if (reason == RunEnd::Death) Increment(run.deaths);
  }
}

void ItemTracker::Kill(std::string_view killer, std::string_view victim, double time) {
  if (levels_.empty()) return;
  lastTime_ = time;
  LevelItems& level = levels_.back();
  for (const int32_t latest : running_) {
    if (latest < 0) continue;
    PowerupRun& run = level.runs[static_cast<size_t>(latest)];
    if (run.holder == killer && time <= run.end) Increment(run.kills);
  }
  EndRuns(victim, time, RunEnd::Death);
}

void ItemTracker::Death(std::string_view victim, double time) {
  lastTime_ = time;
  EndRuns(victim, time, RunEnd::Death);
}

void ItemTracker::EndLevel(double time) { EndRuns({}, time, RunEnd::LevelEnd); }

}  // namespace analyzer
