/*
 * Prints the figures as fixed-width text in one pass from top to bottom: the table of players, the
 * kill matrix and the total time. The numbers arrive ready made and are only padded into cells
 * here, apart from the gib percentage, which is formed from two counts. Cell widths and rule
 * strings must agree, or the boxes no longer line up.
 */
#include "report/summary.h"

#include <string>

#include "report/cells.h"
#include "report/figures.h"
#include "support/text.h"

namespace analyzer {
namespace {

// Each group is as wide as its cells together: 3+1+3+1+3 = 11 for frags, deaths and suicides, and
// 3+1+7 = 11 for a count beside a real number such as 2.000.
constexpr const char* kTableRule =
    "+------------------+-----------+---+-----------+-----------+-----------+----+";
constexpr const char* kMatrixRule = "+------------------+";

void WriteSummaryRow(const PlayerFigures& p, demotools::TextOutput& out) {
  out.Put('|');
  out.DemoText(NameCell(p.name, 18));
  out.Put('|');
  out.Write(IntegerCell(p.frags, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.deaths, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.suicides, 3));
  out.Put('|');
  out.Write(IntegerCell(p.score, 3));
  out.Put('|');
  out.Write(IntegerCell(p.killDeathDifference, 3));
  out.Put(' ');
  out.Write(RealCell(p.killDeathRatio));
  out.Put('|');
  // The figures keep the longest streak in entry 0, whereas PlayerStats keeps it in entry 1.
  out.Write(IntegerCell(p.bestKillStreaks[0], 3));
  out.Put(' ');
  out.Write(RealCell(p.averageKillStreak));
  out.Put('|');
  out.Write(IntegerCell(p.bestDeathStreaks[0], 3));
  out.Put(' ');
  out.Write(RealCell(p.averageDeathStreak));
  out.Put('|');
  out.Put(' ');
  // Gibs among the explosive kills: grenade and rocket gibs over all grenade and rocket kills.
  out.Write(FormatPercent(GibKills(p), ExplosiveKills(p)));
  out.Put('|');
  out.EndLine();
}

// The matrix rule: the name column, then one three-character column per player.
void WriteMatrixRule(int32_t players, demotools::TextOutput& out) {
  out.Write(kMatrixRule);
  for (int32_t i = 0; i < players; ++i) out.Write("---+");
  out.EndLine();
}

}  // namespace

void WriteSummary(const GameFigures& g, demotools::TextOutput& out) {
  const auto count = static_cast<int32_t>(g.players.size());
  out.Line(kTableRule);
  out.Line("|                  |           |   |           |   Kills   |   Deaths  |    |");
  out.Line("| Name             |Frg Dth Sui|Scr|K-D KDRatio|Big Average|Big Average|Gibs|");
  out.Line(kTableRule);
  for (const PlayerFigures& p : g.players) WriteSummaryRow(p, out);
  out.Line(kTableRule);
  out.EndLine();

  WriteMatrixRule(count, out);
  out.Write("| Names            |");
  for (const PlayerFigures& p : g.players) {
    out.DemoText(AbbreviateName(p.name));
    out.Put('|');
  }
  out.EndLine();
  WriteMatrixRule(count, out);
  for (const PlayerFigures& killer : g.players) {
    out.Put('|');
    out.DemoText(NameCell(killer.name, 18));
    out.Put('|');
    // killsOf must follow the order of g.players, because the column headings above are taken from
    // that list.
    for (int32_t kills : killer.killsOf) {
      out.Write(IntegerCell(kills, 3));
      out.Put('|');
    }
    out.EndLine();
  }
  WriteMatrixRule(count, out);

  out.EndLine();
  out.Line("Total Time: " + demotools::FormatTime(g.length));
  out.EndLine();
  out.Line("===");
  out.EndLine();
}

}  // namespace analyzer
