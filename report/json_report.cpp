#include "report/json_report.h"

#include "support/quake_chars.h"

namespace analyzer {
namespace {

using Json = nlohmann::ordered_json;

Json Streaks(const std::array<int32_t, kBestStreaks>& best, double average) {
  Json j;
  j["best"] = best;
  j["average"] = average;
  return j;
}

Json Player(const PlayerFigures& p) {
  Json j;
  j["name"] = ReadableName(p.name);
  j["name_raw"] = RawName(p.name);
  j["frags"] = p.frags;
  j["deaths"] = p.deaths;
  j["suicides"] = p.suicides;
  j["score"] = p.score;
  j["deaths_all"] = p.deathsAll;
  j["kill_death_difference"] = p.killDeathDifference;
  j["kill_death_ratio"] = p.killDeathRatio;
  j["kills_per_minute"] = p.killsPerMinute;
  j["deaths_per_minute"] = p.deathsPerMinute;
  j["gib_percent"] = p.gibPercent ? Json(*p.gibPercent) : Json(nullptr);
  j["kill_streaks"] = Streaks(p.bestKillStreaks, p.averageKillStreak);
  j["death_streaks"] = Streaks(p.bestDeathStreaks, p.averageDeathStreak);
  Json weapons = Json::object();
  for (int code = 1; code <= kWeaponCodes; ++code) {
    const WeaponFigures& w = p.weapons[static_cast<size_t>(code - 1)];
    Json& weapon = weapons[std::string(WeaponKey(code))];
    weapon["kills"] = w.kills;
    weapon["deaths"] = w.deaths;
    weapon["double"] = w.doubles;
    weapon["triple"] = w.triples;
    weapon["quad_plus"] = w.quadPlus;
  }
  j["weapons"] = std::move(weapons);
  j["kills_of"] = p.killsOf;
  j["telefrags_of"] = p.telefragsOf;
  Json causes = Json::object();
  for (const auto& [cause, count] : p.suicideCauses) causes[std::string(SuicideCauseKey(cause))] = count;
  j["suicide_causes"] = std::move(causes);
  j["team_kills"] = p.teamKills;
  if (p.server) {
    j["server"] = {{"frags", p.server->frags}, {"colors", p.server->colors}};
  } else {
    j["server"] = nullptr;
  }
  Json timeline = Json::array();
  for (const TimelineColumn& c : p.timeline) {
    timeline.push_back({{"column", c.column},
                        {"kills", c.counts.kills},
                        {"deaths", c.counts.deaths},
                        {"suicides", c.counts.suicides}});
  }
  j["timeline"] = std::move(timeline);
  return j;
}

Json Event(const EventFigures& e) {
  Json j;
  j["time"] = e.time;
  j["level"] = e.level;
  switch (e.kind) {
    case EventKind::kKill:
      j["killer"] = e.player;
      j["victim"] = e.victim;
      j["weapon"] = std::string(WeaponKey(e.code));
      break;
    case EventKind::kSuicide:
      j["player"] = e.player;
      j["cause"] = std::string(SuicideCauseKey(e.code));
      break;
    case EventKind::kTeamKill:
      j["player"] = e.player;
      j["team_kill"] = true;
      break;
  }
  return j;
}

}  // namespace

std::string ReadableName(std::string_view bytes) {
  // Every readable character is ASCII, so the text is its own UTF-8.
  return demotools::ReadableQuakeText(bytes);
}

std::string RawName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) demotools::AppendUtf8(out, static_cast<uint8_t>(c));
  return out;
}

nlohmann::ordered_json JsonReport(const GameFigures& figures) {
  Json j;
  j["format"] = "morvane-report";
  j["version"] = kJsonReportVersion;
  j["generator"] = {{"name", "morvane"}, {"version", MORVANE_VERSION}};

  Json demo;
  demo["file"] = figures.demo.file;
  demo["bytes"] = figures.demo.bytes;
  demo["blocks"] = figures.demo.blocks;
  demo["complete"] = figures.demo.complete;
  demo["protocol"] = figures.levels.empty() ? Json(nullptr) : Json(figures.levels.front().protocol);
  j["demo"] = std::move(demo);

  Json levels = Json::array();
  for (const LevelFigures& level : figures.levels) {
    Json l;
    l["map"] = ReadableName(level.mapFile);
    l["title"] = ReadableName(level.title);
    l["title_raw"] = RawName(level.title);
    l["protocol"] = level.protocol;
    l["start"] = level.start;
    l["end"] = level.end;
    levels.push_back(std::move(l));
  }
  j["levels"] = std::move(levels);

  Json game;
  game["length"] = figures.length;
  game["cutoff"] = figures.cutoff ? Json(*figures.cutoff) : Json(nullptr);
  game["time_unit"] = figures.timeUnit;
  game["columns"] = figures.columns;
  j["game"] = std::move(game);

  Json players = Json::array();
  for (const PlayerFigures& p : figures.players) players.push_back(Player(p));
  j["players"] = std::move(players);

  Json events = Json::array();
  for (const EventFigures& e : figures.events) events.push_back(Event(e));
  j["events"] = std::move(events);
  return j;
}

std::string JsonReportText(const GameFigures& figures) {
  std::string text = JsonReport(figures).dump(2, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  return text;
}

}  // namespace analyzer
