/*
 * Builds the season's figures into one JSON tree in memory and writes it in a single dump at the
 * end. WriteSeasonJson fills the sections in turn, and its small helpers turn a missing value into
 * null instead of leaving the field out. A game's position in game_list is its index in
 * season.games, which is what best_game and form refer to. PageLink also serves the HTML page, so
 * both outputs link to a game alike.
 */
#include "season/season_json.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/program_version.h"

namespace season {

namespace {

using Json = nlohmann::ordered_json;

Json Optional(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json StandingJson(const Standing& s) {
  Json j;
  j["player"] = s.player;
  j["games"] = s.games;
  j["wins"] = s.wins;
  j["frags"] = s.frags;
  j["deaths"] = s.deaths;
  j["suicides"] = s.suicides;
  j["team_kills"] = s.teamKills;
  j["match_seconds"] = s.matchSeconds;
  j["kill_death"] = Optional(s.KillDeath());
  j["frags_per_minute"] = Optional(s.FragsPerMinute());
  j["efficiency"] = Optional(s.Efficiency());
  return j;
}

Json RivalJson(const std::optional<Rival>& rival) {
  if (!rival) return nullptr;
  return Json{{"player", rival->player}, {"kills", rival->count}};
}

}  // namespace

std::string PageLink(const std::string& page, const std::string& from) {
  if (page.empty()) return {};
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base = fs::absolute(from.empty() ? fs::path(".") : fs::path(from), error);
  // Purely lexical, so neither path has to exist: page "/srv/pages/a.html" seen from "/srv/out"
  // gives "../pages/a.html". The result is empty when no relative path can be formed, as for a
  // relative page against an absolute base, and then the page is returned as given.
  const fs::path link = fs::path(page).lexically_relative(base.lexically_normal());
  return link.empty() ? page : link.generic_string();
}

void WriteSeasonJson(const SeasonFigures& season, const std::string& from,
                     demotools::TextOutput& out) {
  Json doc;
  doc["version"] = kSeasonJsonVersion;
  doc["generator"] = "morvane " + std::string(demotools::ProgramVersion());
  doc["demos"] = season.demos;
  // Contests only, while "levels" counts the whole list: five levels, one of them played alone,
  // give games 4 and levels 5.
  doc["games"] = std::count_if(season.games.begin(), season.games.end(), IsContest);
  doc["levels"] = season.games.size();
  doc["maps"] = season.maps;
  // Starting from array() keeps an empty list as []; a default Json would be written as null.
  Json leaderboard = Json::array();
  for (const Standing& s : season.leaderboard) leaderboard.push_back(StandingJson(s));
  doc["leaderboard"] = std::move(leaderboard);
  Json byMap = Json::object();
  for (const auto& [map, standings] : season.leaderboardOfMap) {
    Json rows = Json::array();
    for (const Standing& s : standings) rows.push_back(StandingJson(s));
    byMap[map] = std::move(rows);
  }
  doc["leaderboard_by_map"] = std::move(byMap);
  Json cards = Json::array();
  for (const PlayerCard& c : season.cards) {
    Json card;
    card["player"] = c.player;
    Json maps = Json::array();
    for (const auto& [map, games] : c.maps) maps.push_back({{"map", map}, {"games", games}});
    card["maps"] = std::move(maps);
    // A zero-based index into game_list.
    card["best_game"] = c.bestGame ? Json(*c.bestGame) : Json(nullptr);
    card["nemesis"] = RivalJson(c.nemesis);
    card["favourite_victim"] = RivalJson(c.favouriteVictim);
    // The shares need the total first. It is above zero whenever there is a weapon to write, since
    // LoadSeason reads only rows with kills; 30 of 40 kills give 0.75.
    int64_t kills = 0;
    for (const auto& w : c.weapons) kills += w.second;
    Json weapons = Json::array();
    for (const auto& [weapon, count] : c.weapons) {
      weapons.push_back({{"weapon", weapon},
                         {"kills", count},
                         {"share", static_cast<double>(count) / static_cast<double>(kills)}});
    }
    card["weapons"] = std::move(weapons);
    card["form"] = c.form;
    cards.push_back(std::move(card));
  }
  doc["players"] = std::move(cards);
  doc["head_to_head"] = {{"players", season.headToHead.players},
                         {"kills", season.headToHead.kills}};
  Json games = Json::array();
  // Keep the order of season.games here: the indices written with the players point into this
  // list.
  for (const SeasonGame& g : season.games) {
    Json game;
    game["demo"] = g.demo;
    game["modified"] = g.modified;
    game["level"] = g.level;
    game["map"] = g.map;
    game["title"] = g.title;
    game["complete"] = g.complete;
    game["counted"] = IsContest(g);
    game["match_seconds"] = g.matchSeconds;
    const std::string link = PageLink(g.page, from);
    game["page"] = link.empty() ? Json(nullptr) : Json(link);
    Json places = Json::array();
    for (const GamePlace& p : g.places) {
      places.push_back({{"player", p.player},
                        {"frags", p.frags},
                        {"deaths", p.deaths},
                        {"score", p.score},
                        {"server_frags", p.serverFrags ? Json(*p.serverFrags) : Json(nullptr)},
                        {"standing", p.standing},
                        {"won", p.won}});
    }
    game["places"] = std::move(places);
    games.push_back(std::move(game));
  }
  doc["game_list"] = std::move(games);
  // Names may hold bytes that are not valid UTF-8; with the replace handler they become the
  // replacement character, where the default handler would throw.
  out.Write(doc.dump(1, ' ', false, Json::error_handler_t::replace));
  out.Write("\n");
}

}  // namespace season
