/*
 * Pins the exact texts of the cell functions, spaces included, so that a change in rounding,
 * padding or cutting fails on a named row.
 */
#include "report/cells.h"

#include <gtest/gtest.h>

namespace analyzer {
namespace {

TEST(FormatPercentTest, Table) {
  struct Case {
    double numerator, denominator;
    const char* text;
  };
  // 1 of 200 is 0.5 percent and rounds up to 1; -1 of 4 fills four characters because the padding
  // does not cut.
  const Case cases[] = {
      {0, 0, "---"},   {5, 0, "---"},  {0, 5, " 0%"},   {1, 3, "33%"},    {2, 3, "67%"},
      {3, 8, "38%"},   {1, 20, " 5%"}, {1, 200, " 1%"}, {1, 1000, " 0%"}, {5, 5, "100"},
      {199, 200, "100%"}, {3, 2, "150"}, {12, 12, "100"}, {-1, 4, "-25%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatPercent(c.numerator, c.denominator), c.text)
        << c.numerator << " of " << c.denominator;
  }
}

TEST(AbbreviateNameTest, Table) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The first "Bot" counts: "Bot Reaper Bot" finds it at 0 and yields B, not the space before the
  // second one. The search is case-sensitive, so "ReaperBOT" falls back to its first three
  // letters.
  const Case cases[] = {
      {"Bob", "Bob"},           {"Charlie", "Cha"},       {"Al", "Al"},
      {"", ""},                 {"Reaper7Bot2", "R72"},   {"ReaperBot", "Rrt"},
      {"BotReaper", "RBr"},     {"Bot Reaper Bot", "RBt"}, {"reaperbot", "rea"},
      {"ReaperBOT", "Rea"},     {"MyBot", "MyB"},         {"Reaper", "Rea"},
  };
  for (const Case& c : cases) EXPECT_EQ(AbbreviateName(c.name), c.text) << c.name;
}

TEST(CellTest, NameCellsAreExactlyTheirWidth) {
  EXPECT_EQ(NameCell("Alice", 18), "Alice             ");
  EXPECT_EQ(NameCell("", 3), "   ");
  EXPECT_EQ(NameCell("TheVeryLongPlayerName", 18), "TheVeryLongPlayerN");
}

TEST(CellTest, NumberCellsWidenButNeverCut) {
  EXPECT_EQ(IntegerCell(7, 3), "  7");
  EXPECT_EQ(IntegerCell(-7, 3), " -7");
  EXPECT_EQ(IntegerCell(1000, 3), "1000");
  EXPECT_EQ(IntegerCell(-100, 3), "-100");
  EXPECT_EQ(RealCell(0), "  0.000");
  EXPECT_EQ(RealCell(5.0 / 12), "  0.417");
  EXPECT_EQ(RealCell(12345.6789), "12345.679");
}

}  // namespace
}  // namespace analyzer
