/*
 * Builds one demo's GameRecord in passes: the demo's own values, each level with its players and
 * item rows, the obituaries placed on their levels, the weapons, and last the readable texts. The
 * table rowOf joins the passes: filled along with the levels' players, it turns the analyzer's
 * player index into a row of a level, and later passes use it for killers, victims and weapon
 * counts. The order of a level's players must therefore stay as it was when the table was filled.
 */
#include "season/game_record.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/quake_chars.h"
#include "support/text.h"

namespace season {

using analyzer::EventKind;
using analyzer::GameFigures;
using analyzer::PlayerFigures;

namespace {

// Kills and deaths of one player by weapon code, [code - 1].
using WeaponCounts = std::array<std::pair<int32_t, int32_t>, analyzer::kWeaponCodes>;

// Codes start at 1, so code 1 is read from counts[0]. A weapon with neither kills nor deaths gets
// no row, and walking the codes upwards gives the rows their order.
std::vector<WeaponRecord> WeaponRows(const WeaponCounts& counts) {
  std::vector<WeaponRecord> rows;
  for (int code = 1; code <= analyzer::kWeaponCodes; ++code) {
    const auto [kills, deaths] = counts[static_cast<size_t>(code - 1)];
    if (kills != 0 || deaths != 0) {
      rows.push_back({std::string(analyzer::WeaponKey(code)), kills, deaths});
    }
  }
  return rows;
}

WeaponCounts WholeGameWeapons(const PlayerFigures& p) {
  WeaponCounts counts{};
  for (size_t i = 0; i < counts.size(); ++i) counts[i] = {p.weapons[i].kills, p.weapons[i].deaths};
  return counts;
}

// `whole` must be the same player as `p`, since only the name comes from it. The readable name,
// `won`, weapons and streaks keep their defaults here and are filled by later steps.
LevelPlayerRecord PlayerRecord(const analyzer::LevelPlayerFigures& p, const PlayerFigures& whole) {
  LevelPlayerRecord r;
  r.name = whole.name;
  r.frags = p.frags;
  r.deaths = p.deaths;
  r.suicides = p.suicides;
  r.score = p.score;
  r.teamKills = p.teamKills;
  r.killCommandSuicides = p.killCommandSuicides;
  // Without server figures both fields stay empty, which keeps "not known" apart from a count of
  // 0.
  if (p.server) {
    r.serverFrags = p.server->frags;
    r.colors = p.server->colors;
  }
  r.standing = analyzer::StandingValue(p);
  r.fragsPerMinute = p.killsPerMinute;
  r.deathsPerMinute = p.deathsPerMinute;
  return r;
}

// The level's item figures; `players` are the level's rows, a taker found among them by name.
void AddItems(const analyzer::LevelItems& items, const std::vector<LevelPlayerRecord>& players,
              LevelRecord& level) {
  level.itemFigures = items.itemSounds;
  // Compares the raw demo bytes, so it doesn't depend on the readable names, which are filled
  // later. If two players share a name, the first row is taken.
  auto rowOf = [&](const std::string& name) {
    for (size_t r = 0; r < players.size(); ++r) {
      if (players[r].name == name) return static_cast<int32_t>(r);
    }
    return int32_t{-1};
  };
  for (const analyzer::PlayerItems& taker : items.players) {
    const int32_t row = rowOf(taker.player);
    const std::string readable = demotools::ReadableQuakeText(taker.player);
    for (size_t c = 0; c < analyzer::kItemClasses; ++c) {
      if (taker.counts[c] == 0) continue;
      level.items.push_back({taker.player, row,
                             std::string(analyzer::WordsOf(static_cast<analyzer::ItemClass>(c)).key),
                             taker.counts[c], readable});
    }
  }
  for (const analyzer::PowerupRun& run : items.runs) {
    level.powerups.push_back({std::string(analyzer::WordsOf(run.powerup).key), run.holder,
                              rowOf(run.holder), run.pickup, run.end,
                              std::string(analyzer::WordsOf(run.endedBy).key), run.renewals,
                              run.kills, run.deaths, demotools::ReadableQuakeText(run.holder)});
  }
}

// The level's readable texts, its players' and the count of its winners.
void AddReadableValues(LevelRecord& level) {
  using demotools::ReadableQuakeText;
  level.map = MapName(level.mapFile);
  level.readableMapFile = ReadableQuakeText(level.mapFile);
  level.readableTitle = ReadableQuakeText(level.title);
  // Counted from zero, with each `won` adding 0 or 1, so `won` must be settled for all players
  // before this runs.
  level.winners = 0;
  for (LevelPlayerRecord& p : level.players) {
    p.readableName = ReadableQuakeText(p.name);
    level.winners += p.won;
  }
}

}  // namespace

std::string MapName(const std::string& mapFile) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  // For "maps/dm4.bsp" the slash is at 4 and the rest is "dm4.bsp".
  std::string name = mapFile.substr(mapFile.find_last_of('/') + 1);
  // The size must exceed 4, so a file named just ".bsp" keeps its name instead of becoming empty.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bsp") == 0) name.resize(name.size() - 4);
  return demotools::ReadableQuakeText(name);
}

GameRecord GameRecordOf(const GameFigures& figures, const std::string& absolutePath) {
  GameRecord game;
  DemoRecord& demo = game.demo;
  demo.name = figures.demo.name;
  demo.path = absolutePath;
  demo.sha256 = figures.demo.sha256;
  demo.bytes = figures.demo.bytes;
  if (figures.demo.modified) demo.modified = demotools::FormatUtcTime(*figures.demo.modified);
  demo.complete = figures.demo.complete;
  if (!figures.levels.empty()) demo.protocol = figures.levels.front().protocol;
  demo.blocks = figures.demo.blocks;

  // [level][player index] the player's row on that level, -1 for none.
  std::vector<std::vector<int32_t>> rowOf;
  for (size_t i = 0; i < figures.levels.size(); ++i) {
    const analyzer::LevelFigures& l = figures.levels[i];
    LevelRecord level;
    level.number = static_cast<int32_t>(i) + 1;
    level.mapFile = l.mapFile;
    level.title = l.title;
    level.protocol = l.protocol;
    level.matchStart = l.matchStart;
    level.matchEnd = l.matchEnd;
    level.recordedFrom = l.recordedFrom;
    rowOf.emplace_back(figures.players.size(), -1);
    for (const analyzer::LevelPlayerFigures& p : l.players) {
      // Taken before the push_back, so the size is the index the new row will have. If players 0
      // and 2 of three are on the level, its entry becomes {0, -1, 1}.
      rowOf.back()[static_cast<size_t>(p.player)] = static_cast<int32_t>(level.players.size());
      level.players.push_back(PlayerRecord(p, figures.players[static_cast<size_t>(p.player)]));
      level.players.back().won =
          std::find(l.winners.begin(), l.winners.end(), p.player) != l.winners.end();
    }
    // Needs the level's players complete, as takers and powerup holders are looked up among them,
    // and must come before the level is moved away.
    AddItems(l.items, level.players, level);
    game.levels.push_back(std::move(level));
  }
  if (game.levels.empty()) {
    // Obituaries without a ServerInfo: one level of no known map, the whole game's figures.
    if (figures.players.empty()) return game;
    LevelRecord level;
    level.number = 1;
    level.matchEnd = figures.length;
    rowOf.emplace_back(figures.players.size(), -1);
    int32_t best = 0;
    for (size_t i = 0; i < figures.players.size(); ++i) {
      const PlayerFigures& p = figures.players[i];
      rowOf.back()[i] = static_cast<int32_t>(i);
      LevelPlayerRecord r;
      r.name = p.name;
      r.frags = p.frags;
      r.deaths = p.deaths;
      r.suicides = p.suicides;
      r.score = p.score;
      r.standing = p.score;
      r.teamKills = p.teamKills;
      // The first player sets the start value, so standings that are all negative still have a
      // winner: -3 and -1 give -1, not 0.
      best = i == 0 ? r.standing : std::max(best, r.standing);
      level.players.push_back(std::move(r));
    }
    // Everyone level with the best standing wins, so a tie has several winners.
    for (LevelPlayerRecord& r : level.players) r.won = r.standing == best;
    game.levels.push_back(std::move(level));
  }
  const size_t levels = game.levels.size();
  // An obituary before the first ServerInfo counts to the first level.
  auto levelOf = [&](int32_t number) {
    // At least one level exists here, so the clamp's bounds are in order. With two levels, number
    // 0 gives index 0 and number 3 gives index 1.
    return static_cast<size_t>(std::clamp<int32_t>(number, 1, static_cast<int32_t>(levels)) - 1);
  };
  std::vector<std::vector<WeaponCounts>> weaponsOf(levels);
  for (size_t l = 0; l < levels; ++l) weaponsOf[l].resize(game.levels[l].players.size());
  for (const analyzer::EventFigures& e : figures.events) {
    const size_t level = levelOf(e.level);
    auto row = [&](int32_t player) { return rowOf[level][static_cast<size_t>(player)]; };
    EventRecord event;
    event.kind = e.kind;
    event.time = e.levelTime;
    switch (e.kind) {
      case EventKind::kKill:
        event.killer = row(e.player);
        event.victim = row(e.victim);
        event.weapon = std::string(analyzer::WeaponKey(e.code));
        // A killer without a row on this level keeps -1 in the event, and the kill is counted for
        // nobody; the victim's death is still counted on its own.
        if (event.killer >= 0) {
          ++weaponsOf[level][static_cast<size_t>(event.killer)][e.code - 1u].first;
        }
        if (event.victim >= 0) {
          ++weaponsOf[level][static_cast<size_t>(event.victim)][e.code - 1u].second;
        }
        break;
      case EventKind::kSuicide:
        // The analyzer's player is the one who died, so it goes in as the victim and the killer
        // stays -1.
        event.victim = row(e.player);
        event.cause = std::string(analyzer::SuicideCauseKey(e.code));
        break;
      case EventKind::kTeamKill:
        // Only the killer is recorded; the victim stays -1.
        event.killer = row(e.player);
        break;
    }
    game.levels[level].events.push_back(std::move(event));
  }
  for (size_t l = 0; l < levels; ++l) {
    for (size_t i = 0; i < figures.players.size(); ++i) {
      const int32_t r = rowOf[l][i];
      if (r < 0) continue;
      LevelPlayerRecord& player = game.levels[l].players[static_cast<size_t>(r)];
      // With several levels the counts gathered from the obituaries are used instead, and both
      // streaks stay empty.
      if (levels == 1) {
        // The whole game is this level: the players' own figures, as the JSON report has them.
        const PlayerFigures& p = figures.players[i];
        player.weapons = WeaponRows(WholeGameWeapons(p));
        player.bestKillStreak = p.bestKillStreaks[0];
        player.bestDeathStreak = p.bestDeathStreaks[0];
      } else {
        player.weapons = WeaponRows(weaponsOf[l][static_cast<size_t>(r)]);
      }
    }
  }
  for (LevelRecord& level : game.levels) AddReadableValues(level);
  return game;
}

}  // namespace season
