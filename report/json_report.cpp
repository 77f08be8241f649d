/*
 * Writes a game's figures as one JSON document. WriteJsonReport puts down the outer object by hand
 * through Layout, and the converters turn the figures into ordered_json values that OneLine dumps
 * on a single line each. WriteArray does this item by item for levels, players and events, so
 * those arrays are not built whole in memory. The JSON type keeps keys in insertion order, so the
 * order of the assignments in a converter is the order in the output.
 */
#include "report/json_report.h"

#include <nlohmann/json.hpp>

#include "support/program_version.h"
#include "support/quake_chars.h"
#include "support/text.h"

namespace analyzer {
namespace {

using Json = nlohmann::ordered_json;

Json Streaks(const std::array<int32_t, kBestStreaks>& best, double average) {
  Json j;
  j["best"] = best;
  j["average"] = average;
  return j;
}

Json Counts(const PlaceCounts& counts) {
  // Starting from an array makes an empty list come out as []; a default Json would be null.
  Json j = Json::array();
  for (int32_t count : counts) j.push_back(count);
  return j;
}

Json Optional(const std::optional<double>& value) {
  // An absent value becomes null, so its key stays in the object.
  return value ? Json(*value) : Json(nullptr);
}

Json Server(const std::optional<ServerFigures>& server) {
  if (!server) return nullptr;
  // A braced list of pairs that each start with a string becomes a JSON object, not an array.
  return {{"frags", server->frags}, {"colors", server->colors}};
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
  // Weapon codes start at 1 and the array at 0, so code 1 reads weapons[0]. Every code gets an
  // entry, also when all its figures are zero.
  for (int code = 1; code <= kWeaponCodes; ++code) {
    const WeaponFigures& w = p.weapons[static_cast<size_t>(code - 1)];
    // The lookup adds the key and returns a reference into the ordered object. Adding another key
    // may move the entries, so the reference must not be used past this round of the loop.
    Json& weapon = weapons[std::string(WeaponKey(code))];
    weapon["kills"] = w.kills;
    weapon["deaths"] = w.deaths;
    weapon["double"] = w.doubles;
    weapon["triple"] = w.triples;
    weapon["quad_plus"] = w.quadPlus;
  }
  j["weapons"] = std::move(weapons);
  j["kills_of"] = Counts(p.killsOf);
  j["telefrags_of"] = Counts(p.telefragsOf);
  // Unlike the weapons, only causes present in the figures get a key; without any, the result is
  // {}.
  Json causes = Json::object();
  for (const auto& [cause, count] : p.suicideCauses) causes[std::string(SuicideCauseKey(cause))] = count;
  j["suicide_causes"] = std::move(causes);
  j["team_kills"] = p.teamKills;
  j["server"] = Server(p.server);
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

// The four common keys come first, then those of the kind. There is no key for the kind itself: a
// reader tells it by "weapon", "cause" or "team_kill". The code field is read as a weapon for a
// kill and as a cause for a suicide, and is left out for a team kill.
Json Event(const EventFigures& e) {
  Json j;
  j["time"] = e.time;
  j["level"] = e.level;
  j["exact_time"] = e.levelTime;
  j["block"] = e.block;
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

// A value on one line; bytes that are not UTF-8 (only the demo's path can hold them) become
// U+FFFD.
std::string OneLine(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes the document's frame (brackets, keys, line ends and indents) around its values; in one
// line, the line ends and the indents after them are left out.
class Layout {
 public:
  Layout(demotools::TextOutput& out, bool oneLine) : out_(out), oneLine_(oneLine) {}
  // For structure only, since in one-line mode it drops line ends and the spaces that follow them.
  // Other spaces stay: ",\n  \"game\": " comes out as ",\"game\": ". The line-start state lasts
  // between calls, so an indent may be split over two of them.
  void Frame(std::string_view text) {
    if (!oneLine_) {
      out_.Write(text);
      return;
    }
    for (char c : text) {
      if (c == '\n') {
        lineStart_ = true;
      } else if (c != ' ' || !lineStart_) {
        lineStart_ = false;
        out_.Put(c);
      }
    }
  }
  void Value(std::string_view text) {
    // A value bypasses the filter, so spaces inside names survive. It also ends any indent, so a
    // space at the start of the next frame text is kept.
    lineStart_ = false;
    out_.Write(text);
  }
  // The document's last line end, in either layout.
  void End() { out_.Put('\n'); }

 private:
  // Held by reference, so the output must outlive the Layout.
  demotools::TextOutput& out_;
  bool oneLine_;
  bool lineStart_ = false;
};

// Writes `"key": ` and the items of an array, one a line.
template <typename Item, typename ToJson>
void WriteArray(std::string_view key, const std::vector<Item>& items, ToJson toJson,
                Layout& out) {
  out.Frame("  \"");
  // The key is written unescaped, so it must hold nothing that JSON would need escaped.
  out.Frame(key);
  out.Frame("\": [");
  for (size_t i = 0; i < items.size(); ++i) {
    // The separator goes before each item, with no comma for the first, so none is left after the
    // last.
    out.Frame(i == 0 ? "\n    " : ",\n    ");
    out.Value(OneLine(toJson(items[i])));
  }
  // An empty array closes on the same line as [].
  out.Frame(items.empty() ? "]" : "\n  ]");
}

std::string_view MatchEndKey(MatchEndKind kind) {
  switch (kind) {
    case MatchEndKind::kIntermission: return "intermission";
    case MatchEndKind::kFinale: return "finale";
    case MatchEndKind::kCutoff: return "cutoff";
    // Leaves the switch for the return below, which also serves a value outside the listed ones,
    // so there is a key on every path.
    case MatchEndKind::kLevelEnd: break;
  }
  return "level_end";
}

Json LevelPlayerJson(const LevelPlayerFigures& p) {
  Json j;
  j["player"] = p.player;
  j["frags"] = p.frags;
  j["deaths"] = p.deaths;
  j["suicides"] = p.suicides;
  j["score"] = p.score;
  j["team_kills"] = p.teamKills;
  j["kill_command_suicides"] = p.killCommandSuicides;
  j["kills_per_minute"] = Optional(p.killsPerMinute);
  j["deaths_per_minute"] = Optional(p.deathsPerMinute);
  j["server"] = Server(p.server);
  j["expected_server_frags"] = p.expectedServerFrags;
  return j;
}

Json LevelJson(const LevelFigures& level) {
  Json l;
  l["map"] = ReadableName(level.mapFile);
  l["title"] = ReadableName(level.title);
  l["title_raw"] = RawName(level.title);
  l["protocol"] = level.protocol;
  l["start"] = level.start;
  l["end"] = level.end;
  l["max_clients"] = level.maxClients;
  l["game_type"] = level.gameType;
  l["first_time"] = Optional(level.firstTime);
  l["last_time"] = Optional(level.lastTime);
  // A nested object; its length is worked out by matchLength() at this point, not read from a
  // field.
  l["match"] = {{"start", level.matchStart},
                {"end", level.matchEnd},
                {"length", level.matchLength()},
                {"ended_by", std::string(MatchEndKey(level.matchEndKind))},
                {"end_clock", level.matchEndClock}};
  l["recorded_from"] = Optional(level.recordedFrom);
  Json players = Json::array();
  for (const LevelPlayerFigures& p : level.players) players.push_back(LevelPlayerJson(p));
  l["players"] = std::move(players);
  l["winners"] = level.winners;
  Json teams = Json::array();
  for (const TeamFigures& t : level.teams) {
    teams.push_back({{"color", t.color},
                     {"members", t.members},
                     {"frags", t.frags},
                     {"score", t.score},
                     {"server_frags", t.serverFrags},
                     {"team_kills", t.teamKills}});
  }
  l["teams"] = std::move(teams);
  return l;
}

}  // namespace

std::string ReadableName(std::string_view bytes) {
  // Every readable character is ASCII, so the text is its own UTF-8.
  return demotools::ReadableQuakeText(bytes);
}

std::string RawName(std::string_view bytes) { return demotools::RawQuakeText(bytes); }

// The frame texts are fragments of one object and fit together only in this order: each one after
// the first brings the comma or bracket that closes off what precedes it. A new key needs its
// comma in the fragment before or after it, but not in both.
void WriteJsonReport(const GameFigures& figures, demotools::TextOutput& output, bool oneLine) {
  Layout out(output, oneLine);
  Json demo;
  demo["file"] = figures.demo.file;
  demo["name"] = figures.demo.name;
  demo["sha256"] = figures.demo.sha256;
  demo["modified"] = figures.demo.modified ? Json(demotools::FormatUtcTime(*figures.demo.modified))
                                           : Json(nullptr);
  demo["bytes"] = figures.demo.bytes;
  demo["blocks"] = figures.demo.blocks;
  demo["complete"] = figures.demo.complete;
  // The demo's protocol is that of its first level, or null without levels; each level also writes
  // its own.
  demo["protocol"] = figures.levels.empty() ? Json(nullptr) : Json(figures.levels.front().protocol);
  Json game;
  game["length"] = figures.length;
  game["cutoff"] = figures.cutoff ? Json(*figures.cutoff) : Json(nullptr);
  game["time_unit"] = figures.timeUnit;
  game["columns"] = figures.columns;

  out.Frame("{\n  \"format\": \"morvane-report\",\n  \"version\": ");
  out.Value(std::to_string(kJsonReportVersion));
  out.Frame(",\n  \"generator\": ");
  out.Value(OneLine({{"name", "morvane"}, {"version", std::string(demotools::ProgramVersion())}}));
  out.Frame(",\n  \"demo\": ");
  out.Value(OneLine(demo));
  out.Frame(",\n");
  WriteArray("levels", figures.levels, LevelJson, out);
  out.Frame(",\n  \"game\": ");
  out.Value(OneLine(game));
  out.Frame(",\n");
  // One player at a time, so that only one player's document is held at once.
  WriteArray("players", figures.players, Player, out);
  out.Frame(",\n");
  WriteArray("events", figures.events, Event, out);
  out.Frame("\n}");
  // Goes past the frame filter, which would drop this line end in one-line mode.
  out.End();
}

// Holds the whole document in memory, unlike writing straight to an output with WriteJsonReport;
// the text is the same.
std::string JsonReportText(const GameFigures& figures, bool oneLine) {
  return demotools::CollectText(
      [&](demotools::TextOutput& out) { WriteJsonReport(figures, out, oneLine); });
}

}  // namespace analyzer
