#include "fuzz/fuzz_inputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "apps/morvane/analysis_run.h"
#include "apps/morvane/command_line.h"
#include "apps/msgdump/dump_command_line.h"
#include "apps/msgdump/dump_run.h"
#include "frontend/console.h"
#include "frontend/file_names.h"
#include "frontend/option_value.h"
#include "fuzz/fuzz_checks.h"
#include "report/figures.h"
#include "report/report.h"
#include "season/game_record.h"
#include "season/store.h"
#include "stats/bookkeeping.h"
#include "stats/classifier.h"
#include "stats/derived.h"
#include "stats/game_state.h"
#include "stats/items.h"
#include "stats/recorder.h"
#include "support/files.h"
#include "support/text.h"

namespace fuzzing {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The pieces of the input between zero bytes; none for an empty input.
std::vector<std::string_view> SplitAtZero(std::string_view input) {
  std::vector<std::string_view> pieces;
  if (input.empty()) return pieces;
  for (size_t start = 0;;) {
    const size_t end = input.find('\0', start);
    pieces.push_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

// --- Command lines

// True when a parameter is one of the word options both programs take (or could take), so that
// the checks below that read every parameter as a name or a switch leave such command lines out.
bool IsWordOption(const std::string& parameter) {
  return parameter == "-o" || parameter == "-q" || parameter == "-h" || parameter.starts_with("--");
}

const char* CheckDumpCommandLine(const std::vector<std::string>& parameters) {
  const msgdump::DumpSettings settings = msgdump::ParseDumpCommandLine(parameters);
  if (parameters.empty() && settings.action != msgdump::DumpAction::kUsage) {
    return "msgdump: no usage text without parameters";
  }
  bool plain = !parameters.empty();
  for (const std::string& p : parameters) plain = plain && !IsWordOption(p);
  if (!plain) return nullptr;
  if (settings.action != msgdump::DumpAction::kDump) return "msgdump: a plain command line not run";
  const std::string& first = parameters.front();
  if (settings.demoFileName != first && settings.demoFileName != first + ".dem") {
    return "msgdump: the demo name is not the first parameter";
  }
  if (settings.dumpFileName != demotools::CutExtension(first) + ".txt") {
    return "msgdump: the dump name is not the demo's without its extension";
  }
  // The options applied one at a time give the same switches.
  demotools::DumpSwitches stepwise{};
  for (size_t i = 1; i < parameters.size(); ++i) msgdump::ParseDumpOptions({parameters[i]}, stepwise);
  if (stepwise != settings.switches) return "msgdump: the options depend on their grouping";
  return nullptr;
}

const char* CheckAnalyzerCommandLine(const std::vector<std::string>& parameters) {
  const morvane::AnalyzerSettings settings = morvane::ParseCommandLine(parameters);
  bool question = parameters.empty();
  bool plain = true;
  for (const std::string& p : parameters) {
    question = question || Contains(p, "?");
    plain = plain && !IsWordOption(p);
  }
  if (plain && (settings.action == morvane::Action::kHelp) != question) {
    return "morvane: help wanted wrongly";
  }
  for (const morvane::DemoNames& names : settings.demos) {
    if (names.demoFileName != names.demoBaseName + ".dem" ||
        names.reportFileName != names.demoBaseName + ".txt") {
      return "morvane: file names not built from the base";
    }
    if (!EndsWith(names.spelledFileName, ".dem")) return "morvane: the spelled name lacks .dem";
    const std::string spelledBase = names.spelledFileName.substr(0, names.spelledFileName.size() - 4);
    if (demotools::UpperCase(spelledBase) != names.demoBaseName) {
      return "morvane: the base is not the spelled name upper-cased";
    }
  }
  for (const std::string& p : parameters) {
    if (demotools::OptionValue(" " + p) != demotools::OptionValue(p)) {
      return "option value: a leading space changes the value";
    }
  }
  return nullptr;
}

// --- The season database

using Rows = std::vector<std::vector<std::string>>;

// The rows of a query, every value as text, "NULL" for none; the statement is reset after them.
Rows Query(season::Statement& statement) {
  const int columns = sqlite3_column_count(statement.statement());
  Rows rows;
  while (statement.Step()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int c = 0; c < columns; ++c) {
      row.push_back(statement.IsNull(c) ? "NULL" : statement.Text(c));
    }
  }
  statement.Reset();
  return rows;
}

std::string Text(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// What the JSON report says a season database holds of the demo: its row, then for every level
// the rows of its players in order (readable name, frags, deaths, suicides, score, team kills,
// whether they won) and the count of its obituaries. A demo without a ServerInfo has one level of
// the whole game's players when it has any, won by the best score; an obituary before the first
// ServerInfo counts to the first level.
Rows SeasonRowsOf(const nlohmann::json& report) {
  const nlohmann::json& demo = report["demo"];
  Rows rows = {{Text(demo["sha256"]), demo["complete"].get<bool>() ? "1" : "0",
                Text(demo["bytes"]), Text(demo["blocks"])}};
  const nlohmann::json& players = report["players"];
  const nlohmann::json& levels = report["levels"];
  const size_t levelCount = levels.empty() ? (players.empty() ? 0 : 1) : levels.size();
  std::vector<int64_t> obituaries(levelCount);
  // (Obituaries come with players, so a demo without levels has none.)
  for (const nlohmann::json& e : report["events"]) {
    if (levelCount == 0) break;
    const auto level = std::clamp<int64_t>(e["level"].get<int64_t>(), 1,
                                           static_cast<int64_t>(levelCount));
    ++obituaries[static_cast<size_t>(level - 1)];
  }
  auto player = [&](const nlohmann::json& name, const nlohmann::json& p, bool won) {
    return std::vector<std::string>{Text(name), Text(p["frags"]), Text(p["deaths"]),
                                    Text(p["suicides"]), Text(p["score"]), Text(p["team_kills"]),
                                    won ? "1" : "0"};
  };
  if (levels.empty() && !players.empty()) {
    int64_t best = INT64_MIN;
    for (const nlohmann::json& p : players) best = std::max(best, p["score"].get<int64_t>());
    for (const nlohmann::json& p : players) {
      rows.push_back(player(p["name"], p, p["score"].get<int64_t>() == best));
    }
  }
  for (const nlohmann::json& level : levels) {
    for (const nlohmann::json& p : level["players"]) {
      const nlohmann::json& winners = level["winners"];
      const bool won = std::find(winners.begin(), winners.end(), p["player"]) != winners.end();
      rows.push_back(player(players[p["player"].get<size_t>()]["name"], p, won));
    }
  }
  for (int64_t count : obituaries) rows.push_back({std::to_string(count)});
  return rows;
}

// A season database in memory that serves every input, with its statements prepared once: the
// creation of the database and its schema, and the preparation of a statement, cost more than
// the import and the queries (the morvane target ran at 200 executions a second on the 16 KiB
// seeds with a database for each input, at 310 with one for all, at 380 with the statements kept).
// Its foreign keys are checked once the demo is in, every row of every table against the rows it
// refers to, rather than at each row written: with them enforced, emptying the database for the
// next input cascades through every row, 9 % of the target's time; without, each table is emptied
// whole at once, and the check and the emptying together take half of that. (Switching the keys
// off for the emptying alone would prepare every statement afresh each time.) Nor does it keep a
// rollback journal: every input starts from an empty database, and a failed import is a finding
// whatever it leaves; the journal's copies of the pages took 40 % of the season check's time.
struct SeasonDatabase {
  season::SeasonStore store{":memory:"};
  bool settings = (store.Execute("PRAGMA foreign_keys=OFF"),
                   store.Execute("PRAGMA journal_mode=OFF"), true);
  std::vector<std::unique_ptr<season::Statement>> emptying = EmptyingStatements(store);
  season::Statement danglingKeys{store.db(), "PRAGMA foreign_key_check", store.path()};
  season::Statement demos{store.db(), "SELECT sha256, complete, bytes, blocks FROM demos",
                          store.path()};
  season::Statement players{store.db(),
                            "SELECT p.name, frags, deaths, suicides, score, team_kills, won FROM "
                            "level_players p JOIN levels l ON l.id = p.level "
                            "ORDER BY l.number, p.id",
                            store.path()};
  season::Statement events{store.db(),
                           "SELECT count(e.id) FROM levels l LEFT JOIN events e ON e.level = l.id "
                           "GROUP BY l.id ORDER BY l.number",
                           store.path()};

  // Statements that delete every row of every table but meta, in one transaction.
  static std::vector<std::unique_ptr<season::Statement>> EmptyingStatements(
      season::SeasonStore& store) {
    season::Statement names(
        store.db(), "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'meta'",
        store.path());
    std::vector<std::unique_ptr<season::Statement>> statements;
    statements.push_back(std::make_unique<season::Statement>(store.db(), "BEGIN", store.path()));
    while (names.Step()) {
      statements.push_back(std::make_unique<season::Statement>(
          store.db(), "DELETE FROM \"" + names.Text(0) + "\"", store.path()));
    }
    statements.push_back(std::make_unique<season::Statement>(store.db(), "COMMIT", store.path()));
    return statements;
  }
};

// Imports the figures into the season database, emptied first, checks that every row refers to
// rows that are there, and reads back what SeasonRowsOf lists.
Rows SeasonRowsIn(const analyzer::GameFigures& figures, std::string& fault) {
  static SeasonDatabase db;
  for (const std::unique_ptr<season::Statement>& statement : db.emptying) statement->Run();
  if (!db.store.AddGame(season::GameRecordOf(figures, "/demo"))) {
    fault = "the database had the demo already";
    return {};
  }
  if (db.danglingKeys.Step()) {
    fault = "a row of " + db.danglingKeys.Text(0) + " refers to no row of " +
            db.danglingKeys.Text(2);
    db.danglingKeys.Reset();
    return {};
  }
  db.danglingKeys.Reset();
  Rows rows = Query(db.demos);
  for (Rows part : {Query(db.players), Query(db.events)}) {
    for (std::vector<std::string>& row : part) rows.push_back(std::move(row));
  }
  return rows;
}

// What is wrong with the season database of the figures against their JSON report, or "".
std::string SeasonMismatch(const analyzer::GameFigures& figures, const nlohmann::json& report) {
  std::string fault;
  Rows stored;
  try {
    stored = SeasonRowsIn(figures, fault);
  } catch (const season::DatabaseError& error) {
    return "the database refused the demo: " + error.message;
  }
  if (!fault.empty()) return fault;
  const Rows expected = SeasonRowsOf(report);
  if (stored.size() != expected.size()) {
    return std::to_string(stored.size()) + " rows for the JSON report's " +
           std::to_string(expected.size());
  }
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != expected[i]) return "row " + std::to_string(i + 1) + " differs";
  }
  return "";
}

// --- Item figures

using Json = nlohmann::json;

// The member `key` of an object, or null when it is no object or lacks the member.
const Json* Member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool IsArray(const Json* value) { return value != nullptr && value->is_array(); }
bool IsText(const Json* value) { return value != nullptr && value->is_string(); }
// A number: what nlohmann-json writes for NaN or an infinity is null, so a number is finite.
bool IsNumber(const Json* value) { return value != nullptr && value->is_number(); }
bool IsCount(const Json* value) {
  return value != nullptr && value->is_number_integer() && value->get<int64_t>() >= 0;
}

std::optional<analyzer::ItemClass> ItemOf(const Json* key) {
  if (!IsText(key)) return std::nullopt;
  for (size_t c = 0; c < analyzer::kItemClasses; ++c) {
    const auto item = static_cast<analyzer::ItemClass>(c);
    if (analyzer::WordsOf(item).key == key->get<std::string>()) return item;
  }
  return std::nullopt;
}

// What is wrong with the item figures of one level of a JSON report, or nullptr: a level
// without item figures has no lists; each player's counts per class are that player's pickups
// of the class, each share of a major item the player's part of all its pickups (so that they
// sum to 1, or are all 0 when nobody took one); a pickup without an item entity is a backpack or
// an unknown item, and one of a major item names an entity that the level places with it; every
// powerup run belongs to a player with pickups of it, one run or renewal per pickup, ends no
// earlier than it began and how its key says, with the one death that ended it.
const char* LevelItemsMismatch(const Json& level) {
  using analyzer::ItemClass;
  using analyzer::WordsOf;
  const Json* figures = Member(level, "item_figures");
  const Json* items = Member(level, "items");
  const Json* powerups = Member(level, "powerups");
  const Json* majorItems = Member(level, "major_items");
  const Json* pickups = Member(level, "pickups");
  if (figures == nullptr || !figures->is_boolean() || !IsArray(items) || !IsArray(powerups) ||
      !IsArray(majorItems) || !IsArray(pickups)) {
    return "a level without its item figures";
  }
  if (!figures->get<bool>() &&
      !(items->empty() && powerups->empty() && majorItems->empty() && pickups->empty())) {
    return "item lists of a level without item figures";
  }
  // (readable player, class) -> pickups, and the players in the order of their first pickup.
  std::map<std::pair<std::string, size_t>, int64_t> taken;
  std::vector<std::string> firstTaken;
  for (const Json& p : *pickups) {
    const std::optional<ItemClass> item = ItemOf(Member(p, "item"));
    const Json* entity = Member(p, "entity");
    if (!item || !IsNumber(Member(p, "time")) || !IsText(Member(p, "player")) ||
        entity == nullptr || !(entity->is_null() || IsCount(entity))) {
      return "a pickup without its time, player, item or entity";
    }
    const bool unplaced = *item == ItemClass::Backpack || *item == ItemClass::Unknown;
    if (entity->is_null() != unplaced) return "a pickup's entity against its item";
    if (WordsOf(*item).major) {
      const auto placed = std::find_if(majorItems->begin(), majorItems->end(), [&](const Json& m) {
        const Json* e = Member(m, "entity");
        return e != nullptr && *e == *entity && ItemOf(Member(m, "item")) == item;
      });
      if (placed == majorItems->end()) return "a pickup of a major item the level does not place";
    }
    const std::string player = Member(p, "player")->get<std::string>();
    ++taken[{player, static_cast<size_t>(*item)}];
    if (std::find(firstTaken.begin(), firstTaken.end(), player) == firstTaken.end()) {
      firstTaken.push_back(player);
    }
  }
  std::map<std::pair<std::string, size_t>, int64_t> counted;
  std::vector<std::string> firstListed;
  std::array<int64_t, analyzer::kItemClasses> totals{};
  for (const Json& entry : *items) {
    const Json* counts = Member(entry, "counts");
    const Json* shares = Member(entry, "shares");
    if (!IsText(Member(entry, "player")) || !IsText(Member(entry, "player_raw")) ||
        counts == nullptr || !counts->is_object() || shares == nullptr || !shares->is_object()) {
      return "a player's items without their name, counts or shares";
    }
    const std::string player = Member(entry, "player")->get<std::string>();
    if (std::find(firstListed.begin(), firstListed.end(), player) == firstListed.end()) {
      firstListed.push_back(player);
    }
    size_t majors = 0;
    for (size_t c = 0; c < analyzer::kItemClasses; ++c) {
      const std::string key(WordsOf(static_cast<ItemClass>(c)).key);
      const Json* count = Member(*counts, key.c_str());
      if (!IsCount(count)) return "a player's count of a class missing or negative";
      counted[{player, c}] += count->get<int64_t>();
      totals[c] += count->get<int64_t>();
      if (!WordsOf(static_cast<ItemClass>(c)).major) continue;
      ++majors;
      const Json* share = Member(*shares, key.c_str());
      if (!IsNumber(share) || share->get<double>() < 0 || share->get<double>() > 1) {
        return "a share of a major item missing or outside 0..1";
      }
    }
    if (counts->size() != analyzer::kItemClasses || shares->size() != majors) {
      return "a player's items with classes of no item";
    }
  }
  for (const auto& [key, count] : counted) {
    const auto found = taken.find(key);
    if (count != (found == taken.end() ? 0 : found->second)) {
      return "a player's count of a class is not their pickups of it";
    }
  }
  for (const auto& [key, count] : taken) {
    if (!counted.contains(key)) return "a player's pickups without their items";
  }
  if (firstListed != firstTaken) return "the players' items not in the order of their pickups";
  for (size_t c = 0; c < analyzer::kItemClasses; ++c) {
    if (!WordsOf(static_cast<ItemClass>(c)).major) continue;
    const std::string key(WordsOf(static_cast<ItemClass>(c)).key);
    double sum = 0;
    for (const Json& entry : *items) {
      const double share = (*Member(entry, "shares"))[key].get<double>();
      const auto count = (*Member(entry, "counts"))[key].get<int64_t>();
      const double expected =
          totals[c] > 0 ? static_cast<double>(count) / static_cast<double>(totals[c]) : 0.0;
      if (std::abs(share - expected) > 1e-9) return "a share that is not the player's part";
      sum += share;
    }
    if (totals[c] > 0 && std::abs(sum - 1) > 1e-9) return "the shares of a major item sum to no 1";
  }
  for (const Json& m : *majorItems) {
    const std::optional<ItemClass> item = ItemOf(Member(m, "item"));
    const Json* origin = Member(m, "origin");
    const Json* respawns = Member(m, "respawns");
    if (!item || !WordsOf(*item).major || !IsCount(Member(m, "entity")) || !IsArray(origin) ||
        origin->size() != 3 || !IsArray(respawns)) {
      return "a major item without its entity, item, origin or respawns";
    }
    for (const Json& x : *origin) {
      if (!x.is_number()) return "a major item's origin is not three numbers";
    }
    for (const Json& t : *respawns) {
      if (!t.is_number()) return "a respawn time that is no number";
    }
  }
  // (holder, powerup) -> the pickups its runs took: the first and the renewals.
  std::map<std::pair<std::string, size_t>, int64_t> runPickups;
  for (const Json& run : *powerups) {
    const std::optional<ItemClass> powerup = ItemOf(Member(run, "powerup"));
    const Json* endedBy = Member(run, "ended_by");
    if (!powerup || !WordsOf(*powerup).powerup || !IsText(Member(run, "holder")) ||
        !IsText(Member(run, "holder_raw")) || !IsNumber(Member(run, "pickup")) ||
        !IsNumber(Member(run, "end")) || !IsText(endedBy) || !IsCount(Member(run, "renewals")) ||
        !IsCount(Member(run, "kills")) || !IsCount(Member(run, "deaths"))) {
      return "a powerup run without its powerup, holder, times, end or counts";
    }
    if (Member(run, "pickup")->get<double>() > Member(run, "end")->get<double>()) {
      return "a powerup run that ends before it began";
    }
    const std::string how = endedBy->get<std::string>();
    bool known = false;
    for (auto end : {analyzer::RunEnd::Expired, analyzer::RunEnd::Death,
                     analyzer::RunEnd::LevelEnd}) {
      known = known || WordsOf(end).key == how;
    }
    if (!known) return "a powerup run ended by no known end";
    if (Member(run, "deaths")->get<int64_t>() != (how == WordsOf(analyzer::RunEnd::Death).key)) {
      return "a powerup run's deaths are not the one that ended it";
    }
    runPickups[{Member(run, "holder")->get<std::string>(), static_cast<size_t>(*powerup)}] +=
        1 + Member(run, "renewals")->get<int64_t>();
  }
  for (size_t c = 0; c < analyzer::kItemClasses; ++c) {
    if (!WordsOf(static_cast<ItemClass>(c)).powerup) continue;
    for (const std::string& player : firstTaken) {
      const auto found = taken.find({player, c});
      const auto runs = runPickups.find({player, c});
      if ((found == taken.end() ? 0 : found->second) !=
          (runs == runPickups.end() ? 0 : runs->second)) {
        return "a player's powerup runs and renewals are not their pickups of it";
      }
    }
  }
  for (const auto& [key, count] : runPickups) {
    if (!taken.contains(key)) return "a powerup run of a holder who took none";
  }
  return nullptr;
}

// What is wrong with the recording player's figures of a JSON report of `levels` levels, or
// nullptr: each names its level and player, its damage and counts are not negative, it shows no
// more pickup sounds than it heard, its pickups are by classes with any, and its status points
// are times with health and armour.
const char* RecorderMismatch(const Json& recorder, size_t levels) {
  if (!recorder.is_array()) return "a report without the recording player's figures";
  for (const Json& r : recorder) {
    const Json* level = Member(r, "level");
    const Json* damage = Member(r, "damage");
    const Json* pickups = Member(r, "pickups");
    const Json* weapons = Member(r, "weapons");
    const Json* status = Member(r, "status");
    if (!IsCount(level) || level->get<int64_t>() < 1 ||
        static_cast<uint64_t>(level->get<int64_t>()) > levels || !IsCount(Member(r, "entity")) ||
        !IsText(Member(r, "player")) || !IsText(Member(r, "player_raw")) ||
        damage == nullptr || !IsCount(Member(*damage, "armor")) ||
        !IsCount(Member(*damage, "blood")) || pickups == nullptr || !pickups->is_object() ||
        weapons == nullptr || !weapons->is_object() || !IsCount(Member(r, "health_rises")) ||
        !IsCount(Member(r, "pickup_sounds")) || !IsCount(Member(r, "pickup_sounds_shown")) ||
        !IsArray(status)) {
      return "a recording player's figures without their level, player, damage or counts";
    }
    if (Member(r, "pickup_sounds_shown")->get<int64_t>() >
        Member(r, "pickup_sounds")->get<int64_t>()) {
      return "a recording player shown more pickup sounds than heard";
    }
    for (const auto& [key, count] : pickups->items()) {
      const Json name = key;
      if (!ItemOf(&name) || !IsCount(&count) || count.get<int64_t>() == 0) {
        return "a recording player's pickups of no class, or of none";
      }
    }
    for (size_t w = 0; w < analyzer::kFiringWeapons; ++w) {
      const Json* weapon = Member(*weapons, std::string(analyzer::FiringWeaponKey(w)).c_str());
      if (weapon == nullptr || !IsCount(Member(*weapon, "ammo_spent")) ||
          !IsCount(Member(*weapon, "shots"))) {
        return "a recording player's weapon without its ammunition and shots";
      }
    }
    for (const Json& point : *status) {
      if (!point.is_array() || point.size() != 3 || !point[0].is_number() ||
          !point[1].is_number_integer() || !point[2].is_number_integer()) {
        return "a status point that is not a time, a health and an armour";
      }
    }
  }
  return nullptr;
}

// What is wrong with the item and recording player's figures of a JSON report, or nullptr.
const char* ItemFiguresMismatch(const Json& report) {
  const Json* levels = Member(report, "levels");
  const Json* recorder = Member(report, "recorder");
  if (!IsArray(levels) || recorder == nullptr) return "a report without levels or recorder";
  for (const Json& level : *levels) {
    if (const char* fault = LevelItemsMismatch(level)) return fault;
  }
  return RecorderMismatch(*recorder, levels->size());
}

// --- Print texts

constexpr size_t kLongestPrint = 255;

void Feed(analyzer::GameState& state, analyzer::ObituaryClassifier& lines,
          std::string_view piece) {
  if (piece.size() >= 2 && piece[0] >= 1 && piece[0] <= 3) {
    const auto amount = static_cast<uint8_t>(piece[1]);
    if (piece[0] == 1) state.gameClock += amount;
    if (piece[0] == 2) state.gameClock -= amount;
    if (piece[0] == 3) state.cutoff = amount;
    return;
  }
  lines.OnPrint(piece.substr(0, kLongestPrint));
}

// Every kill books one kill and one death, every kill and suicide one event of the log; every
// team kill one event of its own, which names the killer alone.
const char* CheckBookkeeping(const analyzer::GameState& state) {
  int64_t kills = 0;
  int64_t deaths = 0;
  int64_t suicides = 0;
  int64_t teamKills = 0;
  for (analyzer::PlayerSlot slot = 1; slot <= state.count(); ++slot) {
    kills += state.stats[slot].totalKills;
    deaths += state.stats[slot].totalDeaths;
    suicides += state.stats[slot].totalSuicides;
    teamKills += state.stats[slot].teamKills;
  }
  int64_t events = 0;
  int64_t teamKillEvents = 0;
  for (const analyzer::KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
    if (analyzer::IsTeamKill(*e)) {
      if (e->victim != 0 || e->killer < 1 || e->killer > state.count()) {
        return "classifier: a team kill names no killer of the roster, or a victim";
      }
      ++teamKillEvents;
      continue;
    }
    if (e->victim < 1 || e->victim > state.count() || e->killer < 0 || e->killer > state.count()) {
      return "classifier: an event names no player of the roster";
    }
    ++events;
  }
  if (kills != deaths) return "classifier: kills and deaths differ";
  if (kills + suicides != events) return "classifier: the log does not match the counts";
  if (teamKills != teamKillEvents) return "classifier: the log does not match the team kills";
  return nullptr;
}

// --- Whole demos

struct AnalyzerOptions {
  int32_t cutoff = 0;
  int32_t graphTimeUnit = 0;
};

// A graph unit is given only together with a cutoff, which bounds the graph's width: a unit of
// the user's own over a long game clock draws a graph as wide as asked.
AnalyzerOptions PickOptions(size_t size) {
  const auto n = static_cast<int32_t>(size % 100003);
  switch (size % 5) {
    case 1:
      return {n % 1000 + 1, 0};
    case 2:
      return {n % 1000 + 1, n % 13 + 1};
    case 3:
      return {-(n % 50), -(n % 7)};
    default:
      return {};
  }
}

struct DumpRun {
  int code = -1;
  std::string dump;
  std::string console;
};

// Runs the dump tool on the bytes into `run`, whose strings keep their room from one input to the
// next (under the sanitizers every allocation of a dump's size costs fresh pages); returns `run`.
const DumpRun& RunDump(DumpRun& run, std::string_view bytes, const demotools::DumpSwitches& switches,
             demotools::TextView view = demotools::TextView::kCodePage437, bool json = false) {
  demotools::StringSink consoleBytes;
  consoleBytes.bytes.swap(run.console);
  consoleBytes.bytes.clear();
  demotools::Console console(consoleBytes, false);
  run.code = msgdump::DumpBytes(bytes, switches, run.dump, console, view, json);
  console.Flush();
  run.console.swap(consoleBytes.bytes);
  return run;
}

// The runs of the dump tool that one input gets, kept for the next.
struct DumpRuns {
  DumpRun all;        // every switch on
  DumpRun quiet;      // every switch off
  DumpRun utf8;       // every switch on, in the UTF-8 view
  DumpRun json;       // every switch on, as JSON lines
  DumpRun quietJson;  // every switch off, as JSON lines
};
DumpRuns kept;

}  // namespace

const char* DumpInput(std::string_view bytes) {
  demotools::DumpSwitches switches;
  switches.fill(true);
  const DumpRun& run = RunDump(kept.all, bytes, switches);
  const std::string& shown = run.console;
  const int code = run.code;
  // The switches decide only what is written: the same blocks are read with all of them off.
  const DumpRun& quiet = RunDump(kept.quiet, bytes, demotools::DumpSwitches{});
  if (quiet.code != code || quiet.console != shown) return "msgdump: the switches change the scan";
  if (!quiet.dump.empty()) return "msgdump: a dump with every switch off";
  // The UTF-8 view shows the same dump line for line, every demo text as readable characters.
  const DumpRun& utf8 = RunDump(kept.utf8, bytes, switches, demotools::TextView::kUtf8);
  if (utf8.code != code || utf8.console != shown) return "msgdump: the UTF-8 view changes the scan";
  if (!ShowsInUtf8View(run.dump, utf8.dump)) {
    return "msgdump: the UTF-8 view is not the dump line for line";
  }
  // The JSON lines read the same, and every line has the shape of a JSON object (a sample of them
  // parses in full: see JsonLinesMismatch); with every switch off there are none.
  const DumpRun& json =
      RunDump(kept.json, bytes, switches, demotools::TextView::kCodePage437, true);
  if (json.code != code || json.console != shown) return "msgdump: --json changes the scan";
  if (JsonLinesMismatch(json.dump) != nullptr) return "msgdump: --json lines are not JSON lines";
  if (!RunDump(kept.quietJson, bytes, demotools::DumpSwitches{}, demotools::TextView::kCodePage437,
               true)
           .dump.empty()) {
    return "msgdump: JSON lines with every switch off";
  }
  if (code == 0) {
    // The last block ends exactly at the end of the demo.
    if (!EndsWith(shown, "\r100%  ")) return "msgdump: a normal end without 100%";
  } else if (code == 100) {
    if (!Contains(shown, "Runtime error 100 at ")) return "msgdump: exit 100 without its report";
  } else {
    return "msgdump: an exit code other than 0 and 100";
  }
  return nullptr;
}

const char* AnalyzeInput(std::string_view bytes) {
  const AnalyzerOptions options = PickOptions(bytes.size());
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  std::string report;
  std::string json;
  std::string html;
  analyzer::GameFigures figures;
  const int code =
      morvane::AnalyzeBytes(bytes, options.cutoff, options.graphTimeUnit, report, console, &json,
                            demotools::TextView::kCodePage437, &html, &figures);
  console.Flush();
  const std::string& shown = consoleBytes.bytes;
  // Both programs walk the demo through the same loop; only a game time beyond 32-bit seconds
  // stops the analyzer where the dump tool goes on. The report of a demo that ends early is
  // followed by one more line.
  if (code != 207) {
    const DumpRun& walk = RunDump(kept.quiet, bytes, demotools::DumpSwitches{});
    std::string expected = walk.console;
    if (code == 100 && !report.empty()) {
      expected += "The demo ends early at byte " + std::to_string(bytes.size()) +
                  "; the report covers what was read before it.\r\n";
    }
    if (walk.code != code || expected != shown) return "morvane: the scan differs from msgdump's";
  }
  const bool hasTable = report.rfind("+------------------+", 0) == 0;
  // The UTF-8 view shows the same report line for line and column for column. The view enters the
  // analysis only where the report is written (the scan writes nothing with every switch off), so
  // the report of the same figures is written in it: a second analysis in that view took a fifth
  // of the target's time.
  if (!report.empty()) {
    const std::string utf8 = demotools::CollectText(
        [&](demotools::TextOutput& out) { analyzer::WriteReport(figures, out); },
        demotools::TextView::kUtf8);
    if (!ShowsInUtf8View(report, utf8)) {
      return "morvane: the UTF-8 view is not the report line for line";
    }
  }
  // The JSON report and the page come with the text report or not at all.
  if (json.empty() != report.empty() || html.empty() != report.empty()) {
    return "morvane: a text report without its JSON report or page, or the other way round";
  }
  if (!report.empty()) {
    if (!IsJsonDocument(json)) return "morvane: a JSON report that does not parse";
    const nlohmann::json document = JsonTree(json);
    if (const char* fault = ItemFiguresMismatch(document)) {
      std::fprintf(stderr, "%s\n", fault);
      return "morvane: item figures of the JSON report that cannot be";
    }
    if (const std::string fault = HtmlPageMismatch(html); !fault.empty()) {
      std::fprintf(stderr, "%s\n", fault.c_str());
      return "morvane: a page that is not a well-formed page of its own";
    }
    // The season database imports the same figures as the JSON report shows.
    if (const std::string fault = SeasonMismatch(figures, document); !fault.empty()) {
      std::fprintf(stderr, "%s\n", fault.c_str());
      return "morvane: the season database holds otherwise than the JSON report";
    }
  }
  if (code == 0) {
    if (!hasTable) return "morvane: a report without its table";
  } else if (code == 100 || code == 207) {
    // The report receives its content only after the last block; a demo cut after a whole block
    // is reported on what was read.
    if (code == 207 && !report.empty()) return "morvane: a failed run wrote a report";
    if (!report.empty() && !hasTable) return "morvane: a cut demo's report without its table";
    if (!Contains(shown, "Runtime error " + std::to_string(code) + " at ")) {
      return "morvane: a run-time error without its report";
    }
  } else {
    return "morvane: an exit code other than 0, 100 and 207";
  }
  return nullptr;
}

const char* CommandLineInput(std::string_view bytes) {
  std::vector<std::string> parameters;
  for (std::string_view piece : SplitAtZero(bytes)) parameters.emplace_back(piece);
  if (const char* fault = CheckDumpCommandLine(parameters)) return fault;
  return CheckAnalyzerCommandLine(parameters);
}

// Feeds the pieces to a fresh game, forgetting every kept verdict before each piece when
// `judgeAfresh`, and writes the report; a fault found on the way is returned.
const char* PlayAndReport(std::string_view bytes, bool judgeAfresh, std::string& report) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  analyzer::ObituaryClassifier lines(state);
  for (std::string_view piece : SplitAtZero(bytes)) {
    if (judgeAfresh) lines.ForgetVerdicts();
    Feed(state, lines, piece);
  }
  if (lines.pendingLine().size() > kLongestPrint) return "classifier: the pending line is too long";

  analyzer::FinishGame(state);
  const char* fault = CheckBookkeeping(state);

  demotools::StringSink sink;
  demotools::TextOutput out(sink, "report");
  analyzer::WriteReport(state, out);
  out.Flush();
  if (!fault && sink.bytes.empty()) fault = "classifier: an empty report";
  analyzer::FreeKillLog(state.killLog, [] {});
  report = std::move(sink.bytes);
  return fault;
}

const char* ClassifierInput(std::string_view bytes) {
  std::string report;
  if (const char* fault = PlayAndReport(bytes, false, report)) return fault;
  std::string judged;
  if (const char* fault = PlayAndReport(bytes, true, judged)) return fault;
  if (report != judged) return "classifier: kept verdicts book otherwise than judging afresh";
  return nullptr;
}

}  // namespace fuzzing
