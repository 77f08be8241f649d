// The season's figures, read from the database: a leaderboard over every level and one per map,
// a card per player, the head-to-head kills of the most active players, and every game with its
// result. Players are the same when their readable names are, or when the aliases say so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "season/store.h"

namespace season {

// Which readable names stand for one player: alias -> the player's name.
struct Aliases {
  std::map<std::string, std::string> nameOf;
  // The player a readable name stands for.
  const std::string& Player(const std::string& name) const {
    auto it = nameOf.find(name);
    return it == nameOf.end() ? name : it->second;
  }
};

// Reads lines "name = other name, another": every name after "=" is the player before it. Blank
// lines and lines starting with "#" are skipped; spaces around names are not part of them. A line
// without "=", an empty name or a name given to two players is an error, which `error` names
// with its line number; then the result is empty.
std::optional<Aliases> ParseAliases(std::string_view text, std::string& error);

// One player's totals over a set of levels.
struct Standing {
  std::string player;
  int64_t games = 0;
  double wins = 0;  // a win shared by k players counts 1/k to each
  int64_t frags = 0;
  int64_t deaths = 0;
  int64_t suicides = 0;
  int64_t teamKills = 0;
  double matchSeconds = 0;  // of the games played
  // Frags per death; none without deaths.
  std::optional<double> KillDeath() const;
  // Frags per minute of match time; none without match time.
  std::optional<double> FragsPerMinute() const;
  // frags / (frags + deaths); none when both are 0.
  std::optional<double> Efficiency() const;
};

// One player's place in one game.
struct GamePlace {
  std::string player;
  int64_t frags = 0;
  int64_t deaths = 0;
  int64_t score = 0;
  std::optional<int64_t> serverFrags;
  int64_t standing = 0;  // what the game is ranked by: the server's frags where known, else score
  bool won = false;
};

// One game: one level of one demo.
struct SeasonGame {
  std::string demo;      // the demo's file name
  std::string modified;  // the demo's time
  int64_t level = 0;     // 1-based within the demo
  std::string map;
  std::string title;
  bool complete = true;
  double matchSeconds = 0;
  std::vector<GamePlace> places;  // by standing, best first
  std::string page;  // the game's own page beside the demo, when one exists; empty otherwise
};

// True for a game that counts in the standings, the cards and the head-to-head: one of at least
// two players. A level of one player (a recording of the next map, a single-player demo) is
// listed with the games all the same.
bool IsContest(const SeasonGame& game);

// How often one player did something to another.
struct Rival {
  std::string player;
  int64_t count = 0;
};

// What a player's card shows.
struct PlayerCard {
  std::string player;
  std::vector<std::pair<std::string, int64_t>> maps;  // map, games there; most played first
  std::optional<size_t> bestGame;  // index in SeasonFigures::games: the most frags
  std::optional<Rival> nemesis;          // who killed the player most
  std::optional<Rival> favouriteVictim;  // whom the player killed most
  std::vector<std::pair<std::string, int64_t>> weapons;  // weapon name, kills; most first
  std::vector<size_t> form;  // the player's games in season order (indexes in games)
};

struct HeadToHead {
  std::vector<std::string> players;       // the most active, most games first
  std::vector<std::vector<int64_t>> kills;  // [row][column]: kills of row's player on column's
};

struct SeasonFigures {
  int64_t demos = 0;
  std::vector<std::string> maps;  // in byte order
  std::vector<Standing> leaderboard;  // every level; most wins, then most frags, then by name
  std::map<std::string, std::vector<Standing>> leaderboardOfMap;
  std::vector<PlayerCard> cards;  // in leaderboard order
  HeadToHead headToHead;
  std::vector<SeasonGame> games;  // every level, in season order: by the demo's time, name, level
};

// The most players the head-to-head matrix shows.
inline constexpr size_t kHeadToHeadPlayers = 12;

// Reads the season from the database; `pageOf` gives the page of a demo's game from the demo's
// path and its file name, or empty when it has none.
SeasonFigures LoadSeason(SeasonStore& store, const Aliases& aliases,
                         const std::function<std::string(const std::string& demoPath)>& pageOf);

// The report's name of a weapon key with its gib or discharge kind folded in ("rockets" and
// "rocket_gibs" are "Rockets"), as the text report's weapon lines sum them.
std::string FoldedWeaponName(std::string_view key);

}  // namespace season
