// Item control end to end: demos of the test demo writer with baselines and pickup sounds, read
// through the decoder into the JSON report of an in-memory run, in protocol 15 and FitzQuake's;
// and the shared single-player demo's pickup sounds against the prints that name its items.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/morvane/analysis_run.h"
#include "apps/msgdump/dump_command_line.h"
#include "apps/msgdump/dump_run.h"
#include "frontend/console.h"
#include "messages/wire_format.h"
#include "tests/demo_writer.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace demobytes;
using demotools::WireFormat;

Json Analyze(const Bytes& demo, int32_t cutoff = 0) {
  demotools::StringSink sink;
  demotools::Console console(sink, false);
  std::string report;
  std::string json;
  EXPECT_EQ(morvane::AnalyzeBytes(demo, cutoff, 0, report, console, &json), 0) << sink.bytes;
  return Json::parse(json);
}

// The level's models (index 1 first) and sounds.
const std::vector<std::string_view> kModels = {"maps/dm2.bsp", "progs/player.mdl",
                                               "progs/armor.mdl", "progs/quaddama.mdl",
                                               "maps/b_shell0.bsp"};
const std::vector<std::string_view> kSounds = {"items/armor1.wav", "items/damage.wav",
                                               "weapons/lock4.wav", "items/itembk2.wav"};
enum : int32_t { kArmor = 3, kQuadModel = 4, kShells = 5 };
enum : int32_t { kArmorSound = 1, kQuadSound = 2, kAmmoSound = 3, kRespawnSound = 4 };

Bytes Level(int32_t version, std::string_view title, const std::vector<std::string_view>& sounds) {
  return ServerInfo(version, 4, 1, title, kModels, sounds) + UpdateName(0, "Alice") +
         UpdateName(1, "Bob");
}

Bytes Kill(std::string_view victim, std::string_view killer) {
  return Prints({std::string(victim), " was nailed by ", std::string(killer), "\n"});
}

// A level of the standard game in `format`: a red armour at the origin, a yellow one, a quad and
// two shell boxes 60 units apart; Alice takes the red armour from exactly 128 units, Bob misses
// the yellow one by half a unit, takes the nearer shell box and Alice a backpack; Alice's quad
// runs from 5 s to her death at 12 s with one kill in it; the red armour comes back at 20 s.
std::vector<Bytes> StandardLevel(int32_t version, const WireFormat& format) {
  const auto at = [&](int32_t entity, int32_t sound, double x, double y, double z) {
    return PlaySound(format, entity, 3, sound, x, y, z);
  };
  return {
      Level(version, "The Claustrophobopolis", kSounds) +
          SpawnBaseline(format, 10, kArmor, 2, 0, 0, 0) +
          SpawnBaseline(format, 11, kArmor, 1, 1000, 0, 0) +
          SpawnBaseline(format, 12, kQuadModel, 0, 2000, 0, 0) +
          SpawnBaseline(format, 13, kShells, 0, 3000, 0, 0) +
          SpawnBaseline(format, 14, kShells, 0, 3060, 0, 0),
      Time(1) + at(1, kArmorSound, 0, 0, 128),
      Time(2) + at(2, kArmorSound, 1000, 0, 128.5),
      Time(3) + at(2, kAmmoSound, 3040, 0, 0),
      Time(4) + at(1, kAmmoSound, 5000, 0, 0),
      Time(5) + at(1, kQuadSound, 2000, 0, 40),
      Time(8) + Kill("Bob", "Alice"),
      Time(12) + Kill("Alice", "Bob"),
      Time(14) + Kill("Bob", "Alice"),
      Time(20) + at(10, kRespawnSound, 0, 0, 0),
      Time(25),
  };
}

TEST(ItemsEndToEnd, PickupsRunsAndRespawnsOfALevelInEveryProtocol) {
  struct Case {
    int32_t version;
    int32_t flags;
  };
  for (const Case& c : {Case{15, 0}, Case{666, 0}, Case{999, 0x82}}) {
    SCOPED_TRACE(c.version);
    std::vector<Bytes> blocks = StandardLevel(c.version, WireFormat::Of(c.version, c.flags));
    if (c.version == 999) {  // the flags long follows the version
      Bytes& info = blocks[0];
      Bytes flags;
      AppendLong(flags, c.flags);
      info.insert(5, flags);
    }
    const Json doc = Analyze(DemoOfBlocks(blocks));
    ASSERT_EQ(doc["levels"].size(), 1u);
    const Json& level = doc["levels"][0];
    EXPECT_EQ(level["item_figures"], true);
    EXPECT_EQ(level["pickups"], Json::parse(R"([
        {"time": 1.0, "player": "Alice", "item": "red_armor", "entity": 10},
        {"time": 2.0, "player": "Bob", "item": "unknown", "entity": null},
        {"time": 3.0, "player": "Bob", "item": "ammunition", "entity": 14},
        {"time": 4.0, "player": "Alice", "item": "backpack", "entity": null},
        {"time": 5.0, "player": "Alice", "item": "quad", "entity": 12}])"));
    ASSERT_EQ(level["items"].size(), 2u);
    EXPECT_EQ(level["items"][0]["player"], "Alice");
    EXPECT_EQ(level["items"][0]["counts"]["red_armor"], 1);
    EXPECT_EQ(level["items"][0]["shares"]["red_armor"], 1.0);
    EXPECT_EQ(level["items"][1]["counts"]["unknown"], 1);
    EXPECT_EQ(level["powerups"], Json::parse(R"([
        {"powerup": "quad", "holder": "Alice", "holder_raw": "Alice", "pickup": 5.0,
         "end": 12.0, "ended_by": "death", "renewals": 0, "kills": 1, "deaths": 1}])"));
    EXPECT_EQ(level["major_items"], Json::parse(R"([
        {"entity": 10, "item": "red_armor", "origin": [0.0, 0.0, 0.0], "respawns": [20.0]},
        {"entity": 11, "item": "yellow_armor", "origin": [1000.0, 0.0, 0.0], "respawns": []},
        {"entity": 12, "item": "quad", "origin": [2000.0, 0.0, 0.0], "respawns": []}])"));
  }
}

// The items are per level: the next level's baselines are its own, its scoreboard starts empty,
// and a level whose sounds are a mod's has no item figures.
TEST(ItemsEndToEnd, ALevelChangeAndAModLevel) {
  const WireFormat format;
  std::vector<Bytes> blocks = StandardLevel(15, format);
  blocks.push_back(ServerInfo(15, 4, 1, "Second", kModels, kSounds) +
                   SpawnBaseline(format, 20, kArmor, 0, 500, 0, 0));
  blocks.push_back(Time(1) + PlaySound(format, 1, 3, kArmorSound, 0, 0, 50) +
                   PlaySound(format, 2, 3, kArmorSound, 500, 0, 50));
  blocks.push_back(Level(15, "Mod", {"mod/armor.wav", "items/itembk2.wav"}) +
                   SpawnBaseline(format, 10, kArmor, 2, 0, 0, 0));
  blocks.push_back(Time(1) + PlaySound(format, 1, 3, 1, 0, 0, 50) +
                   PlaySound(format, 10, 3, 2, 0, 0, 0));
  const Json doc = Analyze(DemoOfBlocks(blocks));
  ASSERT_EQ(doc["levels"].size(), 3u);
  const Json& second = doc["levels"][1];
  EXPECT_EQ(second["pickups"], Json::parse(R"([
      {"time": 1.0, "player": "slot 0", "item": "unknown", "entity": null},
      {"time": 1.0, "player": "slot 1", "item": "green_armor", "entity": 20}])"));
  EXPECT_TRUE(second["powerups"].empty());
  EXPECT_TRUE(second["major_items"].empty());
  const Json& mod = doc["levels"][2];
  EXPECT_EQ(mod["item_figures"], false);
  EXPECT_TRUE(mod["items"].empty());
  EXPECT_TRUE(mod["pickups"].empty());
  EXPECT_TRUE(mod["major_items"].empty());
  // The first level's quad run ended with Alice's death, before the level changed.
  EXPECT_EQ(doc["levels"][0]["powerups"][0]["ended_by"], "death");
}

// Past the cutoff, as no obituary, no pickup counts: the quad taken at 5 s is not heard.
TEST(ItemsEndToEnd, PickupsPastTheCutoffAreNotCounted) {
  const Json doc = Analyze(DemoOfBlocks(StandardLevel(15, WireFormat{})), 4);
  const Json& level = doc["levels"][0];
  ASSERT_EQ(level["pickups"].size(), 4u);
  EXPECT_EQ(level["pickups"][3]["item"], "backpack");
  EXPECT_TRUE(level["powerups"].empty());
  EXPECT_EQ(level["major_items"][0]["respawns"], Json::array());
}

// The shared demo of that name (MORVANE_SHARED, else ../shared beside the project), or empty
// bytes when it is absent.
Bytes SharedDemo(const std::string& name) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  std::ifstream file(base + "/demos/" + name + ".dem", std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One line of the server's prints, with the level's clock at the message that ended it.
struct PrintLine {
  double time;
  std::string text;
};

// The print lines of a demo, put together from its Print messages as msgdump's JSON lines give
// them, each timed by the Time message before it.
std::vector<PrintLine> PrintLines(const Bytes& demo) {
  demotools::DumpSwitches switches{};  // every switch off
  msgdump::ParseDumpOptions({"7", "8"}, switches);  // Time and Print
  std::string dump;
  demotools::StringSink sink;
  demotools::Console console(sink, false);
  EXPECT_EQ(msgdump::DumpBytes(demo, switches, dump, console, demotools::TextView::kUtf8, true),
            0)
      << sink.bytes;
  std::vector<PrintLine> lines;
  std::istringstream in(dump);
  double time = 0;
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    const Json message = Json::parse(line);
    if (message["kind"] == "Time") time = message["time"].get<double>();
    if (message["kind"] != "Message") continue;
    pending += message["text"].get<std::string>();
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      lines.push_back({time, pending.substr(0, end)});
      pending.erase(0, end + 1);
    }
  }
  return lines;
}

// What a print of the standard game says the player took, in the keys of the pickup counts (a
// backpack's print lists the ammunition it gave: "You get 2 rockets"); empty for any other print.
std::string PrintedItem(const std::string& text) {
  const struct {
    const char* print;
    const char* item;
  } kPrints[] = {
      {"You got armor", "armor"},
      {"You receive 25 health", "health_25"},
      {"You receive 15 health", "health_15"},
      {"You receive 100 health", "mega_health"},
      {"You got the Super Nailgun", "perforator"},
      {"You got the shells", "ammunition"},
      {"You got the nails", "ammunition"},
      {"You got the rockets", "ammunition"},
      {"You got the cells", "ammunition"},
      {"You get ", "backpack"},
  };
  // Anywhere in the line: the server's version print has no line end, so the first pickup's
  // print runs on from it.
  for (const auto& p : kPrints) {
    if (text.find(p.print) != std::string::npos) return p.item;
  }
  return "";
}

// The sound's class in the same keys as PrintedItem's.
std::string HeardItem(const std::string& item) {
  if (item == "green_armor" || item == "yellow_armor" || item == "red_armor") return "armor";
  return item;
}

// The single-player recorder's pickup sounds agree with its prints class by class, each print
// heard at its own moment: its armour lies on a lift, away from the armour's baseline, so that
// sound is the level's one unknown pickup. The ammunition boxes and backpacks, 15 prints and 15
// sounds, are more than the status shows (14): two boxes taken in one frame are one rise there.
TEST(ItemsEndToEnd, TheSinglePlayerRecordersSoundsAgreeWithThePrintsNamingItsItems) {
  const Bytes demo = SharedDemo("qfm_demo2");
  if (demo.empty()) GTEST_SKIP() << "the shared demo qfm_demo2 is absent; set MORVANE_SHARED";
  const Json doc = Analyze(demo);
  ASSERT_EQ(doc["recorder"].size(), 1u);
  const std::string recorder = doc["recorder"][0]["player"];
  std::vector<Json> heard;
  for (const Json& pickup : doc["levels"][0]["pickups"]) {
    if (pickup["player"] == recorder) heard.push_back(pickup);
  }
  std::map<std::string, int> printed;
  std::map<std::string, int> sounds;
  for (const Json& pickup : heard) ++sounds[HeardItem(pickup["item"])];
  for (const PrintLine& line : PrintLines(demo)) {
    const std::string item = PrintedItem(line.text);
    if (item.empty()) continue;
    ++printed[item];
    // A sound of the print's class, or the unknown armour's, in the print's frame.
    bool found = false;
    for (const Json& pickup : heard) {
      const std::string class_ = HeardItem(pickup["item"]);
      if (std::abs(pickup["time"].get<double>() - line.time) < 0.05 &&
          (class_ == item || (item == "armor" && class_ == "unknown"))) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << "no pickup sound of " << item << " for \"" << line.text << "\" at "
                       << line.time;
  }
  const struct {
    const char* item;
    int prints;
    int sounds;
  } kClasses[] = {
      {"armor", 1, 0},       {"unknown", 0, 1},    {"health_25", 3, 3},  {"health_15", 1, 1},
      {"mega_health", 0, 0}, {"perforator", 1, 1}, {"ammunition", 9, 9}, {"backpack", 6, 6},
  };
  int listed = 0;
  for (const auto& c : kClasses) {
    EXPECT_EQ(printed[c.item], c.prints) << c.item;
    EXPECT_EQ(sounds[c.item], c.sounds) << c.item;
    listed += c.sounds;
  }
  EXPECT_EQ(static_cast<int>(heard.size()), listed);  // no sound of another class
  EXPECT_EQ(doc["recorder"][0]["pickups"]["ammunition"], 14);
}

}  // namespace
}  // namespace e2e
