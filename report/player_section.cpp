/*
 * Prints one player's part of the text report as fixed-width lines. WritePlayerSection sets the
 * order of the blocks and reads finished figures, so the helpers do little more than add paired
 * weapon counts and work out percentages. Columns line up because the header texts, cell widths
 * and separators agree with one another; a change to one of them needs the others changed too.
 * Players are addressed by their place in the figures' list, and the per-opponent counts use the
 * same places.
 */
#include "report/player_section.h"

#include "report/cells.h"
#include "report/figures.h"
#include "report/timeline.h"
#include "support/numbers.h"
#include "support/text.h"

namespace analyzer {
namespace {

// Indexed by weapon code, so the order must follow the code constants. Entry 0 just fills the gap,
// as codes start at 1. A gib or discharge entry stands right after its weapon, the same
// neighbourhood that WriteWeaponLine relies on when it reads code + 1.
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

// A cell is five characters wide, four dashes and a plus, like the three-character value and its "
// |" in the table rows. With no columns the rule is a lone "+".
void WriteTableRule(size_t columns, demotools::TextOutput& out) {
  out.Put('+');
  for (size_t i = 0; i < columns; ++i) out.Write("----+");
  out.EndLine();
}

// The cells below stand under the words of this header by their widths and the blanks between
// them. The name goes through DemoText because it holds the demo's own bytes.
void WriteTotals(const PlayerFigures& p, demotools::TextOutput& out) {
  out.Line("                      K   D   S  Final K-D  K/D Ratio  kill/m   death/m");
  out.DemoText(NameCell(p.name, 20));
  out.Put(' ');
  out.Write(IntegerCell(p.frags, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.deaths, 3));
  out.Put(' ');
  out.Write(IntegerCell(p.suicides, 3));
  out.Write("  ");
  out.Write(IntegerCell(p.score, 3));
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
void WriteOpponentTable(const GameFigures& g, size_t index, demotools::TextOutput& out) {
  // Needs a valid index, hence at least one player; with an empty list the unsigned subtraction
  // below would wrap around to a huge column count.
  const PlayerFigures& p = g.players[index];
  const std::vector<int32_t> kills = p.killsOf.ToVector();
  const size_t others = g.players.size() - 1;
  WriteTableRule(others, out);
  out.Put('|');
  // The three loops over the players skip the same place, which keeps names, counts and shares in
  // the same column and matches the width of the rules.
  for (size_t i = 0; i < g.players.size(); ++i) {
    if (i == index) continue;
    out.DemoText(AbbreviateName(g.players[i].name));
    out.Write(" |");
  }
  out.EndLine();
  WriteTableRule(others, out);
  out.Put('|');
  for (size_t i = 0; i < g.players.size(); ++i) {
    if (i == index) continue;
    out.Write(IntegerCell(kills[i], 3));
    out.Write(" |");
  }
  out.EndLine();
  out.Put('|');
  for (size_t i = 0; i < g.players.size(); ++i) {
    if (i == index) continue;
    out.Put(' ');
    out.Write(FormatPercent(kills[i], p.frags));
    out.Put('|');
  }
  out.EndLine();
  WriteTableRule(others, out);
}

// The labels are ten characters long, padded on the left, so that the values start under "1st" in
// the header line.
void WriteStreakLine(std::string_view label, const std::array<int32_t, kBestStreaks>& best,
                     double average, demotools::TextOutput& out) {
  out.Write(label);
  for (int32_t streak : best) {
    out.Write(IntegerCell(streak, 3));
    out.Write("  ");
  }
  out.Write("Avg: ");
  out.Write(RealCell(average));
  out.EndLine();
}

}  // namespace

std::string WeaponName(int code) {
  // Code 0 is turned away as well, so the empty first entry of the table is not returned as a
  // name.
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

// With a suffix, code + 1 must be a weapon code too. Both codes are then summed: 12 rocket kills
// and 3 rocket gib kills print as 15. Kills are shown as a share of the player's frags, deaths as
// a share of the deaths without suicides.
void WriteWeaponLine(const PlayerFigures& p, int code, std::string_view suffix,
                     demotools::TextOutput& out) {
  const bool paired = !suffix.empty();
  const WeaponFigures& own = WeaponOf(p, code);
  int32_t kills = own.kills;
  int32_t deaths = own.deaths;
  // Two-kill groups, three-kill groups, and every larger group together.
  int32_t groups[3] = {own.doubles, own.triples, own.quadPlus};
  if (paired) {
    const WeaponFigures& next = WeaponOf(p, code + 1);
    kills = AddCounts(kills, next.kills);
    deaths = AddCounts(deaths, next.deaths);
    groups[0] = AddCounts(groups[0], next.doubles);
    groups[1] = AddCounts(groups[1], next.triples);
    groups[2] = AddCounts(groups[2], next.quadPlus);
  }

  out.Write(demotools::PadRight(WeaponName(code), 15));
  out.Write(IntegerCell(kills, 3));
  out.Write(" (");
  out.Write(FormatPercent(kills, p.frags));
  out.Write(")  ");
  out.Write(IntegerCell(deaths, 3));
  out.Write(" (");
  out.Write(FormatPercent(deaths, p.deaths));
  out.Write(")  ");
  for (int32_t groupCount : groups) {
    if (groupCount > 0) {
      out.Write(IntegerCell(groupCount, 3));
      out.Put(' ');
    } else {
      // Four blanks take the room of a three-digit cell and its space, so an empty group does not
      // shift what follows.
      out.Write("    ");
    }
  }
  if (paired) {
    // This share is of the combined kills, not of the frags: 3 gibs among 15 rocket kills give
    // 20%.
    const int32_t pairedKills = WeaponOf(p, code + 1).kills;
    out.Write(" - ");
    out.Write(IntegerCell(pairedKills, 3));
    out.Write(" (");
    out.Write(FormatPercent(pairedKills, kills));
    out.Write(") ");
    out.Write(suffix);
  }
  out.EndLine();
}

// The separator depends on the running sum, so `total` should equal the sum of the cells above 0.
// For counts 2, 1 and 3 with total 6, the second name follows a comma since 2 + 1 is below 6, and
// the third follows "and" since 3 + 3 reaches it.
void WriteTelefragSentence(const GameFigures& g, std::string_view opening,
                           const std::vector<int32_t>& cells, int32_t total,
                           demotools::TextOutput& out) {
  out.Write(opening);
  int32_t sum = 0;
  for (size_t i = 0; i < g.players.size(); ++i) {
    const int32_t v = cells[i];
    if (v <= 0) continue;
    if (sum > 0) {
      if (AddCounts(sum, v) == total) {
        out.Write(" and ");
      } else if (sum < total) {
        out.Write(", ");
      }
    }
    out.DemoText(g.players[i].name);
    out.Put(' ');
    out.Write(FormatTimes(v));
    sum = AddCounts(sum, v);
  }
  out.Put('.');
  out.EndLine();
}

void WritePlayerSection(const GameFigures& g, size_t index, demotools::TextOutput& out) {
  const PlayerFigures& p = g.players[index];
  WriteTotals(p, out);
  out.EndLine();
  WriteOpponentTable(g, index, out);

  out.Line("                 Kills      Deaths   Dbl Tpl Qd+");
  WriteWeaponLine(p, kAxe, "", out);
  WriteWeaponLine(p, kShotgun, "", out);
  WriteWeaponLine(p, kDoubleBarrel, "", out);
  WriteWeaponLine(p, kNailgun, "", out);
  WriteWeaponLine(p, kPerforator, "", out);
  // Gibs and discharges get no line of their own; the suffix folds them into the line of their
  // weapon.
  WriteWeaponLine(p, kGrenades, "gibs", out);
  WriteWeaponLine(p, kRockets, "gibs", out);
  WriteWeaponLine(p, kLightning, "discharges", out);
  WriteWeaponLine(p, kTelefrag, "", out);
  out.EndLine();

  out.Line("Streaks   1st  2nd  3rd");
  WriteStreakLine("   Kills: ", p.bestKillStreaks, p.averageKillStreak, out);
  WriteStreakLine("  Deaths: ", p.bestDeathStreaks, p.averageDeathStreak, out);

  const int32_t telefragKills = WeaponOf(p, kTelefrag).kills;
  const int32_t telefragDeaths = WeaponOf(p, kTelefrag).deaths;
  // The blank line belongs to the sentences: without telefrags the section goes straight to the
  // one blank line before the suicide report.
  if (telefragKills > 0 || telefragDeaths > 0) {
    out.EndLine();
    if (telefragKills > 0) {
      WriteTelefragSentence(g, "You telefragged ", p.telefragsOf.ToVector(), telefragKills, out);
    }
    if (telefragDeaths > 0) {
      std::vector<int32_t> killers(g.players.size(), 0);
      // The figures keep telefrags by killer, so the killers of this player are collected by
      // reading its place in the list of each player.
      for (size_t i = 0; i < g.players.size(); ++i) killers[i] = g.players[i].telefragsOf[index];
      WriteTelefragSentence(g, "You were telefragged by ", killers, telefragDeaths, out);
    }
  }
  out.EndLine();

  out.Line("Suicide Report");
  out.Line("--------------");
  // The total decides between the two forms, while the lines come from the separate list of
  // causes; the two must agree for the report to make sense.
  if (p.suicides == 0) {
    out.Line("No Suicides");
  } else {
    for (const auto& [cause, count] : p.suicideCauses) {
      out.Write(SuicideText(cause));
      out.Write(FormatTimes(count));
      out.Put('.');
      out.EndLine();
    }
  }
  out.EndLine();

  WriteTimeline(g, p, out);
  out.EndLine();
  out.Line("===");
  out.EndLine();
}

}  // namespace analyzer
