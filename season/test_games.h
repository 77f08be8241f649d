// Games for the season's unit tests: demos of one level of two players and many obituaries.
#pragma once

#include <string>
#include <utility>

#include "season/game_record.h"

namespace season {

// Demo number `number` (its name and a SHA-256 of its own), of one level on dm4 where Alice and
// Bob kill each other `kills` times with rockets, half a second apart; 4000 kills fill about
// 180 KB of the log.
inline GameRecord GameOfKills(int number, int kills) {
  GameRecord game;
  game.demo.name = "d" + std::to_string(number) + ".dem";
  game.demo.path = "/demos/" + game.demo.name;
  game.demo.sha256 = std::string(56, '0') + std::to_string(10000000 + number);
  game.demo.modified = "2026-12-25T07:00:00Z";
  LevelRecord level;
  level.number = 1;
  level.mapFile = "maps/dm4.bsp";
  level.map = "dm4";
  level.readableMapFile = level.mapFile;
  for (const char* name : {"Alice", "Bob"}) {
    LevelPlayerRecord player;
    player.name = player.readableName = name;
    level.players.push_back(player);
  }
  for (int i = 0; i < kills; ++i) {
    level.events.push_back({analyzer::EventKind::kKill, i * 0.5, i % 2, 1 - i % 2, "rocket", ""});
  }
  game.levels.push_back(std::move(level));
  return game;
}

}  // namespace season
