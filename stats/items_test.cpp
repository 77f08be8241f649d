/*
 * Feeds an ItemTracker hand-made model lists, sound lists, baselines, sounds and kills, and checks
 * the pickups, respawns, shares and powerup runs it books; a last test scans real demos. The
 * scripted tests share one pair of lists, and the tracker takes positions in them as its model and
 * sound indices, so the order of their entries is part of each expectation. A test opens a level,
 * places items by baseline, plays sounds on entities and then reads the result from levels(). The
 * real-demo test instead wraps the analyzer's listener and compares the tracker's bookings with a
 * count of its own.
 */
#include "stats/items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/listener.h"
#include "stats/real_demo_testing.h"

namespace analyzer {
namespace {

using demotools::Triple;

// A level's lists as the standard game sends them, in the order the model and sound indices
// below count them from 1.
const std::vector<std::string> kModels = {
    "maps/lqdm2.bsp",      // 1
    "progs/player.mdl",    // 2
    "progs/armor.mdl",     // 3
    "maps/b_bh100.bsp",    // 4
    "maps/b_bh25.bsp",     // 5
    "maps/b_bh10.bsp",     // 6
    "progs/quaddama.mdl",  // 7
    "progs/invulner.mdl",  // 8
    "progs/invisibl.mdl",  // 9
    "progs/suit.mdl",      // 10
    "progs/g_shot.mdl",    // 11
    "progs/g_nail.mdl",    // 12
    "progs/g_nail2.mdl",   // 13
    "progs/g_rock.mdl",    // 14
    "progs/g_rock2.mdl",   // 15
    "progs/g_light.mdl",   // 16
    "maps/b_shell0.bsp",   // 17
    "maps/b_nail1.bsp",    // 18
    "maps/b_rock0.bsp",    // 19
    "maps/b_batt1.bsp",    // 20
    "progs/backpack.mdl",  // 21
};

// Entry 1 is deliberately a sound that belongs to no item, so the tests have an index that is
// inside the list and yet books nothing. A name inserted or moved here shifts the values the Sound
// enumerators must have.
const std::vector<std::string> kSounds = {
    "weapons/r_exp3.wav",  // 1
    "items/armor1.wav",    // 2
    "items/r_item2.wav",   // 3
    "items/health1.wav",   // 4
    "items/r_item1.wav",   // 5
    "items/damage.wav",    // 6
    "items/protect.wav",   // 7
    "items/inv1.wav",      // 8
    "items/suit.wav",      // 9
    "weapons/pkup.wav",    // 10
    "weapons/lock4.wav",   // 11
    "items/itembk2.wav",   // 12
};

// Values are positions in kSounds counted from 1: the first is set to 2 and the rest follow by
// one, up to 12 for kRespawnSound. The enumerators must therefore stay in the order of the list.
enum Sound : int32_t {
  kArmorSound = 2,
  kMegaSound,
  kHealthSound,
  kRottenSound,
  kQuadSound,
  kPentSound,
  kRingSound,
  kSuitSound,
  kWeaponSound,
  kAmmoSound,
  kRespawnSound,
};

// BeginLevel has to come first, as the list entries go to the level it opens. With the default of
// 8 slots, entities 1 to 8 are players, which is why the tests place their items on higher entity
// numbers.
void OpenLevel(ItemTracker& tracker, int32_t maxClients = 8,
               const std::vector<std::string>& sounds = kSounds) {
  tracker.BeginLevel(maxClients);
  for (const std::string& model : kModels) tracker.AddModel(model);
  for (const std::string& sound : sounds) tracker.AddSound(sound);
}

// Takes the names by value so that they can be moved into the board. The emptiness test stands
// before the move within the braces, and braces evaluate from left to right, so it still sees the
// whole name.
std::vector<ClientScore> Scoreboard(std::vector<std::string> names) {
  std::vector<ClientScore> board;
  for (std::string& name : names) {
    board.push_back({!name.empty(), std::move(name), 0, 0});
  }
  return board;
}

// Four slots, heard as entities 1 to 4. Slot 2 has no name on purpose, for the test of the name
// that stands in for it.
const std::vector<ClientScore> kBoard = Scoreboard({"Alice", "Bob", "", "Dora"});

// A pickup sound on client slot 0's entity at `position`.
SoundEvent PickupAt(int32_t sound, Triple position, double time = 10) {
  return {1, sound, position, time};
}

// With the item at the origin, the length of `position` is the distance that is held against
// kPickupReach: {0, 60, 20} is about 63 units away, {0, 129, 0} is out of reach.
struct ResolveCase {
  const char* what;
  int32_t model;  // the baseline's model index (0: no item placed)
  int32_t skin;
  int32_t sound;
  Triple position;  // of the sound; the item lies at the origin
  ItemClass expected;
};

// Besides one row per kind of item, the rows cover both sides of the 128-unit limit and sounds
// whose only near item belongs to another sound. With nothing matching in reach, an ammunition
// sound becomes a Backpack and the others become Unknown.
TEST(Items, EachPickupSoundFindsTheNearestItemOfItsModelsWithinReach) {
  const ResolveCase kCases[] = {
      {"green armour", 3, 0, kArmorSound, {48, 0, 0}, ItemClass::GreenArmor},
      {"yellow armour", 3, 1, kArmorSound, {0, 60, 20}, ItemClass::YellowArmor},
      {"red armour", 3, 2, kArmorSound, {0, 0, 97}, ItemClass::RedArmor},
      {"an armour skin the game does not have", 3, 3, kArmorSound, {48, 0, 0}, ItemClass::Unknown},
      {"mega health", 4, 0, kMegaSound, {34, 34, 24}, ItemClass::MegaHealth},
      {"health 25", 5, 0, kHealthSound, {100, 0, 20}, ItemClass::Health25},
      {"health 15", 6, 0, kRottenSound, {60, 0, 0}, ItemClass::Health15},
      {"quad", 7, 0, kQuadSound, {0, 0, 50}, ItemClass::Quad},
      {"pentagram", 8, 0, kPentSound, {0, 0, 50}, ItemClass::Pentagram},
      {"ring", 9, 0, kRingSound, {0, 0, 50}, ItemClass::Ring},
      {"biosuit", 10, 0, kSuitSound, {0, 0, 50}, ItemClass::Biosuit},
      {"double-barrelled shotgun", 11, 0, kWeaponSound, {50, 0, 0}, ItemClass::DoubleShotgun},
      {"nailgun", 12, 0, kWeaponSound, {50, 0, 0}, ItemClass::Nailgun},
      {"perforator", 13, 0, kWeaponSound, {50, 0, 0}, ItemClass::Perforator},
      {"grenade launcher", 14, 0, kWeaponSound, {50, 0, 0}, ItemClass::GrenadeLauncher},
      {"rocket launcher", 15, 0, kWeaponSound, {50, 0, 0}, ItemClass::RocketLauncher},
      {"lightning gun", 16, 0, kWeaponSound, {50, 0, 0}, ItemClass::LightningGun},
      {"shells", 17, 0, kAmmoSound, {40, 0, 0}, ItemClass::Ammunition},
      {"nails", 18, 0, kAmmoSound, {40, 0, 0}, ItemClass::Ammunition},
      {"rockets", 19, 0, kAmmoSound, {40, 0, 0}, ItemClass::Ammunition},
      {"cells", 20, 0, kAmmoSound, {40, 0, 0}, ItemClass::Ammunition},
      {"exactly 128 units away", 3, 2, kArmorSound, {0, 128, 0}, ItemClass::RedArmor},
      {"just beyond 128 units", 3, 2, kArmorSound, {0, 128.001, 0}, ItemClass::Unknown},
      {"128 units in three dimensions", 3, 2, kArmorSound, {64, 96, 48}, ItemClass::RedArmor},
      {"an ammunition sound with no box near is a backpack", 17, 0, kAmmoSound, {0, 129, 0},
       ItemClass::Backpack},
      {"a dropped backpack has no baseline", 0, 0, kAmmoSound, {0, 0, 0}, ItemClass::Backpack},
      {"a backpack's model placed is no box", 21, 0, kAmmoSound, {0, 0, 0}, ItemClass::Backpack},
      {"a weapon sound beside an ammunition box", 17, 0, kWeaponSound, {10, 0, 0},
       ItemClass::Unknown},
      {"a health sound beside a mega health", 4, 0, kHealthSound, {10, 0, 0}, ItemClass::Unknown},
      {"an armour sound with nothing placed", 0, 0, kArmorSound, {0, 0, 0}, ItemClass::Unknown},
  };
  for (const ResolveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ItemTracker tracker;
    OpenLevel(tracker);
    // Model 0 stands for an empty level here: no baseline is sent at all, which is how a dropped
    // backpack looks to the tracker.
    if (c.model != 0) tracker.Baseline(40, c.model, c.skin, {0, 0, 0});
    tracker.Sound(PickupAt(c.sound, c.position), kBoard);
    ASSERT_EQ(tracker.levels().size(), 1u);
    const LevelItems& level = tracker.levels()[0];
    ASSERT_EQ(level.pickups.size(), 1u);
    const Pickup& pickup = level.pickups[0];
    // Comparing keys instead of enum values makes a failure print words such as "red_armor". It is
    // as strict as comparing the classes only because ClassWordsAreUniqueKeys holds.
    EXPECT_EQ(WordsOf(pickup.item).key, WordsOf(c.expected).key);
    // Backpacks and unknown items have no entity of the level behind them and must carry -1; any
    // other class must name the baseline's entity, 40.
    const bool placedItem = c.expected != ItemClass::Unknown && c.expected != ItemClass::Backpack;
    EXPECT_EQ(pickup.entity, placedItem ? 40 : -1);
    EXPECT_EQ(pickup.player, "Alice");
    EXPECT_EQ(pickup.time, 10);
    ASSERT_EQ(level.players.size(), 1u);
    EXPECT_EQ(level.players[0].count(c.expected), 1);
    EXPECT_EQ(level.Total(c.expected), 1);
  }
}

TEST(Items, TheNearestOfSeveralItemsWins) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, Triple>> boxes;  // entity and origin of shell boxes
    Triple position;
    int32_t expected;
  };
  // Worked out: at x = 30 the boxes at 0 and 51 are 30 and 21 units away, so entity 31 wins; at x
  // = 20 they are 20 and 31 away, so 30 wins although it was placed second. In the tie both are 50
  // away and the lower number decides, not the order of arrival. In the last case the box 100
  // units off beats the armour at distance 0.
  const Case kCases[] = {
      {"the nearer of two boxes 51 units apart", {{30, {0, 0, 0}}, {31, {51, 0, 0}}}, {30, 0, 0},
       31},
      {"the order of the baselines does not matter", {{31, {51, 0, 0}}, {30, {0, 0, 0}}},
       {20, 0, 0}, 30},
      {"of two as near, the lower entity", {{31, {50, 0, 0}}, {30, {-50, 0, 0}}}, {0, 0, 0}, 30},
      {"a nearer item of another sound does not count", {{30, {100, 0, 0}}}, {0, 0, 0}, 30},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ItemTracker tracker;
    OpenLevel(tracker);
    tracker.Baseline(50, 3, 2, {0, 0, 0});  // a red armour on the sound's spot
    for (const auto& [entity, origin] : c.boxes) tracker.Baseline(entity, 17, 0, origin);
    tracker.Sound(PickupAt(kAmmoSound, c.position), kBoard);
    ASSERT_EQ(tracker.levels()[0].pickups.size(), 1u);
    EXPECT_EQ(tracker.levels()[0].pickups[0].entity, c.expected);
  }
}

// With 4 client slots only entities 1 to 4 can take something. Entity 0 and entity 5 are the
// neighbours just outside that range, and 9 is the shotgun itself, whose own sound must not count
// as a pickup.
TEST(Items, OnlySoundsOnClientSlotsArePickupsAndAnEmptySlotIsNamedByItsNumber) {
  ItemTracker tracker;
  OpenLevel(tracker, 4);
  tracker.Baseline(9, 11, 0, {0, 0, 0});
  const int32_t kEntities[] = {0, 1, 2, 3, 4, 5, 9};
  for (int32_t entity : kEntities) tracker.Sound({entity, kWeaponSound, {50, 0, 0}, 3}, kBoard);
  const LevelItems& level = tracker.levels()[0];
  std::vector<std::string> players;
  for (const Pickup& pickup : level.pickups) players.push_back(pickup.player);
  // Slot 2 has an empty name, slot 3 is beyond the scoreboard's entries.
  EXPECT_EQ(players, (std::vector<std::string>{"Alice", "Bob", "slot 2", "Dora"}));
  EXPECT_EQ(level.pickups[2].clientSlot, 2);
  EXPECT_EQ(level.players.size(), 4u);
}

// Indices come from the demo's data, so a value outside the lists or the entity range has to be
// dropped without a trace, and so does whatever arrives before the first level.
TEST(Items, IndicesOutsideTheListsAreIgnored) {
  ItemTracker tracker;
  tracker.Baseline(40, 3, 2, {0, 0, 0});  // before any level
  tracker.Sound(PickupAt(kArmorSound, {0, 0, 0}), kBoard);
  EXPECT_TRUE(tracker.levels().empty());
  OpenLevel(tracker);
  tracker.Baseline(41, 0, 0, {0, 0, 0});
  // One past the last model, 22 with the present list; the line above tests 0, just below the
  // first index.
  tracker.Baseline(42, static_cast<int32_t>(kModels.size()) + 1, 0, {0, 0, 0});
  tracker.Baseline(-3, 3, 2, {0, 0, 0});
  tracker.Baseline(70000, 3, 2, {0, 0, 0});
  // The first three values lie outside the list (0, -1 and 13); the last, 1, is a valid index
  // whose sound is no item's. None of them may book a pickup.
  for (int32_t sound : {0, -1, static_cast<int32_t>(kSounds.size()) + 1, 1}) {
    tracker.Sound(PickupAt(sound, {0, 0, 0}), kBoard);
  }
  // Played on the very spot where the red armours with entities 40, -3 and 70000 were sent. An
  // Unknown result shows that none of them was kept.
  tracker.Sound(PickupAt(kArmorSound, {0, 0, 0}), kBoard);
  const LevelItems& level = tracker.levels()[0];
  ASSERT_EQ(level.pickups.size(), 1u);
  EXPECT_EQ(level.pickups[0].item, ItemClass::Unknown);
  EXPECT_TRUE(level.majorItems.empty());
}

// The second baseline for an entity must take away what the first one placed, also when the new
// model is no item. Were the old red armour of entity 41 still there, the second sound, 50 units
// from it, would find it; the armour on entity 40 is some 500 units off and out of reach.
TEST(Items, ABaselineSentAgainReplacesTheItem) {
  ItemTracker tracker;
  OpenLevel(tracker);
  tracker.Baseline(40, 3, 2, {0, 0, 0});
  tracker.Baseline(40, 3, 1, {0, 0, 0});  // now a yellow armour
  tracker.Baseline(41, 3, 2, {500, 0, 0});
  tracker.Baseline(41, 2, 0, {500, 0, 0});  // now a player model
  tracker.Sound(PickupAt(kArmorSound, {0, 0, 50}), kBoard);
  tracker.Sound(PickupAt(kArmorSound, {500, 0, 50}), kBoard);
  const LevelItems& level = tracker.levels()[0];
  ASSERT_EQ(level.pickups.size(), 2u);
  EXPECT_EQ(level.pickups[0].item, ItemClass::YellowArmor);
  EXPECT_EQ(level.pickups[1].item, ItemClass::Unknown);
}

TEST(Items, MajorItemsKeepTheirRespawnTimes) {
  ItemTracker tracker;
  OpenLevel(tracker);
  tracker.Baseline(40, 3, 2, {0, 0, 0});      // red armour: major
  tracker.Baseline(41, 4, 0, {300, 0, 0});    // mega health: major
  tracker.Baseline(42, 5, 0, {600, 0, 0});    // health 25: minor
  tracker.Baseline(43, 3, 0, {900, 0, 0});    // green armour: minor
  tracker.Baseline(44, 7, 0, {1200, 0, 0});   // quad: major
  // Entity 40 sounds twice and must keep both times; 42 and 43 are minor items, 1 is a client slot
  // and 99 was never placed, so their respawn sounds leave nothing. The time is 20 plus the
  // entity, so 60 can only come from entity 40 and 61 from 41.
  for (int32_t entity : {40, 42, 43, 41, 40, 1, 99}) {
    tracker.Sound({entity, kRespawnSound, {0, 0, 0}, 20.0 + entity}, kBoard);
  }
  const LevelItems& level = tracker.levels()[0];
  EXPECT_TRUE(level.pickups.empty());
  ASSERT_EQ(level.majorItems.size(), 3u);
  EXPECT_EQ(level.majorItems[0].entity, 40);
  EXPECT_EQ(level.majorItems[0].item, ItemClass::RedArmor);
  EXPECT_EQ(level.majorItems[0].respawns, (std::vector<double>{60, 60}));
  EXPECT_EQ(level.majorItems[1].item, ItemClass::MegaHealth);
  EXPECT_EQ(level.majorItems[1].respawns, (std::vector<double>{61}));
  EXPECT_EQ(level.majorItems[2].item, ItemClass::Quad);
  EXPECT_EQ(level.majorItems[2].origin.x, 1200);
  EXPECT_TRUE(level.majorItems[2].respawns.empty());
}

TEST(Items, SharesOfAnItemAmongAllItsPickups) {
  ItemTracker tracker;
  OpenLevel(tracker);
  tracker.Baseline(40, 3, 2, {0, 0, 0});
  // Alice takes three and Bob one of the four, hence 0.75 and 0.25. Players stand in the order of
  // their first pickup, so Alice is players[0].
  for (int32_t entity : {1, 2, 1, 1}) tracker.Sound({entity, kArmorSound, {0, 0, 50}, 5}, kBoard);
  const LevelItems& level = tracker.levels()[0];
  ASSERT_EQ(level.players.size(), 2u);
  EXPECT_EQ(level.Total(ItemClass::RedArmor), 4);
  EXPECT_DOUBLE_EQ(level.ShareOf(level.players[0], ItemClass::RedArmor), 0.75);
  EXPECT_DOUBLE_EQ(level.ShareOf(level.players[1], ItemClass::RedArmor), 0.25);
  // Nobody took a mega health, so the total is 0 and the share must come out as 0 rather than as a
  // division by zero.
  EXPECT_EQ(level.ShareOf(level.players[0], ItemClass::MegaHealth), 0.0);
}

// A step of a powerup script: a pickup of the quad (or another powerup) by a client slot, a kill,
// a suicide, or the level's end.
struct Step {
  // Decides which of the fields below the replay loop in PowerupRuns reads; the others are ignored
  // for that step.
  enum What { kPickup, kKill, kDeath, kEnd } what;
  double time;
  int32_t slot = 0;            // pickup: the client slot
  int32_t sound = kQuadSound;  // pickup: the powerup's sound
  const char* killer = "";     // kill
  const char* victim = "";     // kill and death
};

Step Take(double time, int32_t slot = 0, int32_t sound = kQuadSound) {
  return {Step::kPickup, time, slot, sound};
}
Step Frag(double time, const char* killer, const char* victim) {
  return {Step::kKill, time, 0, 0, killer, victim};
}
Step Suicide(double time, const char* victim) { return {Step::kDeath, time, 0, 0, "", victim}; }
Step End(double time) { return {Step::kEnd, time}; }

// Mirrors PowerupRun field by field and adds the equality that type does not declare, so whole
// lists of runs can be compared at once. A field added to PowerupRun is checked only when it is
// added here and in Runs too.
struct RunSeen {
  std::string holder;
  ItemClass powerup;
  double pickup;
  double end;
  RunEnd endedBy;
  int32_t renewals;
  int32_t kills;
  int32_t deaths;
  bool operator==(const RunSeen&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// RunSeen; without it a failed comparison would print raw bytes. The end reason is printed as its
// number: 0 expired, 1 death, 2 level end.
void PrintTo(const RunSeen& run, std::ostream* out) {
  *out << run.holder << " " << WordsOf(run.powerup).key << " " << run.pickup << ".." << run.end
       << " by " << static_cast<int>(run.endedBy) << " renewed " << run.renewals << " kills "
       << run.kills << " deaths " << run.deaths;
}

// Keeps the order of the level's runs, so comparing the result also checks that runs stand in the
// order of their first pickups.
std::vector<RunSeen> Runs(const LevelItems& level) {
  std::vector<RunSeen> runs;
  for (const PowerupRun& r : level.runs) {
    runs.push_back({r.holder, r.powerup, r.pickup, r.end, r.endedBy, r.renewals, r.kills,
                    r.deaths});
  }
  return runs;
}

TEST(Items, PowerupRuns) {
  const ItemClass kQuad = ItemClass::Quad;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<RunSeen> runs;
  };
  // A quad taken at 10 lasts to 40 inclusive: the kill at 40 counts, the one at 40.1 does not.
  // Taken again at 35 it lasts to 65 as one run with one renewal; taken at 45 it starts a second
  // run. With the clock running backwards, the death at 5 ends the run begun at 50 at 50, so no
  // run has a negative length. One kill counts for each powerup the killer holds.
  const Case kCases[] = {
      {"30 s of quad: the kills within count, the one after does not",
       {Take(10), Frag(15, "Alice", "Bob"), Frag(40, "Alice", "Dora"), Frag(40.1, "Alice", "Bob"),
        End(100)},
       {{"Alice", kQuad, 10, 40, RunEnd::Expired, 0, 2, 0}}},
      {"a death ends the run, and the holder's kills after it do not count",
       {Take(10), Frag(12, "Alice", "Bob"), Frag(20.5, "Bob", "Alice"), Frag(25, "Alice", "Bob"),
        End(100)},
       {{"Alice", kQuad, 10, 20.5, RunEnd::Death, 0, 1, 1}}},
      {"a suicide ends it likewise", {Take(10), Suicide(11, "Alice")},
       {{"Alice", kQuad, 10, 11, RunEnd::Death, 0, 0, 1}}},
      {"other players' kills and deaths change nothing",
       {Take(10), Frag(12, "Bob", "Dora"), Suicide(13, "Bob"), End(100)},
       {{"Alice", kQuad, 10, 40, RunEnd::Expired, 0, 0, 0}}},
      {"the level's end comes first", {Take(10), Frag(12, "Alice", "Bob"), End(30)},
       {{"Alice", kQuad, 10, 30, RunEnd::LevelEnd, 0, 1, 0}}},
      {"a death after the run has run out is none of its",
       {Take(10), Frag(41, "Bob", "Alice"), End(100)},
       {{"Alice", kQuad, 10, 40, RunEnd::Expired, 0, 0, 0}}},
      {"a second quad while the first lasts renews the run",
       {Take(10), Take(35), Frag(60, "Alice", "Bob"), End(100)},
       {{"Alice", kQuad, 10, 65, RunEnd::Expired, 1, 1, 0}}},
      {"a quad after the first ran out is a run of its own",
       {Take(10), Take(45), End(50)},
       {{"Alice", kQuad, 10, 40, RunEnd::Expired, 0, 0, 0},
        {"Alice", kQuad, 45, 50, RunEnd::LevelEnd, 0, 0, 0}}},
      {"the pentagram and the ring run beside the quad, each its own",
       {Take(10), Take(11, 0, kPentSound), Take(12, 1, kRingSound), Frag(13, "Alice", "Bob"),
        End(20)},
       {{"Alice", kQuad, 10, 20, RunEnd::LevelEnd, 0, 1, 0},
        {"Alice", ItemClass::Pentagram, 11, 20, RunEnd::LevelEnd, 0, 1, 0},
        {"Bob", ItemClass::Ring, 12, 13, RunEnd::Death, 0, 0, 1}}},
      {"a clock gone backwards (a damaged demo) neither ends a run before it began nor "
       "shortens it",
       {Take(50), Take(10), Frag(5, "Bob", "Alice"), Take(60, 1), End(20)},
       {{"Alice", kQuad, 50, 50, RunEnd::Death, 1, 0, 1},
        {"Bob", kQuad, 60, 60, RunEnd::LevelEnd, 0, 0, 0}}},
      {"two holders of two quads", {Take(10), Take(20, 1), Frag(25, "Bob", "Alice"), End(100)},
       {{"Alice", kQuad, 10, 25, RunEnd::Death, 0, 0, 1},
        {"Bob", kQuad, 20, 50, RunEnd::Expired, 0, 1, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ItemTracker tracker;
    OpenLevel(tracker);
    tracker.Baseline(40, 7, 0, {0, 0, 0});
    tracker.Baseline(41, 8, 0, {1000, 0, 0});
    tracker.Baseline(42, 9, 0, {2000, 0, 0});
    for (const Step& step : c.steps) {
      switch (step.what) {
        case Step::kPickup: {
          // Puts the sound 40 units above the powerup it belongs to, matching the three baselines.
          // They lie 1000 units apart, far beyond the pickup reach. A new powerup in the cases
          // needs a baseline and a branch here.
          const double x = step.sound == kQuadSound ? 0 : step.sound == kPentSound ? 1000 : 2000;
          tracker.Sound({step.slot + 1, step.sound, {x, 0, 40}, step.time}, kBoard);
          break;
        }
        case Step::kKill: tracker.Kill(step.killer, step.victim, step.time); break;
        case Step::kDeath: tracker.Death(step.victim, step.time); break;
        case Step::kEnd: tracker.EndLevel(step.time); break;
      }
    }
    EXPECT_EQ(Runs(tracker.levels()[0]), c.runs);
  }
}

// The first level is never ended by hand: opening the second must close its run at the time of the
// last event. The second level must inherit neither the items nor the running powerups of the
// first.
TEST(Items, EachLevelHasItsOwnItemsAndEndsItsRuns) {
  ItemTracker tracker;
  OpenLevel(tracker);
  tracker.Baseline(40, 7, 0, {0, 0, 0});
  tracker.Sound(PickupAt(kQuadSound, {0, 0, 40}, 100), kBoard);
  // Sound index 1 is no item's, yet its time must be noted: Sound stores the time before it sorts
  // out such sounds. Otherwise the run would end at 100, its own pickup, and not at 104.5.
  tracker.Sound({5, 1, {0, 0, 0}, 104.5}, kBoard);  // the level's last sound
  OpenLevel(tracker);
  // The same spot where the first level had its quad. The pickup is booked as Unknown and so
  // starts no run, which leaves the kill that follows nothing to count for.
  tracker.Sound(PickupAt(kQuadSound, {0, 0, 40}, 2), kBoard);  // no baseline on this level
  tracker.Kill("Alice", "Bob", 3);
  tracker.EndLevel(4);
  ASSERT_EQ(tracker.levels().size(), 2u);
  const LevelItems& first = tracker.levels()[0];
  EXPECT_EQ(Runs(first), (std::vector<RunSeen>{{"Alice", ItemClass::Quad, 100, 104.5,
                                             RunEnd::LevelEnd, 0, 0, 0}}));
  EXPECT_EQ(first.majorItems.size(), 1u);
  const LevelItems& second = tracker.levels()[1];
  ASSERT_EQ(second.pickups.size(), 1u);
  EXPECT_EQ(second.pickups[0].item, ItemClass::Unknown);
  EXPECT_TRUE(second.runs.empty());
  EXPECT_TRUE(second.majorItems.empty());
  ASSERT_EQ(second.players.size(), 1u);
  EXPECT_EQ(second.players[0].count(ItemClass::Quad), 0);
  EXPECT_EQ(second.players[0].count(ItemClass::Unknown), 1);
}

TEST(Items, ALevelWithoutTheGamesPickupSoundsHasNoItemFigures) {
  ItemTracker tracker;
  // The respawn sound alone does not make a level one of the standard game; one of the pickup
  // sounds has to be in the list. The red armour placed below therefore does not even become a
  // major item, and its respawn sound at index 3 leaves no mark.
  OpenLevel(tracker, 8, {"weapons/r_exp3.wav", "mod/armor.wav", "items/itembk2.wav"});
  tracker.Baseline(40, 3, 2, {0, 0, 0});
  tracker.Sound(PickupAt(2, {0, 0, 50}), kBoard);
  tracker.Sound({40, 3, {0, 0, 0}, 12}, kBoard);
  // A standard level after the mod's shows that the flag is decided for each level anew.
  OpenLevel(tracker);
  ASSERT_EQ(tracker.levels().size(), 2u);
  EXPECT_FALSE(tracker.levels()[0].itemSounds);
  EXPECT_TRUE(tracker.levels()[0].pickups.empty());
  EXPECT_TRUE(tracker.levels()[0].majorItems.empty());
  EXPECT_TRUE(tracker.levels()[1].itemSounds);
}

TEST(Items, ClassWordsAreUniqueKeys) {
  std::vector<std::string_view> keys;
  // kItemClasses is one more than Unknown, the last enumerator, so the loop covers every class,
  // and each key is compared with all the earlier ones.
  for (size_t c = 0; c < kItemClasses; ++c) {
    const std::string_view key = WordsOf(static_cast<ItemClass>(c)).key;
    for (std::string_view earlier : keys) EXPECT_NE(key, earlier);
    keys.push_back(key);
  }
}

// The analyzer's listener with an item tracker, counting on the side the sounds of the standard
// game's pickups played on the entities of client slots.
class CountingListener final : public AnalyzerListener {
 public:
  CountingListener(GameState& state, ItemTracker& items) : AnalyzerListener(state, &items) {}
  // Each override passes the call to the base class first, so the analyzer works as usual and the
  // counting only looks on. The sound list starts empty for each level because sound indices count
  // from the level's own first entry.
  void OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType, std::string_view title,
                    std::string_view mapFile) override {
    AnalyzerListener::OnServerInfo(version, maxClients, gameType, title, mapFile);
    maxClients_ = maxClients;
    sounds_.clear();
  }
  void OnServerListEntry(demotools::ServerList list, std::string_view name) override {
    AnalyzerListener::OnServerListEntry(list, name);
    if (list == demotools::ServerList::Sounds) sounds_.emplace_back(name);
  }
  void OnPlaySound(uint32_t entity, uint32_t channel, uint32_t sound,
                   const demotools::Triple& position) override {
    AnalyzerListener::OnPlaySound(entity, channel, sound, position);
    // The respawn sound is left out, as it is no pickup. The list is written out again here so
    // that the count does not lean on the tracker's own table.
    static const std::vector<std::string> kPickupSounds = {
        "items/armor1.wav", "items/r_item2.wav", "items/health1.wav", "items/r_item1.wav",
        "items/damage.wav", "items/protect.wav", "items/inv1.wav",    "items/suit.wav",
        "weapons/pkup.wav", "weapons/lock4.wav"};
    // Must stay after the call to the base class, which has to get every sound. It also guards the
    // lookup below: index 0 would wrap around when 1 is subtracted.
    if (entity < 1 || entity > maxClients_ || sound < 1 || sound > sounds_.size()) return;
    for (const std::string& pickup : kPickupSounds) {
      if (sounds_[sound - 1] == pickup) ++pickupSounds;
    }
  }
  // Runs on over all levels of a demo and is not reset by a new one, so it can be compared with a
  // single level's pickups only when the demo has just that level.
  int64_t pickupSounds = 0;

 private:
  uint32_t maxClients_ = 0;
  std::vector<std::string> sounds_;
};

TEST(ItemsOnRealDemos, EveryPickupSoundOfTheBotDeathmatchesFindsItsItem) {
  for (const char* name : {"qs666_lqdm2", "qs999_lqdm2", "dm_lqdm2_bots"}) {
    SCOPED_TRACE(name);
    GameState state;
    InitKillTracking(state);
    ItemTracker items;
    CountingListener listener(state, items);
    // GTEST_SKIP returns from the test body, so the first demo that is absent also leaves out
    // those after it.
    if (!testing::ScanSharedDemo(name, listener)) GTEST_SKIP() << name << " is absent";

    ASSERT_EQ(items.levels().size(), 1u);
    const LevelItems& level = items.levels()[0];
    EXPECT_TRUE(level.itemSounds);
    EXPECT_EQ(static_cast<int64_t>(level.pickups.size()), listener.pickupSounds);
    // Keeps the equalities around it from passing on nothing: with no pickup sounds at all, 0
    // would equal 0.
    EXPECT_GT(listener.pickupSounds, 100);
    int64_t counted = 0;
    // Adds up the per-player counts through Total, Unknown included, which ties them to the list
    // of pickups: a pickup listed but not counted for a player would show here.
    for (size_t c = 0; c < kItemClasses; ++c) counted += level.Total(static_cast<ItemClass>(c));
    EXPECT_EQ(counted, listener.pickupSounds);
    EXPECT_EQ(level.Total(ItemClass::Unknown), 0);
    for (const Pickup& pickup : level.pickups) {
      EXPECT_NE(pickup.player.substr(0, 5), "slot ") << pickup.time;
    }
    EXPECT_GT(level.Total(ItemClass::YellowArmor), 0);
    EXPECT_GT(level.Total(ItemClass::MegaHealth), 0);
    EXPECT_GT(level.Total(ItemClass::Backpack), 0);
    // A major item comes back after every pickup but perhaps the last.
    for (const ItemSpot& spot : level.majorItems) {
      SCOPED_TRACE(spot.entity);
      size_t taken = 0;
      for (const Pickup& pickup : level.pickups) taken += pickup.entity == spot.entity ? 1 : 0;
      EXPECT_LE(spot.respawns.size(), taken);
      // Four pickups allow three or four respawns. The 1 is added on this side because `taken` is
      // unsigned: for an item nobody took, taken - 1 would wrap to a huge number.
      EXPECT_GE(spot.respawns.size() + 1, taken);
    }
  }
}

}  // namespace
}  // namespace analyzer
