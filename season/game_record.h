// The rows a demo adds to the season database: the demo, its levels (one game each), the players
// of each level with that level's figures, their weapons, and the level's obituaries. Filled from
// the analyzer's model of the figures, its per-level records, by one adapter, GameRecordOf, with
// every value of a column ready (the readable names beside the demo bytes), so that the one writer
// of an import only binds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/figures.h"

namespace season {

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
  std::string readableName;
  std::optional<uint8_t> colors;  // top colour in the high four bits, bottom in the low four
  int32_t frags = 0;
  int32_t deaths = 0;
  int32_t suicides = 0;
  int32_t score = 0;
  int32_t teamKills = 0;
  int32_t killCommandSuicides = 0;
  std::optional<int32_t> serverFrags;
  int32_t standing = 0;  // what the level's standings rank by (analyzer::StandingValue)
  std::optional<double> fragsPerMinute;   // over the match span; none when it is empty
  std::optional<double> deathsPerMinute;  // deaths and suicides
  std::optional<int32_t> bestKillStreak;
  std::optional<int32_t> bestDeathStreak;
  bool won = false;
  std::vector<WeaponRecord> weapons;  // those with a kill or a death, in weapon code order
};

struct EventRecord {
  analyzer::EventKind kind = analyzer::EventKind::kKill;
  double time = 0;  // the level's clock
  int32_t killer = -1;  // index in the level's players, -1 for none
  int32_t victim = -1;
  std::string weapon;  // of a kill
  std::string cause;   // of a suicide
};

// What one taker took of one item class on a level (the JSON report's key).
struct ItemPickupRecord {
  std::string name;     // demo bytes
  int32_t player = -1;  // index in the level's players, -1 for none of that name
  std::string item;
  int32_t count = 0;
  std::string readableName;
};

// One powerup run of a level.
struct PowerupRecord {
  std::string powerup;  // the JSON report's key ("quad")
  std::string holder;   // demo bytes
  int32_t player = -1;  // index in the level's players, -1 for none of that name
  double pickup = 0;
  double end = 0;
  std::string endedBy;  // the JSON report's key ("expired")
  int32_t renewals = 0;
  int32_t kills = 0;
  int32_t deaths = 0;
  std::string readableHolder;
};

struct LevelRecord {
  int32_t number = 0;    // 1-based
  std::string mapFile;   // demo bytes
  std::string title;     // demo bytes
  std::string map;       // MapName(mapFile)
  std::string readableMapFile;
  std::string readableTitle;
  int32_t winners = 0;   // players with `won`
  int32_t protocol = 0;
  double matchStart = 0;
  double matchEnd = 0;
  std::optional<double> recordedFrom;
  std::vector<LevelPlayerRecord> players;
  std::vector<EventRecord> events;
  bool itemFigures = false;  // the level plays the standard game's pickup sounds
  std::vector<ItemPickupRecord> items;  // by taker in the order of first pickups, then by class
  std::vector<PowerupRecord> powerups;  // in the order of their first pickups
};

struct GameRecord {
  DemoRecord demo;
  std::vector<LevelRecord> levels;
};

// The records of a finished game, the demo imported from `absolutePath`: a level for every level
// of the figures (a demo without a ServerInfo has one level of no known map when it has players),
// each with the level's players, winners, obituaries, item pickups and powerup runs. Weapons and streaks are the players'
// own where the demo is one level; with several, the weapons are counted from each level's
// obituaries and the streaks are not known.
GameRecord GameRecordOf(const analyzer::GameFigures& figures, const std::string& absolutePath);

// The map's short name: the map file without its directories and ".bsp" ("maps/dm4.bsp" gives
// "dm4"), readable.
std::string MapName(const std::string& mapFile);

}  // namespace season
