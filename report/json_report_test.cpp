/*
 * Turns hand-built game states into JSON reports, parses the text back and compares the resulting
 * values. Document() is the shared path: state to figures, figures to text, text to a parsed
 * value, so text that is not valid JSON fails there before a field is compared. TwoLevelGame()
 * extends the example game with levels, a kill log and a scoreboard. As the comparisons run on
 * parsed values, they cover neither the order of the fields nor the line layout.
 */
#include "report/json_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/test_state.h"

namespace analyzer {
namespace {

using Json = nlohmann::json;

TEST(JsonReportTest, ReadableAndLosslessFormsOfDemoTexts) {
  using namespace std::string_literals;
  // The s suffix keeps the third row whole: its bytes begin with a zero, where a plain literal
  // would end. In the fourth row the readable form takes 128 off the coloured half, so 0xC2
  // becomes 0x42, a B, and 0xFF falls on 127, the arrow.
  const struct {
    std::string bytes;
    std::string readable;
    std::string raw;
  } cases[] = {
      {"Bob", "Bob", "Bob"},
      {"", "", ""},
      // Control glyphs, a line feed, the arrow 127 and the coloured half 128..255.
      {"\x00\x01\x0a\x12\x1f\x7f"s, "._\n0><", "\u0000\u0001\n\u0012\u001f\u007f"s},
      {"\xc2\x6f\xe2\x80\xff", "Bob.<", "\u00c2o\u00e2\u0080\u00ff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadableName(c.bytes), c.readable);
    EXPECT_EQ(RawName(c.bytes), c.raw);
  }
}

// The example game of the report tests over two levels, with a team kill and a scoreboard.
GameState TwoLevelGame() {
  GameState state = testing::ExampleGame();
  // The letters a and d are hex digits, so they are written as escapes of their own; directly
  // after \xc2 they would be read as part of that escape.
  state.levels = {testing::MakeLevel("maps/dm4.bsp", "The \xc2\x61\x64 Place", 15, 0, 400),
                  testing::MakeLevel("maps/start.bsp", "Introduction", 666, 1, 205)};
  // An entry holds killer slot, victim slot, code, level, whole second, exact time and block. Slot
  // 2 is Alice and slot 1 is Bob; a 0 fills the side without a player, the killer of a suicide or
  // the victim of a team kill. In the suicide the code 2 is a cause, not a weapon.
  testing::SetKillLog(state, {{2, 1, kRocketGibs, 1, 17, 17.25f, 9},
                              {0, 2, 2, 1, 399, 399.5f, 80},
                              {1, 0, kTeamKillCode, 2, 42, 41.75f, 120}});
  state.stats[1].teamKills = 1;
  state.clientScores = {{true, "Alice", -3, 0x4f}};
  // Indexed by player slot: slot 2 reads scoreboard row 0, while -1 leaves slot 1, Bob, without a
  // row.
  state.clientSlotOf = {-1, -1, 0};
  return state;
}

Json Document(const GameState& state, DemoFacts demo = testing::DemoOf("x.dem", 10, 2, true)) {
  const Json doc = Json::parse(JsonReportText(BuildFigures(state, GraphCounts(state), demo)));
  return doc;
}

TEST(JsonReportTest, TheDocumentsHeadDemoLevelsAndGame) {
  const Json doc = Document(TwoLevelGame(), testing::DemoOf("demos/cut.dem", 1234, 56, false));
  EXPECT_EQ(doc["format"], "morvane-report");
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["generator"], Json({{"name", "morvane"}, {"version", "1.00"}}));
  // The demo takes its protocol from the first level, 15, although the second level has 666.
  EXPECT_EQ(doc["demo"], Json({{"file", "demos/cut.dem"},
                               {"name", "cut.dem"},
                               {"sha256", ""},
                               {"modified", nullptr},
                               {"bytes", 1234},
                               {"blocks", 56},
                               {"complete", false},
                               {"protocol", 15}}));
  // Ends the test when a level is missing, because indexing a const JSON array past its end is
  // undefined.
  ASSERT_EQ(doc["levels"].size(), 2u);
  const Json level = Json({{"map", "maps/dm4.bsp"},
                           {"title", "The Bad Place"},
                           {"title_raw", "The \u00c2ad Place"},
                           {"protocol", 15},
                           {"start", 0},
                           {"end", 400}});
  // Compares just the fields listed above, so a level may carry further ones.
  for (const auto& [key, value] : level.items()) EXPECT_EQ(doc["levels"][0][key], value) << key;
  EXPECT_EQ(doc["levels"][1]["protocol"], 666);
  // 605 seconds in units of 10 fill 60 columns and half of another, which gives 61.
  EXPECT_EQ(doc["game"], Json({{"length", 605}, {"cutoff", nullptr}, {"time_unit", 10},
                               {"columns", 61}}));
  // Without a level there is no protocol.
  EXPECT_EQ(Document(testing::ExampleGame())["demo"]["protocol"], nullptr);
}

TEST(JsonReportTest, EveryKindOfEventNamesItsPlayersByPlace) {
  const Json doc = Document(TwoLevelGame());
  // Places count from 0 in the players array, so slot 2 comes out as 0 and slot 1 as 1. The whole
  // second is not cut from the exact time: 399.5 goes with 399, but 41.75 goes with 42.
  EXPECT_EQ(doc["events"],
            Json::parse(R"([
              {"time": 17, "level": 1, "exact_time": 17.25, "block": 9, "killer": 0, "victim": 1,
               "weapon": "rocket_gibs"},
              {"time": 399, "level": 1, "exact_time": 399.5, "block": 80, "player": 0,
               "cause": "own_rocket"},
              {"time": 42, "level": 2, "exact_time": 41.75, "block": 120, "player": 1,
               "team_kill": true}])"));
}

TEST(JsonReportTest, APlayersFiguresAtFullPrecision) {
  const Json doc = Document(TwoLevelGame());
  const Json& alice = doc["players"][0];
  EXPECT_EQ(alice["name"], "Alice");
  EXPECT_EQ(alice["frags"], 12);
  EXPECT_EQ(alice["deaths"], 5);
  EXPECT_EQ(alice["suicides"], 1);
  EXPECT_EQ(alice["score"], 11);
  EXPECT_EQ(alice["deaths_all"], 6);
  EXPECT_EQ(alice["kill_death_difference"], 6);
  // The rates as computed, not as the report rounds them: 12 / 605 * 60 = 1.19008...
  EXPECT_EQ(alice["kills_per_minute"].get<double>(), 12.0 / 605 * 60);
  // The rate counts the suicide as a death, 5 + 1 = 6, and so does the ratio below, 12 / 6 = 2.
  EXPECT_EQ(alice["deaths_per_minute"].get<double>(), 6.0 / 605 * 60);
  EXPECT_EQ(alice["kill_death_ratio"].get<double>(), 2.0);
  // The share of gibs among explosive kills: 1 grenade gib and 2 rocket gibs out of 3 + 5 kills, 3
  // / 8.
  EXPECT_EQ(alice["gib_percent"].get<double>(), 37.5);
  EXPECT_EQ(alice["kill_streaks"], Json({{"best", {4, 3, 2}}, {"average", 2.4}}));
  EXPECT_EQ(alice["death_streaks"], Json({{"best", {2, 2, 1}}, {"average", 1.5}}));
  EXPECT_EQ(alice["weapons"].size(), 12u);
  EXPECT_EQ(alice["weapons"]["rockets"],
            Json({{"kills", 3}, {"deaths", 2}, {"double", 1}, {"triple", 0}, {"quad_plus", 0}}));
  EXPECT_EQ(alice["weapons"]["grenade_gibs"]["kills"], 1);
  EXPECT_EQ(alice["kills_of"], Json({1, 12}));
  EXPECT_EQ(alice["telefrags_of"], Json({0, 0}));
  EXPECT_EQ(alice["suicide_causes"], Json({{"own_rocket", 1}}));
  EXPECT_EQ(alice["team_kills"], 0);
  EXPECT_EQ(alice["server"], Json({{"frags", -3}, {"colors", 0x4f}}));
  // A column is the whole second divided by 10 without the remainder: 17 gives 1 and 399 gives 39.
  // Columns without an event are left out, and the suicide counts as a death as well.
  EXPECT_EQ(alice["timeline"], Json::parse(R"([
      {"column": 1, "kills": 1, "deaths": 0, "suicides": 0},
      {"column": 39, "kills": 0, "deaths": 1, "suicides": 1}])"));

  const Json& bob = doc["players"][1];
  EXPECT_EQ(bob["suicide_causes"], Json::object());
  EXPECT_EQ(bob["team_kills"], 1);
  EXPECT_EQ(bob["server"], nullptr);
}

// Without explosive kills the share has nothing to divide by, so it is null, which readers can
// tell from a real 0 percent.
TEST(JsonReportTest, NoExplosiveKillsGiveNoGibShareAndACutoffItsSeconds) {
  GameState state = testing::MakeState({"Zed"});
  state.cutoff = 90;
  const Json doc = Document(state);
  EXPECT_EQ(doc["players"][0]["gib_percent"], nullptr);
  EXPECT_EQ(doc["game"]["cutoff"], 90);
}

// 0xE9 would open a three-byte UTF-8 sequence, but the m after it cannot continue one. So that
// single byte is replaced and the m survives.
TEST(JsonReportTest, ThePathOfTheDemoNeverBreaksTheDocument) {
  // A path that is not UTF-8 still gives a document; its stray byte becomes U+FFFD.
  const Json doc = Document(testing::ExampleGame(), testing::DemoOf("d\xe9mo.dem", 1, 1, true));
  EXPECT_EQ(doc["demo"]["file"], "d\uFFFDmo.dem");
}

}  // namespace
}  // namespace analyzer
