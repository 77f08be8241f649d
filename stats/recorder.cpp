/*
 * Turns status, damage and pickup messages into figures for each followed player. BeginLevel opens
 * a list, SetView picks or adds an entry in it, and Status, Damage and Pickup add to that entry,
 * dropping what comes before a view is set. Status compares each status with the one before to
 * count pickups and spent ammunition. A bit mask of what arrived links it to Pickup, which looks
 * back over two statuses and otherwise leaves the sound for the next one.
 */
#include "stats/recorder.h"

#include <iterator>

#include "stats/counters.h"

namespace analyzer {

namespace {

// The standard game's items bits that a pickup sets.
constexpr int32_t kArmorBits[] = {0x2000, 0x4000, 0x8000};  // green, yellow, red
constexpr int32_t kSuperHealthBit = 0x10000;
struct ItemBit {
  int32_t bit;
  ItemClass item;
};
// The shotgun has no row, so gaining its bit counts as no weapon pickup.
constexpr ItemBit kWeaponBits[] = {
    {0x02, ItemClass::DoubleShotgun},   {0x04, ItemClass::Nailgun},
    {0x08, ItemClass::Perforator},      {0x10, ItemClass::GrenadeLauncher},
    {0x20, ItemClass::RocketLauncher},  {0x40, ItemClass::LightningGun},
};
constexpr ItemBit kPowerupBits[] = {
    {0x80000, ItemClass::Ring},
    {0x100000, ItemClass::Pentagram},
    {0x200000, ItemClass::Biosuit},
    {0x400000, ItemClass::Quad},
};

// The firing weapons by their items bits (1 << weapon), the ammunition each takes and how much a
// shot takes.
struct FiringWeapon {
  std::string_view key;
  size_t ammo;  // 0 shells, 1 nails, 2 rockets, 3 cells
  int32_t perShot;
};
// Row w must stand for items bit 1 << w, since Status finds the weapon in hand that way: row 5 is
// 0x20, the rocket launcher.
constexpr FiringWeapon kFiringWeapon[kFiringWeapons] = {
    {"shotgun", 0, 1},          {"double_shotgun", 0, 2},  {"nailgun", 1, 1},
    {"perforator", 1, 2},       {"grenade_launcher", 2, 1}, {"rocket_launcher", 2, 1},
    {"lightning_gun", 3, 1},
};

// What a status showed arriving since the one before.
enum Shown : unsigned {
  kArmorShown = 1,
  kHealthShown = 2,
  kAmmoShown = 4,
  kWeaponShown = 8,
  kPowerupShown = 16,
};

// What the status shows when the item arrives.
unsigned EvidenceOf(ItemClass item) {
  switch (item) {
    case ItemClass::GreenArmor:
    case ItemClass::YellowArmor:
    case ItemClass::RedArmor: return kArmorShown;
    case ItemClass::MegaHealth:
    case ItemClass::Health25:
    case ItemClass::Health15: return kHealthShown;
    case ItemClass::Quad:
    case ItemClass::Pentagram:
    case ItemClass::Ring:
    case ItemClass::Biosuit: return kPowerupShown;
    case ItemClass::DoubleShotgun:
    case ItemClass::Nailgun:
    case ItemClass::Perforator:
    case ItemClass::GrenadeLauncher:
    case ItemClass::RocketLauncher:
    case ItemClass::LightningGun:
    case ItemClass::Ammunition:
    case ItemClass::Backpack: return kWeaponShown | kAmmoShown;
    case ItemClass::Unknown: break;
  }
  // An unknown item is confirmed by anything that arrived, though not by a status that showed
  // nothing new.
  return ~0u;
}

void Count(std::array<int32_t, kItemClasses>& counts, ItemClass item) {
  Increment(counts[static_cast<size_t>(item)]);
}

}  // namespace

std::string_view FiringWeaponKey(size_t weapon) {
  return weapon < kFiringWeapons ? kFiringWeapon[weapon].key : std::string_view();
}

// Rounds up, so part of a shot counts as one: 5 shells from the double-barrelled shotgun give (5 +
// 1) / 2 = 3. The caller must pass a weapon below kFiringWeapons.
int32_t ViewedPlayer::Shots(size_t weapon) const {
  const int32_t perShot = kFiringWeapon[weapon].perShot;
  return (ammoSpent[weapon] + perShot - 1) / perShot;
}

void RecorderTracker::BeginLevel(int32_t maxClients) {
  // Past kMostLevels no list is opened, and later levels add their entries to the end of the last
  // one.
  if (levels_.size() < kMostLevels) levels_.emplace_back();
  maxClients_ = maxClients;
  entity_ = -1;
  entryOf_.clear();
  last_.reset();
  lastShown_ = 0;
  earlierShown_ = 0;
  pending_.clear();
}

// The pointer is good only until SetView adds an entry, which may move the list.
ViewedPlayer* RecorderTracker::Followed() {
  if (levels_.empty() || entity_ < 0) return nullptr;
  return &levels_.back()[followed_];
}

void RecorderTracker::SetView(int32_t entity, std::span<const ClientScore> scoreboard) {
  if (levels_.empty() || entity == entity_) return;
  std::vector<ViewedPlayer>& viewed = levels_.back();
  // viewed.size() is the index the new entry will get below. An entity already followed on this
  // level keeps its entry, so its figures go on from where they stood.
  const auto [found, added] = entryOf_.try_emplace(entity, viewed.size());
  followed_ = found->second;
  if (added) {
    ViewedPlayer& v = viewed.emplace_back();
    v.entity = entity;
    // Entity 1 is client slot 0.
    const int32_t slot = entity - 1;
    if (slot >= 0 && slot < maxClients_) {
      v.named = static_cast<size_t>(slot) < scoreboard.size() && scoreboard[slot].named;
      v.player = v.named ? scoreboard[slot].name : "slot " + std::to_string(slot);
    } else {
      v.player = "entity " + std::to_string(entity);
    }
  }
  entity_ = entity;
  // The status that comes next is another player's.
  last_.reset();
  lastShown_ = 0;
  earlierShown_ = 0;
  pending_.clear();
}

void RecorderTracker::NameSlot(int32_t clientSlot, std::string_view name) {
  const auto found = entryOf_.find(clientSlot + 1);
  if (levels_.empty() || name.empty() || found == entryOf_.end()) return;
  ViewedPlayer& v = levels_.back()[found->second];
  if (!v.named) {
    v.player = name;
    v.named = true;
  }
}

void RecorderTracker::Status(const demotools::ClientStatus& status, double time) {
  ViewedPlayer* v = Followed();
  if (v == nullptr) return;
  if (v->status.empty() || v->status.back().health != status.health ||
      v->status.back().armor != status.armor) {
    v->status.push_back({time, status.health, status.armor});
  }
  unsigned shown = 0;
  // A dead player's next status is the respawn's: nothing of it was picked up or fired.
  if (last_ && last_->health > 0) {
    const demotools::ClientStatus& before = *last_;
    const int32_t newBits = status.items & ~before.items;
    if (status.armor > before.armor) {
      shown |= kArmorShown;
      // Red is tried first, and against all the bits rather than the new ones: a second red armour
      // raises the value while its bit stays set.
      for (size_t colour = std::size(kArmorBits); colour-- > 0;) {
        if (status.items & kArmorBits[colour]) {
          // Needs ItemClass to list green, yellow and red in a row: 0x8000 is index 2, so
          // GreenArmor + 2.
          Count(v->pickups, static_cast<ItemClass>(static_cast<size_t>(ItemClass::GreenArmor) +
                                                   colour));
          break;
        }
      }
    }
    if (status.health > before.health) {
      shown |= kHealthShown;
      Increment(v->healthRises);
      if (newBits & kSuperHealthBit) Count(v->pickups, ItemClass::MegaHealth);
    }
    for (const ItemBit& b : kWeaponBits) {
      if (newBits & b.bit) {
        shown |= kWeaponShown;
        Count(v->pickups, b.item);
      }
    }
    for (const ItemBit& b : kPowerupBits) {
      if (newBits & b.bit) {
        shown |= kPowerupShown;
        Count(v->pickups, b.item);
      }
    }
    bool ammoRose = false;
    for (size_t i = 0; i < status.ammo.size(); ++i) ammoRose |= status.ammo[i] > before.ammo[i];
    if (ammoRose) {
      shown |= kAmmoShown;
      // Ammunition that rises along with a new weapon is taken as the weapon's own, not as a
      // second pickup.
      if ((shown & kWeaponShown) == 0) Count(v->pickups, ItemClass::Ammunition);
    }
    // Ammunition used by the weapon in hand, while alive.
    for (size_t w = 0; w < kFiringWeapons; ++w) {
      const size_t ammo = kFiringWeapon[w].ammo;
      // The weapon must be the same in both statuses, or the ammunition could have gone to either.
      // Only the net fall counts: 25 shells falling to 20 add 5.
      if (status.weapon == (1 << w) && before.weapon == status.weapon && status.health > 0 &&
          status.ammo[ammo] < before.ammo[ammo]) {
        v->ammoSpent[w] = WrappingAdd(v->ammoSpent[w], before.ammo[ammo] - status.ammo[ammo]);
      }
    }
  }
  // Pickups heard before this status: it may show them now.
  for (ItemClass item : pending_) {
    if (shown & EvidenceOf(item)) Increment(v->confirmedPickups);
  }
  // Confirmed or not, a sound waits for one status only.
  pending_.clear();
  last_ = status;
  // Must come before lastShown_ is overwritten.
  earlierShown_ = lastShown_;
  lastShown_ = shown;
}

void RecorderTracker::Damage(int32_t armor, int32_t blood) {
  if (ViewedPlayer* v = Followed()) {
    v->armorDamage += armor;
    v->bloodDamage += blood;
  }
}

void RecorderTracker::Pickup(int32_t entity, ItemClass item) {
  ViewedPlayer* v = Followed();
  if (v == nullptr || entity != entity_) return;
  Increment(v->soundPickups);
  // The status of the frame the sound came in is sent before it; else the next one may show it.
  if ((lastShown_ | earlierShown_) & EvidenceOf(item)) {
    Increment(v->confirmedPickups);
  } else if (pending_.size() < 64) {
    // With 64 sounds already waiting, a further one stays counted in soundPickups but is not
    // checked again.
    pending_.push_back(item);
  }
}

}  // namespace analyzer
