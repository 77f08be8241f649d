#include "report/player_section.h"

#include "report/cells.h"
#include "report/figures.h"
#include "report/timeline.h"
#include "support/numbers.h"
#include "support/text.h"

namespace analyzer {
namespace {

constexpr const char* kWeaponNames[kWeaponCodes + 1] = {
    "",
    "Axe",
    "Shotgun",
    "Double Barrel",
    "Nailgun",
    "Perforator",
    "Grenades",
    "Grenade Gibs",
    "Rockets",
    "Rocket Gibs",
    "Lightning",
    "Lightning Discharge",
    "Telefrags",
};

// Everyone in report order but the section's own player.
std::vector<PlayerSlot> Others(const GameState& state, PlayerSlot slot) {
  std::vector<PlayerSlot> others;
  for (int32_t i = 1; i <= state.count(); ++i) {
    if (state.playerOrder[i] != slot) others.push_back(state.playerOrder[i]);
  }
  return others;
}

void WriteTableRule(size_t columns, demotools::TextOutput& out) {
  out.Put('+');
  for (size_t i = 0; i < columns; ++i) out.Write("----+");
  out.EndLine();
}

void WriteTotals(const GameState& state, PlayerSlot slot, demotools::TextOutput& out) {
  const PlayerStats& p = state.stats[slot];
  out.Line("                      K   D   S  Final K-D  K/D Ratio  kill/m   death/m");
  out.DemoText(NameCell(state.names[slot], 20));
  out.Put(' ');
  out.Write(IntegerCell(p.totalKills, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.totalDeaths, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.totalSuicides, 3));
  out.Write("  ");
  out.Write(IntegerCell(p.finalScore, 3));
  out.Write("  ");
  out.Write(IntegerCell(p.killDeathDifference, 3));
  out.Write("   ");
  out.Write(RealCell(p.killDeathRatio));
  out.Write("   ");
  out.Write(RealCell(p.killsPerMinute));
  out.Write("  ");
  out.Write(RealCell(p.deathsPerMinute));
  out.EndLine();
}

// Kills of the player against each opponent, as counts and as shares of the player's kills.
void WriteOpponentTable(const GameState& state, PlayerSlot slot, demotools::TextOutput& out) {
  const std::vector<PlayerSlot> others = Others(state, slot);
  WriteTableRule(others.size(), out);
  out.Put('|');
  for (PlayerSlot other : others) {
    out.DemoText(AbbreviateName(state.names[other]));
    out.Write(" |");
  }
  out.EndLine();
  WriteTableRule(others.size(), out);
  out.Put('|');
  for (PlayerSlot other : others) {
    out.Write(IntegerCell(state.killMatrix.at(slot, other), 3));
    out.Write(" |");
  }
  out.EndLine();
  out.Put('|');
  for (PlayerSlot other : others) {
    out.Put(' ');
    out.Write(FormatPercent(state.killMatrix.at(slot, other), state.stats[slot].totalKills));
    out.Put('|');
  }
  out.EndLine();
  WriteTableRule(others.size(), out);
}

void WriteStreakLine(std::string_view label, const int32_t (&best)[kBestStreaks + 1],
                     double average, demotools::TextOutput& out) {
  out.Write(label);
  for (int i = 1; i <= kBestStreaks; ++i) {
    out.Write(IntegerCell(best[i], 3));
    out.Write("  ");
  }
  out.Write("Avg: ");
  out.Write(RealCell(average));
  out.EndLine();
}

}  // namespace

std::string WeaponName(int code) {
  if (code < 1 || code > kWeaponCodes) return "Unknown Weapon";
  return kWeaponNames[code];
}

std::string SuicideText(int cause) {
  const SuicideCauseRow* row = SuicideCauseRowOf(cause);
  return row ? std::string(row->reportText) : std::string();
}

std::string FormatTimes(int32_t n) {
  if (n == 1) return "once";
  if (n == 2) return "twice";
  return demotools::FormatWholeNumber(n) + " times";
}

void WriteWeaponLine(const GameState& state, PlayerSlot slot, int code, std::string_view suffix,
                     demotools::TextOutput& out) {
  const PlayerStats& p = state.stats[slot];
  const bool paired = !suffix.empty();
  const WeaponFigures own = WeaponFiguresOf(p, code);
  int32_t kills = own.kills;
  int32_t deaths = own.deaths;
  // Two-kill groups, three-kill groups, and every larger group together.
  int32_t groups[3] = {own.doubles, own.triples, own.quadPlus};
  if (paired) {
    const WeaponFigures next = WeaponFiguresOf(p, code + 1);
    kills = AddCounts(kills, next.kills);
    deaths = AddCounts(deaths, next.deaths);
    groups[0] = AddCounts(groups[0], next.doubles);
    groups[1] = AddCounts(groups[1], next.triples);
    groups[2] = AddCounts(groups[2], next.quadPlus);
  }

  out.Write(demotools::PadRight(WeaponName(code), 15));
  out.Write(IntegerCell(kills, 3));
  out.Write(" (");
  out.Write(FormatPercent(kills, p.totalKills));
  out.Write(")  ");
  out.Write(IntegerCell(deaths, 3));
  out.Write(" (");
  out.Write(FormatPercent(deaths, p.totalDeaths));
  out.Write(")  ");
  for (int32_t groupCount : groups) {
    if (groupCount > 0) {
      out.Write(IntegerCell(groupCount, 3));
      out.Put(' ');
    } else {
      out.Write("    ");
    }
  }
  if (paired) {
    out.Write(" - ");
    out.Write(IntegerCell(p.killsByWeapon[code + 1], 3));
    out.Write(" (");
    out.Write(FormatPercent(p.killsByWeapon[code + 1], kills));
    out.Write(") ");
    out.Write(suffix);
  }
  out.EndLine();
}

void WriteTelefragSentence(const GameState& state, std::string_view opening,
                           const std::vector<int32_t>& cells, int32_t total,
                           demotools::TextOutput& out) {
  out.Write(opening);
  int32_t sum = 0;
  for (int32_t i = 1; i <= state.count(); ++i) {
    const PlayerSlot p = state.playerOrder[i];
    const int32_t v = cells[p];
    if (v <= 0) continue;
    if (sum > 0) {
      if (AddCounts(sum, v) == total) {
        out.Write(" and ");
      } else if (sum < total) {
        out.Write(", ");
      }
    }
    out.DemoText(state.names[p]);
    out.Put(' ');
    out.Write(FormatTimes(v));
    sum = AddCounts(sum, v);
  }
  out.Put('.');
  out.EndLine();
}

void WriteSuicideLine(const GameState& state, PlayerSlot slot, int cause, std::string_view text,
                      demotools::TextOutput& out) {
  const int32_t n = state.stats[slot].suicidesByCause[cause];
  if (n == 0) return;
  out.Write(text);
  out.Write(FormatTimes(n));
  out.Put('.');
  out.EndLine();
}

void WritePlayerSection(const GameState& state, const GraphCounts& counts, PlayerSlot slot,
                        demotools::TextOutput& out) {
  const PlayerStats& p = state.stats[slot];
  WriteTotals(state, slot, out);
  out.EndLine();
  WriteOpponentTable(state, slot, out);

  out.Line("                 Kills      Deaths   Dbl Tpl Qd+");
  WriteWeaponLine(state, slot, kAxe, "", out);
  WriteWeaponLine(state, slot, kShotgun, "", out);
  WriteWeaponLine(state, slot, kDoubleBarrel, "", out);
  WriteWeaponLine(state, slot, kNailgun, "", out);
  WriteWeaponLine(state, slot, kPerforator, "", out);
  WriteWeaponLine(state, slot, kGrenades, "gibs", out);
  WriteWeaponLine(state, slot, kRockets, "gibs", out);
  WriteWeaponLine(state, slot, kLightning, "discharges", out);
  WriteWeaponLine(state, slot, kTelefrag, "", out);
  out.EndLine();

  out.Line("Streaks   1st  2nd  3rd");
  WriteStreakLine("   Kills: ", p.bestKillStreaks, p.averageKillStreak, out);
  WriteStreakLine("  Deaths: ", p.bestDeathStreaks, p.averageDeathStreak, out);

  const int32_t telefragKills = p.killsByWeapon[kTelefrag];
  const int32_t telefragDeaths = p.deathsByWeapon[kTelefrag];
  if (telefragKills > 0 || telefragDeaths > 0) {
    out.EndLine();
    std::vector<int32_t> victims(state.count() + 1, 0);
    std::vector<int32_t> killers(state.count() + 1, 0);
    for (PlayerSlot other = 1; other <= state.count(); ++other) {
      victims[other] = state.telefragMatrix.at(slot, other);
      killers[other] = state.telefragMatrix.at(other, slot);
    }
    if (telefragKills > 0) {
      WriteTelefragSentence(state, "You telefragged ", victims, telefragKills, out);
    }
    if (telefragDeaths > 0) {
      WriteTelefragSentence(state, "You were telefragged by ", killers, telefragDeaths, out);
    }
  }
  out.EndLine();

  out.Line("Suicide Report");
  out.Line("--------------");
  if (p.totalSuicides == 0) {
    out.Line("No Suicides");
  } else {
    for (int cause = 1; cause <= kSuicideCauses; ++cause) {
      WriteSuicideLine(state, slot, cause, SuicideText(cause), out);
    }
  }
  out.EndLine();

  WriteTimeline(state, counts, slot, out);
  out.EndLine();
  out.Line("===");
  out.EndLine();
}

}  // namespace analyzer
