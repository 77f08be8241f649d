/*
 * Checks the player section as exact text, built from game states whose counters the tests set by
 * hand. Three helpers turn a state into figures and capture what one writer prints: the whole
 * section, a weapon line or a telefrag sentence. The tests speak in player slots, which start at 1
 * here, whereas the writers expect places in report order, so the helpers translate. Numbered
 * lines are picked out by their fixed position in the section, so a new or dropped line shifts the
 * expected indices.
 */
#include "report/player_section.h"

#include <gtest/gtest.h>

#include "report/test_state.h"

namespace analyzer {
namespace {

using testing::Capture;
using testing::FileBytes;
using testing::Lines;
using testing::MakeState;

// The slot is turned into a place with IndexOf because WritePlayerSection indexes the figures'
// list, in which Alice, slot 2 of the example game, can come first.
std::string Section(const GameState& state, PlayerSlot slot) {
  const GameFigures g = testing::FiguresOf(state);
  return Capture([&](demotools::TextOutput& out) {
    WritePlayerSection(g, testing::IndexOf(g, slot), out);
  });
}

std::string WeaponLine(const GameState& state, PlayerSlot slot, int code, std::string_view suffix) {
  const GameFigures g = testing::FiguresOf(state);
  return Capture([&](demotools::TextOutput& out) {
    WriteWeaponLine(g.players[testing::IndexOf(g, slot)], code, suffix, out);
  });
}

// ByPlace reorders the cells from slots to report places, as the writer reads cells[i] for the
// player at place i. Entry 0 belongs to no player.
std::string TelefragSentence(const GameState& state, std::string_view opening,
                             const std::vector<int32_t>& cellsBySlot, int32_t total) {
  const GameFigures g = testing::FiguresOf(state);
  return Capture([&](demotools::TextOutput& out) {
    WriteTelefragSentence(g, opening, testing::ByPlace(state, cellsBySlot), total, out);
  });
}

TEST(PlayerSectionTest, ExampleSectionUpToTheGraph) {
  const GameState state = testing::ExampleGame();
  const std::string section = Section(state, 2);
  // Blanks at the ends of the weapon lines are part of the expected text, since empty group
  // columns are printed as spaces; an editor that strips them breaks this test. The output ends
  // its lines with CR LF, which FileBytes supplies for the literal. Death shares are of 5, the
  // deaths without the suicide: 2 by shotgun give 40% and 3 by rockets 60%.
  const std::string expected = FileBytes(R"(                      K   D   S  Final K-D  K/D Ratio  kill/m   death/m
Alice                 12   5   1   11    6     2.000     1.190    0.595

+----+
|Bob |
+----+
| 12 |
| 100|
+----+
                 Kills      Deaths   Dbl Tpl Qd+
Axe              0 ( 0%)    0 ( 0%)              
Shotgun          1 ( 8%)    2 (40%)              
Double Barrel    0 ( 0%)    0 ( 0%)              
Nailgun          2 (17%)    0 ( 0%)              
Perforator       1 ( 8%)    0 ( 0%)              
Grenades         3 (25%)    0 ( 0%)               -   1 (33%) gibs
Rockets          5 (42%)    3 (60%)    1          -   2 (40%) gibs
Lightning        0 ( 0%)    0 ( 0%)               -   0 (---) discharges
Telefrags        0 ( 0%)    0 ( 0%)              

Streaks   1st  2nd  3rd
   Kills:   4    3    2  Avg:   2.400
  Deaths:   2    2    1  Avg:   1.500

Suicide Report
--------------
You rode your own rocket once.

)");
  // Just the beginning is compared, because the timeline graph follows; the next check covers the
  // closing marker.
  EXPECT_EQ(section.substr(0, expected.size()), expected);
  EXPECT_TRUE(section.ends_with("\r\n===\r\n\r\n"));
}

TEST(PlayerSectionTest, PlayerAloneHasAnEmptyOpponentTable) {
  GameState state = MakeState({"Solo"});
  const std::vector<std::string> lines = Lines(Section(state, 1));
  ASSERT_GT(lines.size(), 9u);
  // Skips the header, the totals and the blank line, then takes the table's six lines: rule,
  // names, rule, counts, shares, rule. With nobody else in the game each keeps its first character
  // alone.
  const std::vector<std::string> table(lines.begin() + 3, lines.begin() + 9);
  EXPECT_EQ(table, (std::vector<std::string>{"+", "|", "+", "|", "|", "+"}));
}

TEST(PlayerSectionTest, NoKillsNoDeathsNoSuicides) {
  GameState state = MakeState({"Ann", "Bea"});
  const std::vector<std::string> lines = Lines(Section(state, 1));
  // Guards the lookups below, since reading a vector past its end is undefined.
  ASSERT_GT(lines.size(), 26u);
  // The share row of the opponent table: no frags to divide by gives dashes instead of 0%.
  EXPECT_EQ(lines[7], "| ---|");
  EXPECT_EQ(lines[10], "Axe              0 (---)    0 (---)              ");
  EXPECT_EQ(lines[22], "  Deaths:   0    0    0  Avg:   0.000");
  EXPECT_EQ(lines[23], "");  // no telefrag lines
  EXPECT_EQ(lines[24], "Suicide Report");
  EXPECT_EQ(lines[26], "No Suicides");
}

// The totals are set next to the counters by hand because the section picks its branches by
// totals; the 3 suicides are the 2 of cause 4 plus the 1 of cause 15.
TEST(PlayerSectionTest, TelefragDeathsAndSuicideCauses) {
  GameState state = MakeState({"Ann", "Bea"});
  PlayerStats& p = state.stats[1];
  p.deathsByWeapon[kTelefrag] = 1;
  p.totalDeaths = 1;
  // The row is the killer and the column the victim: Bea, slot 2, telefragged Ann, slot 1.
  state.telefragMatrix.at(2, 1) = 1;
  p.suicidesByCause[4] = 2;
  p.suicidesByCause[15] = 1;
  p.totalSuicides = 3;
  const std::vector<std::string> lines = Lines(Section(state, 1));
  ASSERT_GT(lines.size(), 31u);
  const std::vector<std::string> part(lines.begin() + 22, lines.begin() + 31);
  EXPECT_EQ(part, (std::vector<std::string>{
                      "  Deaths:   0    0    0  Avg:   0.000",
                      "",
                      "You were telefragged by Bea once.",
                      "",
                      "Suicide Report",
                      "--------------",
                      "You drowned twice.",
                      "You got reverse telefragged once.",
                      "",
                  }));
}

TEST(WeaponLineTest, PairedCodesAndGroups) {
  GameState state = MakeState({"Ann"});
  PlayerStats& p = state.stats[1];
  // The totals serve as divisors: 12 + 3 = 15 of 20 kills is 75%, and 1 of 4 deaths is 25%. The
  // double kill counts although a gib ended it, the triple column stays blank, and the two larger
  // groups of rockets add to the one of rocket gibs to make 3.
  p.totalKills = 20;
  p.totalDeaths = 4;
  p.killsByWeapon[kRockets] = 12;
  p.killsByWeapon[kRocketGibs] = 3;
  p.deathsByWeapon[kRocketGibs] = 1;
  p.multiKills[kRocketGibs][1] = 1;  // a double kill ended by a rocket gib
  p.multiKills[kRockets][3] = 1;     // four kills
  p.multiKills[kRockets][9] = 1;     // eleven kills
  p.multiKills[kRocketGibs][5] = 1;  // six kills
  // Far more than the total of 20, to show how oversized values print: the count takes a fourth
  // digit and pushes the rest to the right, and 1000 / 20 = 5000 percent fills its cell without a
  // percent sign.
  p.killsByWeapon[kTelefrag] = 1000;
  EXPECT_EQ(WeaponLine(state, 1, kRockets, "gibs"),
            "Rockets         15 (75%)    1 (25%)    1       3  -   3 (20%) gibs\r\n");
  EXPECT_EQ(WeaponLine(state, 1, kLightning, "discharges"),
            "Lightning        0 ( 0%)    0 ( 0%)               -   0 (---) discharges\r\n");
  EXPECT_EQ(WeaponLine(state, 1, kTelefrag, ""),
            "Telefrags      1000 (5000)    0 ( 0%)              \r\n");
}

TEST(TelefragSentenceTest, Separators) {
  GameState state = MakeState({"Ann", "Bob", "Carol", "Dave"});
  struct Case {
    std::vector<int32_t> cells;  // by slot
    int32_t total;
    const char* text;
  };
  // In the third row the sum goes from 2 to 3 to 6, so a comma comes before Carol and "and" before
  // Dave. The fourth row leaves a gap between the named players, who are still joined as
  // neighbours.
  const Case cases[] = {
      {{0, 0, 1, 0, 0}, 1, "You telefragged Bob once.\r\n"},
      {{0, 0, 2, 1, 0}, 3, "You telefragged Bob twice and Carol once.\r\n"},
      {{0, 0, 2, 1, 3}, 6, "You telefragged Bob twice, Carol once and Dave 3 times.\r\n"},
      {{0, 1, 0, 0, 1}, 2, "You telefragged Ann once and Dave once.\r\n"},
      // A total below the cells: once the sum has reached it, names follow without separator.
      {{0, 0, 1, 1, 1}, 2, "You telefragged Bob once and Carol onceDave once.\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TelefragSentence(state, "You telefragged ", c.cells, c.total), c.text);
  }
}

TEST(TelefragSentenceTest, FollowsReportOrder) {
  GameState state = MakeState({"Ann", "Bob", "Carol"});
  // Lists the slots by place, with entry 0 unused: Carol, Ann, Bob. Carol therefore comes before
  // Bob although her slot is higher, and Ann, with a count of 0, is passed over.
  state.playerOrder = {0, 3, 1, 2};
  EXPECT_EQ(TelefragSentence(state, "You were telefragged by ", {0, 0, 1, 25}, 26),
            "You were telefragged by Carol 25 times and Bob once.\r\n");
}

TEST(PlayerSectionTextTest, NamesAndCounts) {
  EXPECT_EQ(FormatTimes(0), "0 times");
  EXPECT_EQ(FormatTimes(1), "once");
  EXPECT_EQ(FormatTimes(2), "twice");
  EXPECT_EQ(FormatTimes(3), "3 times");
  EXPECT_EQ(FormatTimes(25), "25 times");
  EXPECT_EQ(WeaponName(7), "Grenade Gibs");
  EXPECT_EQ(WeaponName(11), "Lightning Discharge");
  // Codes 0 and 13 are the nearest ones outside the range on either side.
  EXPECT_EQ(WeaponName(0), "Unknown Weapon");
  EXPECT_EQ(WeaponName(13), "Unknown Weapon");
  EXPECT_EQ(SuicideText(1), "You ate your own grenade ");
  EXPECT_EQ(SuicideText(14), "You commited suicide ");
}

}  // namespace
}  // namespace analyzer
