#include "report/summary.h"

#include <string>

#include "report/cells.h"
#include "report/figures.h"
#include "support/text.h"

namespace analyzer {
namespace {

constexpr const char* kTableRule =
    "+------------------+-----------+---+-----------+-----------+-----------+----+";
constexpr const char* kMatrixRule = "+------------------+";

void WriteSummaryRow(const GameState& state, PlayerSlot slot, demotools::TextOutput& out) {
  const PlayerStats& p = state.stats[slot];
  out.Put('|');
  out.DemoText(NameCell(state.names[slot], 18));
  out.Put('|');
  out.Write(IntegerCell(p.totalKills, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.totalDeaths, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.totalSuicides, 3));
  out.Put('|');
  out.Write(IntegerCell(p.finalScore, 3));
  out.Put('|');
  out.Write(IntegerCell(p.killDeathDifference, 3));
  out.Put(' ');
  out.Write(RealCell(p.killDeathRatio));
  out.Put('|');
  out.Write(IntegerCell(p.bestKillStreaks[1], 3));
  out.Put(' ');
  out.Write(RealCell(p.averageKillStreak));
  out.Put('|');
  out.Write(IntegerCell(p.bestDeathStreaks[1], 3));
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

void WriteSummary(const GameState& state, demotools::TextOutput& out) {
  const int32_t count = state.count();
  out.Line(kTableRule);
  out.Line("|                  |           |   |           |   Kills   |   Deaths  |    |");
  out.Line("| Name             |Frg Dth Sui|Scr|K-D KDRatio|Big Average|Big Average|Gibs|");
  out.Line(kTableRule);
  for (int32_t i = 1; i <= count; ++i) WriteSummaryRow(state, state.playerOrder[i], out);
  out.Line(kTableRule);
  out.EndLine();

  WriteMatrixRule(count, out);
  out.Write("| Names            |");
  for (int32_t i = 1; i <= count; ++i) {
    out.DemoText(AbbreviateName(state.names[state.playerOrder[i]]));
    out.Put('|');
  }
  out.EndLine();
  WriteMatrixRule(count, out);
  for (int32_t r = 1; r <= count; ++r) {
    PlayerSlot killer = state.playerOrder[r];
    out.Put('|');
    out.DemoText(NameCell(state.names[killer], 18));
    out.Put('|');
    for (int32_t c = 1; c <= count; ++c) {
      out.Write(IntegerCell(state.killMatrix.at(killer, state.playerOrder[c]), 3));
      out.Put('|');
    }
    out.EndLine();
  }
  WriteMatrixRule(count, out);

  out.EndLine();
  out.Line("Total Time: " + demotools::FormatTime(state.gameClock));
  out.EndLine();
  out.Line("===");
  out.EndLine();
}

}  // namespace analyzer
