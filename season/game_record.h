// The rows a demo adds to the season database: the demo, its levels (one game each), the players
// of each level with that level's figures, their weapons, and the level's obituaries. Filled from
// the analyzer's model of the figures by one adapter, GameRecordOf.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/figures.h"

namespace season {

// What identifies the demo file beside its figures.
struct DemoIdentity {
  std::string path;      // absolute
  std::string sha256;    // lower-case hexadecimal
  std::string modified;  // ISO 8601 UTC
};

struct DemoRecord {
  std::string name;  // the file name without directories
  std::string path;
  std::string sha256;
  int64_t bytes = 0;
  std::string modified;
  bool complete = true;
  std::optional<int32_t> protocol;
  int64_t blocks = 0;
};

// Kills and deaths with one weapon code (the JSON report's key).
struct WeaponRecord {
  std::string weapon;
  int32_t kills = 0;
  int32_t deaths = 0;
};

struct LevelPlayerRecord {
  std::string name;  // demo bytes
  std::optional<int32_t> slot;
  std::optional<uint8_t> colors;  // top colour in the high four bits, bottom in the low four
  int32_t frags = 0;
  int32_t deaths = 0;
  int32_t suicides = 0;
  int32_t score = 0;
  int32_t teamKills = 0;
  std::optional<int32_t> serverFrags;
  double fragsPerMinute = 0;
  double deathsPerMinute = 0;
  std::optional<int32_t> bestKillStreak;
  std::optional<int32_t> bestDeathStreak;
  bool won = false;
  std::vector<WeaponRecord> weapons;  // those with a kill or a death, in weapon code order
};

struct EventRecord {
  analyzer::EventKind kind = analyzer::EventKind::kKill;
  double time = 0;
  int32_t killer = -1;  // index in the level's players, -1 for none
  int32_t victim = -1;
  std::string weapon;  // of a kill
  std::string cause;   // of a suicide
};

struct LevelRecord {
  int32_t number = 0;    // 1-based
  std::string mapFile;   // demo bytes
  std::string title;     // demo bytes
  int32_t protocol = 0;
  double matchStart = 0;
  double matchEnd = 0;
  std::optional<double> recordedFrom;
  std::vector<LevelPlayerRecord> players;
  std::vector<EventRecord> events;
};

struct GameRecord {
  DemoRecord demo;
  std::vector<LevelRecord> levels;
};

// The records of a finished game: a level for every level of the figures (a demo without a
// ServerInfo has one level of an unknown map when it has players), each with the players that
// have an obituary on it and their figures counted from that level's events.
GameRecord GameRecordOf(const analyzer::GameFigures& figures, const DemoIdentity& identity);

// True when the server's scoreboard names every one of the players (each has server frags): then
// the server's frags decide who won, else the score does. Empty: false.
template <typename Players>
bool ServerFragsDecide(const Players& players) {
  if (players.empty()) return false;
  for (const auto& p : players) {
    if (!p.serverFrags) return false;
  }
  return true;
}

// The figure that decides the win of a player of a level where ServerFragsDecide gave `byServer`.
template <typename Player>
int64_t DecidingFigure(const Player& p, bool byServer) {
  return byServer ? *p.serverFrags : p.score;
}

// Marks the winners of the level: the most server frags when the scoreboard names every player,
// else the best score; ties are shared, and a level without players has no winner.
void MarkWinners(LevelRecord& level);

// The map's short name: the map file without its directories and ".bsp" ("maps/dm4.bsp" gives
// "dm4"), readable.
std::string MapName(const std::string& mapFile);

}  // namespace season
