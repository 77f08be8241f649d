// Each level of a demo as a game of its own, from demos of the test demo writer and from the real
// demos beside the project: the match span and its rates, the players' figures on that level, the
// scoreboard as it stood at the level's end, the winners and the teams, read from the JSON report
// of an in-memory run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/morvane/analysis_run.h"
#include "frontend/console.h"
#include "tests/demo_writer.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace demobytes;

// The JSON report of a demo held in memory, and its text report.
struct Analysis {
  Json doc;
  std::string report;
};

Analysis Analyze(const Bytes& demo, int32_t cutoff = 0) {
  demotools::StringSink sink;
  demotools::Console console(sink, false);
  Analysis run;
  std::string json;
  EXPECT_EQ(morvane::AnalyzeBytes(demo, cutoff, 0, run.report, console, &json), 0) << sink.bytes;
  run.doc = Json::parse(json);
  return run;
}

Bytes Kill(std::string_view victim, std::string_view phrase, std::string_view killer) {
  return Prints({std::string(victim), std::string(phrase), std::string(killer), "\n"});
}
Bytes Line(std::string_view line) { return Print(std::string(line) + "\n"); }
Bytes Level(std::string_view title, std::string_view map) {
  return ServerInfo(15, 8, 1, title, {std::string(map), "progs/player.mdl"}, {}) + Signon(1);
}
// A client slot's name, frags and colours on the scoreboard.
Bytes Slot(uint8_t slot, std::string_view name, int16_t frags, uint8_t colors) {
  return UpdateName(slot, name) + UpdateFrags(slot, frags) + UpdateColors(slot, colors);
}
const Bytes kIntermission(1, '\x1e');

// The place of the named player in the document's players.
int Index(const Json& doc, const std::string& name) {
  const Json& players = doc["players"];
  for (size_t i = 0; i < players.size(); ++i) {
    if (players[i]["name"] == name) return static_cast<int>(i);
  }
  ADD_FAILURE() << name << " is no player";
  return -1;
}

// The level's record of the named player; null when the level has none.
const Json* Of(const Json& doc, const Json& level, const std::string& name) {
  const int index = Index(doc, name);
  for (const Json& p : level["players"]) {
    if (p["player"] == index) return &p;
  }
  return nullptr;
}

std::vector<std::string> Names(const Json& doc, const Json& indices) {
  std::vector<std::string> names;
  for (const Json& i : indices) names.push_back(doc["players"][i.get<size_t>()]["name"]);
  return names;
}

// Two levels: a duel on dm4 that ends in an intermission and goes on for a few seconds, then
// start.bsp, where the game time starts again, only Carl is announced, and Alice telefrags Bob
// four times as they spawn. Carl uses the kill command on dm4.
Bytes TwoLevels() {
  return DemoOfBlocks({
      Level("The Bad Place", "maps/dm4.bsp"),
      Slot(0, "Alice", 0, 0x00) + Slot(1, "Bob", 0, 0x11) + Slot(2, "Carl", 0, 0x22),
      Time(1.5f),
      Time(10.25f) + Kill("Bob", " was nailed by ", "Alice"),
      Time(30.5f) + Kill("Bob", " rides ", "Alice") + Prints({"'s rocket\n"}),
      Time(40.0f) + Kill("Carl", " was nailed by ", "Bob"),
      Time(50.0f) + Line("Carl suicides"),
      Time(60.75f) + Kill("Bob", " was ax-murdered by ", "Alice"),
      Time(120.25f) + UpdateFrags(0, 3) + UpdateFrags(1, 1) + UpdateFrags(2, -2) + kIntermission,
      Time(126.0f),
      Level("Introduction", "maps/start.bsp"),
      Slot(0, "Carl", 0, 0x22),
      Time(1.25f),
      Time(2.0f) + Kill("Bob", " was telefragged by ", "Alice") +
          Kill("Bob", " was telefragged by ", "Alice"),
      Time(2.5f) + Kill("Bob", " was telefragged by ", "Alice") +
          Kill("Bob", " was telefragged by ", "Alice"),
      Time(9.0f),
  });
}

TEST(LevelGames, EachLevelCountsItsOwnObituariesOverItsOwnMatch) {
  const Analysis run = Analyze(TwoLevels());
  const Json& doc = run.doc;
  ASSERT_EQ(doc["levels"].size(), 2u);
  const Json& dm4 = doc["levels"][0];
  const Json& start = doc["levels"][1];

  // The match: from the first Time to the Intermission; the clock span runs on to the level's end.
  EXPECT_EQ(dm4["max_clients"], 8);
  EXPECT_EQ(dm4["game_type"], 1);
  EXPECT_EQ(dm4["first_time"], 1.5);
  EXPECT_EQ(dm4["last_time"], 126.0);
  EXPECT_EQ(dm4["match"], Json({{"start", 1.5}, {"end", 120.25}, {"length", 118.75},
                                {"ended_by", "intermission"}, {"end_clock", 120}}));
  EXPECT_EQ(dm4["recorded_from"], nullptr);
  EXPECT_EQ(start["start"], 127);  // the game clock goes on from 126
  EXPECT_EQ(start["match"]["ended_by"], "level_end");
  EXPECT_EQ(start["match"]["length"], 7.75);

  // Standings: Alice's 3 on dm4; her four spawn telefrags count on start.bsp alone.
  const Json* alice = Of(doc, dm4, "Alice");
  const Json* bob = Of(doc, dm4, "Bob");
  const Json* carl = Of(doc, dm4, "Carl");
  ASSERT_TRUE(alice && bob && carl);
  EXPECT_EQ(dm4["players"][0]["player"], Index(doc, "Alice"));
  EXPECT_EQ((*alice)["frags"], 3);
  EXPECT_EQ((*alice)["kills_per_minute"], 3 * 60 / 118.75);
  EXPECT_EQ((*bob)["deaths"], 3);
  EXPECT_EQ((*bob)["deaths_per_minute"], 3 * 60 / 118.75);
  EXPECT_EQ((*carl)["suicides"], 1);
  EXPECT_EQ((*carl)["kill_command_suicides"], 1);
  EXPECT_EQ((*carl)["score"], -1);
  EXPECT_EQ((*carl)["expected_server_frags"], -2);
  EXPECT_EQ((*carl)["server"], Json({{"frags", -2}, {"colors", 0x22}}));
  EXPECT_EQ(Names(doc, dm4["winners"]), std::vector<std::string>{"Alice"});

  // start.bsp: the scoreboard starts empty, so only Carl has server frags there.
  EXPECT_EQ((*Of(doc, start, "Alice"))["frags"], 4);
  EXPECT_EQ((*Of(doc, start, "Alice"))["server"], nullptr);
  EXPECT_EQ((*Of(doc, start, "Bob"))["deaths"], 4);
  EXPECT_EQ((*Of(doc, start, "Carl"))["server"], Json({{"frags", 0}, {"colors", 0x22}}));
  EXPECT_EQ(Names(doc, start["winners"]), std::vector<std::string>{"Alice"});

  // The whole game still adds both levels, as the text report does.
  EXPECT_EQ(doc["players"][Index(doc, "Alice")]["frags"], 7);

  // Events name their level, their Time value and their block.
  const Json& first = doc["events"][0];
  EXPECT_EQ(first["level"], 1);
  EXPECT_EQ(first["time"], 10);
  EXPECT_EQ(first["exact_time"], 10.25);
  EXPECT_EQ(first["block"], 4);
  const Json& burst = doc["events"][doc["events"].size() - 1];
  EXPECT_EQ(burst["level"], 2);
  EXPECT_EQ(burst["exact_time"], 2.5);
  EXPECT_EQ(burst["time"], 128);
}

// The ends of a match: a Finale ends it as an Intermission does, a recording begun mid-game
// counts its rates over what was recorded, a cutoff ends the span where obituaries stop counting.
TEST(LevelGames, MatchSpansAndTheRecordedStart) {
  struct Case {
    const char* name;
    Bytes demo;
    int32_t cutoff;
    Json match;
    Json recordedFrom;
    double killsPerMinute;
  };
  const Bytes kill = Kill("Bob", " was nailed by ", "Alice");
  const Case cases[] = {
      {"finale",
       DemoOfBlocks({Level("End", "maps/end.bsp"), Time(1.0f), Time(31.0f) + kill,
                     Time(61.0f) + Bytes(1, '\x1f') + Bytes("The End") + '\0', Time(70.0f)}),
       0,
       {{"start", 1.0}, {"end", 61.0}, {"length", 60.0}, {"ended_by", "finale"}, {"end_clock", 61}},
       nullptr,
       1.0},
      {"mid-game start",
       DemoOfBlocks({Level("Pit", "maps/dm6.bsp"), Time(198.0f), Time(200.0f) + kill,
                     Time(300.0f) + kill, Time(318.0f)}),
       0,
       {{"start", 198.0}, {"end", 318.0}, {"length", 120.0}, {"ended_by", "level_end"},
        {"end_clock", 318}},
       198.0,
       1.0},
      {"cutoff",
       DemoOfBlocks({Level("Pit", "maps/dm6.bsp"), Time(1.5f), Time(20.0f) + kill,
                     Time(45.0f) + kill, Time(100.0f) + kIntermission}),
       31,
       {{"start", 1.5}, {"end", 31.0}, {"length", 29.5}, {"ended_by", "cutoff"}, {"end_clock", 31}},
       nullptr,
       60 / 29.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json doc = Analyze(c.demo, c.cutoff).doc;
    const Json& level = doc["levels"][0];
    EXPECT_EQ(level["match"], c.match);
    EXPECT_EQ(level["recorded_from"], c.recordedFrom);
    EXPECT_EQ((*Of(doc, level, "Alice"))["kills_per_minute"], c.killsPerMinute);
  }
}

// Two teams by bottom colour: the server takes a frag for a team kill and two for the kill
// command, and its UpdateFrags agree with what the obituaries make of those rules.
TEST(LevelGames, TeamsAndTheServersPenalties) {
  const Bytes demo = DemoOfBlocks({
      Level("Ziggurat Vertigo", "maps/e1m8.bsp"),
      Slot(0, "Ann", 0, 0x44) + Slot(1, "Ben", 0, 0x04) + Slot(2, "Cy", 0, 0xdd) +
          Slot(3, "Di", 0, 0x3d),
      Time(1.0f),
      Time(5.0f) + Kill("Cy", " was nailed by ", "Ann") + Kill("Di", " was nailed by ", "Ben"),
      Time(6.0f) + Kill("Ann", " was nailed by ", "Cy") + Line("Ben mows down a teammate"),
      Time(7.0f) + Line("Di suicides") + Kill("Ben", " was nailed by ", "Di"),
      Time(8.0f) + UpdateFrags(0, 1) + UpdateFrags(1, 0) + UpdateFrags(2, 1) + UpdateFrags(3, -1),
      Time(9.0f),
  });
  const Json doc = Analyze(demo).doc;
  const Json& level = doc["levels"][0];
  for (const Json& p : level["players"]) {
    EXPECT_EQ(p["server"]["frags"], p["expected_server_frags"]) << p.dump();
  }
  EXPECT_EQ((*Of(doc, level, "Ben"))["team_kills"], 1);
  EXPECT_EQ((*Of(doc, level, "Di"))["kill_command_suicides"], 1);
  // Ann and Cy share the best server frags: the win is shared.
  std::vector<std::string> winners = Names(doc, level["winners"]);
  std::sort(winners.begin(), winners.end());
  EXPECT_EQ(winners, (std::vector<std::string>{"Ann", "Cy"}));
  ASSERT_EQ(level["teams"].size(), 2u);
  const Json& red = level["teams"][0];  // colour 4: 1 + 0 server frags, against 13's 1 - 1
  EXPECT_EQ(red["color"], 4);
  EXPECT_EQ(Names(doc, red["members"]), (std::vector<std::string>{"Ann", "Ben"}));
  EXPECT_EQ(red["frags"], 2);
  EXPECT_EQ(red["score"], 2);
  EXPECT_EQ(red["server_frags"], 1);
  EXPECT_EQ(red["team_kills"], 1);
  const Json& blue = level["teams"][1];
  EXPECT_EQ(blue["color"], 13);
  EXPECT_EQ(blue["server_frags"], 0);
}

// Colours alone make no teams when few players share one and nobody kills a team mate.
TEST(LevelGames, AFreeForAllWithTwoShirtsAlikeHasNoTeams) {
  const Bytes demo = DemoOfBlocks({
      Level("Pit", "maps/dm6.bsp"),
      Slot(0, "Ann", 0, 0x44) + Slot(1, "Ben", 0, 0x04) + Slot(2, "Cy", 0, 0xdd) +
          Slot(3, "Di", 0, 0x3c) + Slot(4, "Ed", 0, 0x3b),
      Time(1.0f) + Kill("Cy", " was nailed by ", "Ann") + Kill("Di", " was nailed by ", "Ben") +
          Kill("Ed", " was nailed by ", "Ann"),
      Time(9.0f),
  });
  EXPECT_TRUE(Analyze(demo).doc["levels"][0]["teams"].empty());
}

std::string SharedDemoPath(const std::string& name) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  return base + "/demos/" + name + ".dem";
}

// The engine-recorded bot games: every bot's score on a level is the server's own count at the
// level's end; the recorder's differs by exactly the kill command's extra frag; on the level the
// level-change demo moves on to, only the recorder is announced.
TEST(LevelGames, RealBotGamesAgreeWithTheServersScoreboard) {
  for (const char* name : {"dm_lqdm1_levelchange", "dm_lqdm2_bots", "qs666_lqdm2", "qs999_lqdm2"}) {
    SCOPED_TRACE(name);
    std::ifstream file(SharedDemoPath(name), std::ios::binary);
    if (!file) GTEST_SKIP() << "shared demo " << SharedDemoPath(name) << " not found; set MORVANE_SHARED";
    const Bytes demo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Json doc = Analyze(demo).doc;
    const Json& first = doc["levels"][0];
    EXPECT_EQ(first["match"]["ended_by"], "intermission");
    EXPECT_LT(first["match"]["length"].get<double>(), 300.0);
    int killCommands = 0;
    for (const Json& p : first["players"]) {
      ASSERT_FALSE(p["server"].is_null()) << p.dump();
      const int frags = p["server"]["frags"];
      EXPECT_EQ(frags, p["score"].get<int>() - p["kill_command_suicides"].get<int>()) << p.dump();
      if (doc["players"][p["player"].get<size_t>()]["name"] != "Recorder") {
        EXPECT_EQ(frags, p["score"]) << p.dump();
      }
      killCommands += p["kill_command_suicides"].get<int>();
    }
    EXPECT_GT(killCommands, 0);
    if (doc["levels"].size() > 1) {
      const Json& next = doc["levels"][1];
      ASSERT_EQ(next["players"].size(), 1u);
      EXPECT_EQ(Names(doc, Json::array({next["players"][0]["player"]})),
                std::vector<std::string>{"Recorder"});
      EXPECT_EQ(next["players"][0]["server"]["frags"], 0);
    }
  }
}

}  // namespace
}  // namespace e2e
