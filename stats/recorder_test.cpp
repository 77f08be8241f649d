#include "stats/recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/listener.h"
#include "stats/real_demo_testing.h"

namespace analyzer {
namespace {

using demotools::ClientStatus;

// Items bits of the standard game.
constexpr int32_t kShotgun = 0x01, kDoubleShotgun = 0x02, kRocketLauncher = 0x20;
constexpr int32_t kGreenArmorBit = 0x2000, kRedArmorBit = 0x8000, kMegaBit = 0x10000;
constexpr int32_t kQuadBit = 0x400000;
constexpr int32_t kStart = kShotgun | 0x1000;  // shotgun and axe

ClientStatus Status(int32_t health, int32_t armor, int32_t items, int32_t weapon,
                    std::array<int32_t, 4> ammo) {
  return {items, health, armor, weapon, ammo};
}

const std::vector<ClientScore> kBoard = {{true, "Rec", 0, 0}, {false, "", 0, 0}};

int32_t Count(const ViewedPlayer& v, ItemClass item) {
  return v.pickups[static_cast<size_t>(item)];
}

TEST(Recorder, TheStatusShowsPickupsAndTheAmmunitionUsedWhileAlive) {
  RecorderTracker recorder;
  recorder.BeginLevel(4);
  recorder.SetView(1, kBoard);
  const ClientStatus kSteps[] = {
      Status(100, 0, kStart, kShotgun, {25, 0, 0, 0}),
      Status(100, 100, kStart | kGreenArmorBit, kShotgun, {25, 0, 0, 0}),  // green armour
      Status(100, 100, kStart | kGreenArmorBit, kShotgun, {20, 0, 0, 0}),  // 5 shots
      // The double-barrelled shotgun, with its shells: a weapon, not ammunition.
      Status(100, 100, kStart | kGreenArmorBit | kDoubleShotgun, kDoubleShotgun, {40, 0, 0, 0}),
      Status(100, 90, kStart | kGreenArmorBit | kDoubleShotgun, kDoubleShotgun, {36, 0, 0, 0}),
      Status(125, 90, kStart | kGreenArmorBit | kDoubleShotgun | kMegaBit, kDoubleShotgun,
             {36, 5, 0, 0}),  // mega health and nails: a health rise and ammunition
      Status(-5, 0, kStart, kDoubleShotgun, {36, 5, 0, 0}),  // dead
      Status(100, 0, kStart, kShotgun, {25, 0, 0, 0}),       // respawned: nothing taken
      Status(100, 200, kStart | kRedArmorBit | kQuadBit, kShotgun, {25, 0, 0, 0}),
  };
  double time = 1;
  for (const ClientStatus& status : kSteps) recorder.Status(status, time++);
  recorder.Damage(3, 7);
  recorder.Damage(10, 20);
  ASSERT_EQ(recorder.levels().size(), 1u);
  ASSERT_EQ(recorder.levels()[0].size(), 1u);
  const ViewedPlayer& v = recorder.levels()[0][0];
  EXPECT_EQ(v.player, "Rec");
  EXPECT_EQ(Count(v, ItemClass::GreenArmor), 1);
  EXPECT_EQ(Count(v, ItemClass::RedArmor), 1);
  EXPECT_EQ(Count(v, ItemClass::DoubleShotgun), 1);
  EXPECT_EQ(Count(v, ItemClass::MegaHealth), 1);
  EXPECT_EQ(Count(v, ItemClass::Quad), 1);
  EXPECT_EQ(Count(v, ItemClass::Ammunition), 1);
  EXPECT_EQ(v.healthRises, 1);
  EXPECT_EQ(v.ammoSpent[0], 5);
  EXPECT_EQ(v.ammoSpent[1], 4);
  EXPECT_EQ(v.Shots(0), 5);
  EXPECT_EQ(v.Shots(1), 2);
  EXPECT_EQ(v.armorDamage, 13);
  EXPECT_EQ(v.bloodDamage, 27);
  EXPECT_EQ(v.status, (std::vector<StatusPoint>{{1, 100, 0}, {2, 100, 100}, {5, 100, 90},
                                                {6, 125, 90}, {7, -5, 0}, {8, 100, 0},
                                                {9, 100, 200}}));
}

TEST(Recorder, PickupSoundsAreCheckedAgainstTheStatus) {
  const ClientStatus kBefore = Status(100, 0, kStart, kShotgun, {25, 0, 0, 0});
  const ClientStatus kArmour = Status(100, 100, kStart | kGreenArmorBit, kShotgun, {25, 0, 0, 0});
  const ClientStatus kRocket =
      Status(100, 0, kStart | kRocketLauncher, kShotgun, {25, 0, 5, 0});
  struct Step {
    bool sound;
    ItemClass item = ItemClass::Unknown;  // the sound's
    ClientStatus status = {};
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int32_t confirmed;
  };
  const Step before{false, ItemClass::Unknown, kBefore};
  const Case kCases[] = {
      {"the status of the sound's frame comes before it",
       {before, {false, {}, kArmour}, {true, ItemClass::GreenArmor}}, 1},
      {"the next status shows it", {before, {true, ItemClass::GreenArmor}, {false, {}, kArmour}},
       1},
      {"or the one before the last", {before, {false, {}, kArmour}, {false, {}, kArmour},
                                      {true, ItemClass::RedArmor}}, 1},
      {"too late", {before, {true, ItemClass::GreenArmor}, {false, {}, kBefore},
                    {false, {}, kArmour}}, 0},
      {"armour is not health", {before, {false, {}, kArmour}, {true, ItemClass::Health25}}, 0},
      {"a weapon shows its bit", {before, {false, {}, kRocket}, {true, ItemClass::RocketLauncher}},
       1},
      {"a backpack shows ammunition", {before, {false, {}, kRocket}, {true, ItemClass::Backpack}},
       1},
      {"nothing changed", {before, {false, {}, kBefore}, {true, ItemClass::Ammunition}}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RecorderTracker recorder;
    recorder.BeginLevel(4);
    recorder.SetView(1, kBoard);
    for (const Step& step : c.steps) {
      if (step.sound) {
        recorder.Pickup(1, step.item);
        recorder.Pickup(2, step.item);  // another player's: not the followed one's
      } else {
        recorder.Status(step.status, 1);
      }
    }
    const ViewedPlayer& v = recorder.levels()[0][0];
    EXPECT_EQ(v.soundPickups, 1);
    EXPECT_EQ(v.confirmedPickups, c.confirmed);
  }
}

TEST(Recorder, EachFollowedPlayerAndLevelHasItsOwnFigures) {
  RecorderTracker recorder;
  recorder.Status(Status(100, 0, kStart, kShotgun, {25, 0, 0, 0}), 1);  // before any level
  recorder.BeginLevel(2);
  recorder.Damage(1, 1);  // before any SetView
  recorder.SetView(1, {});
  recorder.Status(Status(100, 0, kStart, kShotgun, {25, 0, 0, 0}), 1);
  recorder.SetView(2, kBoard);
  // The first status of another player is no change from the one before.
  recorder.Status(Status(100, 200, kStart | kRedArmorBit, kShotgun, {25, 0, 0, 0}), 2);
  recorder.Damage(0, 9);
  recorder.SetView(9, kBoard);  // a camera's entity past the client slots
  recorder.SetView(1, kBoard);
  recorder.Damage(0, 4);
  recorder.NameSlot(0, "Late");
  recorder.NameSlot(1, "Never");  // slot 1 had no name when first followed
  recorder.BeginLevel(2);
  ASSERT_EQ(recorder.levels().size(), 2u);
  const std::vector<ViewedPlayer>& first = recorder.levels()[0];
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].player, "Late");
  EXPECT_EQ(first[0].bloodDamage, 4);
  EXPECT_EQ(first[1].player, "Never");
  EXPECT_EQ(first[1].bloodDamage, 9);
  EXPECT_EQ(Count(first[1], ItemClass::RedArmor), 0);
  EXPECT_EQ(first[2].player, "entity 9");
  EXPECT_TRUE(recorder.levels()[1].empty());
}

// A shared demo scanned by the analyzer's listener with the item and recorder trackers.
struct RealScan {
  ItemTracker items;
  RecorderTracker recorder;
};

bool Scan(const std::string& name, RealScan& scan) {
  GameState state;
  InitKillTracking(state);
  AnalyzerListener listener(state, &scan.items, &scan.recorder);
  return testing::ScanSharedDemo(name, listener);
}

// The recorder of the single-player demo: its ClientData tells what its prints say ("You got the
// armor", three health boxes and a mega health, the perforator, 14 ammunition prints), and every
// pickup sound on it is shown by its status; the armour, on a lift, lies far from its baseline,
// so its sound finds no item.
TEST(RecorderOnRealDemos, TheSinglePlayerRecordersStatusAgreesWithItsPrintsAndSounds) {
  RealScan scan;
  if (!Scan("qfm_demo2", scan)) GTEST_SKIP() << "the shared demo qfm_demo2 is absent";
  ASSERT_EQ(scan.recorder.levels().size(), 1u);
  ASSERT_EQ(scan.recorder.levels()[0].size(), 1u);
  const ViewedPlayer& v = scan.recorder.levels()[0][0];
  EXPECT_EQ(v.entity, 1);
  EXPECT_EQ(Count(v, ItemClass::YellowArmor), 1);
  EXPECT_EQ(Count(v, ItemClass::Perforator), 1);
  EXPECT_EQ(Count(v, ItemClass::Ammunition), 14);
  EXPECT_EQ(v.healthRises, 4);
  EXPECT_EQ(v.soundPickups, 21);
  EXPECT_EQ(v.confirmedPickups, 21);
  const LevelItems& level = scan.items.levels()[0];
  EXPECT_EQ(level.Total(ItemClass::Health25) + level.Total(ItemClass::Health15), 4);
  EXPECT_EQ(level.Total(ItemClass::Perforator), 1);
  EXPECT_EQ(level.Total(ItemClass::Ammunition) + level.Total(ItemClass::Backpack), 15);
  EXPECT_EQ(level.Total(ItemClass::Unknown), 1);
}

// Every pickup sound on the followed player is shown by its status where the engine sends the
// followed player's status: the single-player recorders and QuakeSpasm's view of a bot.
TEST(RecorderOnRealDemos, EveryPickupSoundOfTheFollowedPlayerIsShownByItsStatus) {
  struct Case {
    const char* demo;
    int32_t entity;  // the followed player
    int32_t sounds;
  };
  for (const Case& c : {Case{"qfm_demo1", 1, 7}, Case{"qfm_demo3", 1, 18},
                        Case{"qs999_lqdm2", 4, 42}}) {
    SCOPED_TRACE(c.demo);
    RealScan scan;
    if (!Scan(c.demo, scan)) GTEST_SKIP() << "the shared demo " << c.demo << " is absent";
    const ViewedPlayer* followed = nullptr;
    for (const ViewedPlayer& v : scan.recorder.levels()[0]) {
      if (v.entity == c.entity) followed = &v;
    }
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->soundPickups, c.sounds);
    EXPECT_EQ(followed->confirmedPickups, c.sounds);
    EXPECT_GT(followed->status.size(), 0u);
  }
}

}  // namespace
}  // namespace analyzer
