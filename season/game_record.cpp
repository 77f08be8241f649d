#include "season/game_record.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/quake_chars.h"

namespace season {

using analyzer::EventKind;
using analyzer::GameFigures;
using analyzer::PlayerFigures;

namespace {

// The file name without its directories.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

double PerMinute(int32_t count, double seconds) {
  return seconds > 0 ? count * 60.0 / seconds : 0;
}

// The figures of a player whose whole game is the one level: as the model has them.
LevelPlayerRecord WholeGamePlayer(const PlayerFigures& p) {
  LevelPlayerRecord r;
  r.name = p.name;
  r.frags = p.frags;
  r.deaths = p.deaths;
  r.suicides = p.suicides;
  r.score = p.score;
  r.teamKills = p.teamKills;
  r.bestKillStreak = p.bestKillStreaks[0];
  r.bestDeathStreak = p.bestDeathStreaks[0];
  for (int code = 1; code <= analyzer::kWeaponCodes; ++code) {
    const analyzer::WeaponFigures& w = p.weapons[static_cast<size_t>(code - 1)];
    if (w.kills != 0 || w.deaths != 0) {
      r.weapons.push_back({std::string(analyzer::WeaponKey(code)), w.kills, w.deaths});
    }
  }
  return r;
}

// Kills and deaths of one level's player by weapon code, [code - 1].
using WeaponCounts = std::array<std::pair<int32_t, int32_t>, analyzer::kWeaponCodes>;

void SetWeapons(LevelPlayerRecord& player, const WeaponCounts& counts) {
  player.weapons.clear();
  for (int code = 1; code <= analyzer::kWeaponCodes; ++code) {
    const auto [kills, deaths] = counts[static_cast<size_t>(code - 1)];
    if (kills != 0 || deaths != 0) {
      player.weapons.push_back({std::string(analyzer::WeaponKey(code)), kills, deaths});
    }
  }
}

}  // namespace

std::string MapName(const std::string& mapFile) {
  std::string name = BaseName(mapFile);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bsp") == 0) name.resize(name.size() - 4);
  return demotools::ReadableQuakeText(name);
}

void MarkWinners(LevelRecord& level) {
  if (level.players.empty()) return;
  const bool byServer = ServerFragsDecide(level.players);
  auto key = [&](const LevelPlayerRecord& p) { return DecidingFigure(p, byServer); };
  int64_t best = key(level.players.front());
  for (const LevelPlayerRecord& p : level.players) best = std::max(best, key(p));
  for (LevelPlayerRecord& p : level.players) p.won = key(p) == best;
}

GameRecord GameRecordOf(const GameFigures& figures, const DemoIdentity& identity) {
  GameRecord game;
  DemoRecord& demo = game.demo;
  demo.name = BaseName(identity.path);
  demo.path = identity.path;
  demo.sha256 = identity.sha256;
  demo.bytes = figures.demo.bytes;
  demo.modified = identity.modified;
  demo.complete = figures.demo.complete;
  if (!figures.levels.empty()) demo.protocol = figures.levels.front().protocol;
  demo.blocks = figures.demo.blocks;

  // The levels; a demo without a ServerInfo holds its players on one level of no known map.
  for (size_t i = 0; i < figures.levels.size(); ++i) {
    const analyzer::LevelFigures& l = figures.levels[i];
    LevelRecord level;
    level.number = static_cast<int32_t>(i) + 1;
    level.mapFile = l.mapFile;
    level.title = l.title;
    level.protocol = l.protocol;
    level.matchStart = l.start;
    level.matchEnd = l.end;
    game.levels.push_back(std::move(level));
  }
  if (game.levels.empty()) {
    if (figures.players.empty()) return game;
    LevelRecord level;
    level.number = 1;
    level.matchEnd = figures.length;
    game.levels.push_back(std::move(level));
  }
  const size_t levels = game.levels.size();
  // The level of an event: an obituary before the first ServerInfo counts to the first level.
  auto levelOf = [&](int32_t number) {
    return static_cast<size_t>(std::clamp<int32_t>(number, 1, static_cast<int32_t>(levels)) - 1);
  };

  // [level][player index] the player's row on that level, -1 while it has none.
  std::vector<std::vector<int32_t>> rowOf(levels,
                                          std::vector<int32_t>(figures.players.size(), -1));
  if (levels == 1) {
    for (size_t i = 0; i < figures.players.size(); ++i) {
      rowOf[0][i] = static_cast<int32_t>(i);
      game.levels[0].players.push_back(WholeGamePlayer(figures.players[i]));
    }
  }
  // Counted from the events where the demo holds several levels.
  std::vector<std::vector<WeaponCounts>> weaponsOf(levels);
  // The player's row on the level, added when it has none yet.
  auto rowIn = [&](size_t level, int32_t player) {
    int32_t& row = rowOf[level][static_cast<size_t>(player)];
    std::vector<LevelPlayerRecord>& rows = game.levels[level].players;
    if (row < 0) {
      row = static_cast<int32_t>(rows.size());
      LevelPlayerRecord r;
      r.name = figures.players[static_cast<size_t>(player)].name;
      rows.push_back(std::move(r));
      weaponsOf[level].emplace_back();
    }
    return row;
  };
  for (const analyzer::EventFigures& e : figures.events) {
    const size_t level = levelOf(e.level);
    EventRecord event;
    event.kind = e.kind;
    event.time = e.time;
    switch (e.kind) {
      case EventKind::kKill: {
        event.killer = rowIn(level, e.player);
        event.victim = rowIn(level, e.victim);
        event.weapon = std::string(analyzer::WeaponKey(e.code));
        if (levels > 1) {
          const auto code = static_cast<size_t>(e.code - 1);
          ++game.levels[level].players[static_cast<size_t>(event.killer)].frags;
          ++weaponsOf[level][static_cast<size_t>(event.killer)][code].first;
          ++game.levels[level].players[static_cast<size_t>(event.victim)].deaths;
          ++weaponsOf[level][static_cast<size_t>(event.victim)][code].second;
        }
        break;
      }
      case EventKind::kSuicide:
        event.victim = rowIn(level, e.player);
        event.cause = std::string(analyzer::SuicideCauseKey(e.code));
        if (levels > 1) ++game.levels[level].players[static_cast<size_t>(event.victim)].suicides;
        break;
      case EventKind::kTeamKill:
        event.killer = rowIn(level, e.player);
        if (levels > 1) ++game.levels[level].players[static_cast<size_t>(event.killer)].teamKills;
        break;
    }
    game.levels[level].events.push_back(std::move(event));
  }
  // The scoreboard as it stood at the demo's end belongs to its last level.
  for (size_t i = 0; i < figures.players.size(); ++i) {
    const PlayerFigures& p = figures.players[i];
    const int32_t row = rowOf[levels - 1][i];
    if (!p.server || row < 0) continue;
    LevelPlayerRecord& r = game.levels[levels - 1].players[static_cast<size_t>(row)];
    r.serverFrags = p.server->frags;
    r.colors = p.server->colors;
  }
  for (size_t l = 0; l < levels; ++l) {
    LevelRecord& level = game.levels[l];
    if (levels > 1) {
      for (size_t row = 0; row < level.players.size(); ++row) {
        SetWeapons(level.players[row], weaponsOf[l][row]);
      }
    }
    const double span = level.matchEnd - level.matchStart;
    for (LevelPlayerRecord& p : level.players) {
      if (levels > 1) p.score = p.frags - p.suicides;
      p.fragsPerMinute = PerMinute(p.frags, span);
      p.deathsPerMinute = PerMinute(p.deaths, span);
    }
    MarkWinners(level);
  }
  return game;
}

}  // namespace season
