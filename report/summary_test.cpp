/*
 * Compares the summary's exact text for hand-built states, down to borders and CR LF line ends.
 * Each state passes through BuildFigures first, so the tests also cover how stats kept by slot
 * become rows in report order. Whole expected texts are written with plain line feeds, which
 * FileBytes converts.
 */
#include "report/summary.h"

#include <gtest/gtest.h>

#include "report/test_state.h"

namespace analyzer {
namespace {

using testing::Capture;
using testing::FileBytes;
using testing::Lines;
using testing::MakeState;

std::string Summary(const GameState& state) {
  return Capture([&](demotools::TextOutput& out) { WriteSummary(testing::FiguresOf(state), out); });
}

// Alice stands in slot 2 but must come first, in the rows and in the matrix columns. Her gib cell
// is 3 gibs of 8 explosive kills, 37.5%, shown as 38%; Bob's is 1 of 3.
TEST(SummaryTest, TwoPlayerGame) {
  const GameState state = testing::ExampleGame();
  EXPECT_EQ(Summary(state), FileBytes(R"(+------------------+-----------+---+-----------+-----------+-----------+----+
|                  |           |   |           |   Kills   |   Deaths  |    |
| Name             |Frg Dth Sui|Scr|K-D KDRatio|Big Average|Big Average|Gibs|
+------------------+-----------+---+-----------+-----------+-----------+----+
|Alice             | 12   5   1| 11|  6   2.000|  4   2.400|  2   1.500| 38%|
|Bob               |  5  12   0|  5| -7   0.417|  2   1.250|  4   2.400| 33%|
+------------------+-----------+---+-----------+-----------+-----------+----+

+------------------+---+---+
| Names            |Ali|Bob|
+------------------+---+---+
|Alice             |  1| 12|
|Bob               |  5|  0|
+------------------+---+---+

Total Time: 10:05

===

)"));
}

// Headings and rules still print, with no rows between them. Clearing playerOrder also drops the
// unused entry 0 that MakeState leaves in it.
TEST(SummaryTest, NoPlayers) {
  GameState state = MakeState({});
  state.playerOrder.clear();
  EXPECT_EQ(Summary(state), FileBytes(R"(+------------------+-----------+---+-----------+-----------+-----------+----+
|                  |           |   |           |   Kills   |   Deaths  |    |
| Name             |Frg Dth Sui|Scr|K-D KDRatio|Big Average|Big Average|Gibs|
+------------------+-----------+---+-----------+-----------+-----------+----+
+------------------+-----------+---+-----------+-----------+-----------+----+

+------------------+
| Names            |
+------------------+
+------------------+

Total Time: 0:00

===

)"));
}

// Long names are cut, short ones narrow their matrix column, wide values shift the row.
TEST(SummaryTest, LongNamesAndWideValues) {
  // The first name has 19 characters and loses its last one, while numbers stay whole: 1000 takes
  // four places and pushes the rest of its row right. One gib among 1000 rocket kills rounds to
  // 0%, whereas a player with no explosive kills gets dashes.
  GameState state = MakeState({"AVeryLongPlayerName", "Al"});
  PlayerStats& p = state.stats[1];
  p.totalKills = 1000;
  p.totalSuicides = 1100;
  p.finalScore = -100;
  p.killDeathDifference = -100;
  p.bestKillStreaks[1] = 1000;
  p.averageKillStreak = 1000;
  p.killsByWeapon[kRockets] = 999;
  p.killsByWeapon[kRocketGibs] = 1;
  state.killMatrix.at(1, 1) = 1100;
  state.killMatrix.at(1, 2) = 1000;
  state.gameClock = 3725;
  const std::vector<std::string> lines = Lines(Summary(state));
  // Seven table lines, a blank, six matrix lines, a blank, then the time, a blank, the end marker
  // and a blank make 19.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[4],
            "|AVeryLongPlayerNam|1000   0 1100|-100|-100   0.000|1000 1000.000|  0   0.000|  0%|");
  EXPECT_EQ(lines[5],
            "|Al                |  0   0   0|  0|  0   0.000|  0   0.000|  0   0.000| ---|");
  EXPECT_EQ(lines[8], "+------------------+---+---+");
  EXPECT_EQ(lines[9], "| Names            |AVe|Al|");
  EXPECT_EQ(lines[11], "|AVeryLongPlayerNam|1100|1000|");
  EXPECT_EQ(lines[12], "|Al                |  0|  0|");
  EXPECT_EQ(lines[15], "Total Time: 62:05");
}

}  // namespace
}  // namespace analyzer
