// The season import of the built analyzer: games of demos written by our demo writer with known
// results, asserted from the database and from the season JSON; re-imports, cut demos, an
// interrupt in the middle, two imports at once, refused databases, and the real demos' per-level
// figures against their JSON reports.
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/sha256.h"
#include "tests/demo_writer.h"
#include "tests/run_program.h"
#include "tests/schema_check.h"
#include "tests/temp_dir.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::RunProgram;
using e2e::RunResult;
using e2e::TempDir;
using Json = nlohmann::json;
using namespace demobytes;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query, each value as text ("NULL" for none).
Rows Query(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  Rows rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// The demos in a database that another process is writing; 0 while it has none or no tables yet.
int CommittedDemos(const std::string& file) {
  sqlite3* db = nullptr;
  int count = 0;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM demos", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

// A number with six decimals, as SQL's printf('%.6f') writes it.
std::string Fixed6(const Json& number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", number.get<double>());
  return text;
}

std::string One(const std::string& file, const std::string& sql) {
  const Rows rows = Query(file, sql);
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

// A one-level demo on `map` of the scripted obituaries.
Bytes OneLevel(const std::string& map, std::vector<ScriptEvent> events, float end = 120.5f) {
  return LevelsDemo({{"A level", "maps/" + map + ".bsp", std::move(events), end}});
}

std::vector<ScriptEvent> Kills(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<ScriptEvent> events;
  float t = 5.5f;
  for (const auto& [killer, victim] : pairs) {
    events.push_back({t, KillPieces(victim, kRocket, killer)});
    t += 3;
  }
  return events;
}

// A game of many obituaries, its bytes varied by `seed`, for the imports that take a while.
Bytes LongGame(int seed) {
  std::vector<ScriptEvent> events;
  const char* names[] = {"Ann", "Ben", "Cid", "Dee"};
  for (int i = 0; i < 1500; ++i) {
    events.push_back({1.5f + static_cast<float>(i) * 0.25f,
                      KillPieces(names[(i + seed) % 4], kNailgun, names[(i * 7 + seed + 1) % 4])});
  }
  // One more kill by a player of the seed's name makes every seed's demo a demo of its own.
  events.push_back({380.5f, KillPieces("Ann", kAxe, "P" + std::to_string(seed))});
  return OneLevel("dm" + std::to_string(seed % 3), events, 400.5f);
}

class SeasonTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args, const e2e::RunLimits& limits = {}) {
    return RunProgram(MORVANE_BIN, args, dir_.path(), limits);
  }
  void Write(const std::string& name, const Bytes& bytes) {
    fs::create_directories(fs::path(dir_ / name).parent_path());
    ASSERT_TRUE(WriteDemoFile(dir_ / name, bytes));
  }
  // The three games of the season: Alice beats Bob on dm1, Bob and Carol tie on dm2, and Alice,
  // once more under the name alice2, beats Carol on dm1 while Carol kills herself once; and Solo
  // alone on dm3.
  void WriteSeason() {
    Write("games/a.dem", OneLevel("dm1", Kills({{"Alice", "Bob"}, {"Alice", "Bob"},
                                                 {"Bob", "Alice"}, {"Alice", "Bob"}})));
    Write("games/b.dem", OneLevel("dm2", Kills({{"Bob", "Carol"}, {"Carol", "Bob"},
                                                 {"Bob", "Carol"}, {"Carol", "Bob"}})));
    std::vector<ScriptEvent> c = Kills({{"alice2", "Carol"}, {"alice2", "Carol"}});
    c.push_back({40.5f, SuicidePieces("Carol", " becomes bored with life")});
    Write("games/c.dem", OneLevel("dm1", c));
    // A level of one player is listed, but no game of the standings.
    Write("games/d.dem", OneLevel("dm3", {{5.5f, SuicidePieces("Solo", " becomes bored with life")}}));
  }
  // The directory of the real demos beside the project.
  static std::string SharedDemos() {
    const char* shared = std::getenv("MORVANE_SHARED");
    return std::string(shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR) +
           "/demos";
  }
  // Links every real demo into the test's directory; false, linking none, when they are absent.
  bool LinkSharedDemos() {
    const std::string demos = SharedDemos();
    if (!Exists(demos)) return false;
    for (const auto& entry : fs::directory_iterator(demos)) {
      if (entry.path().extension() == ".dem") {
        fs::create_symlink(entry.path(), dir_ / entry.path().filename().string());
      }
    }
    return true;
  }
  TempDir dir_;
};

TEST_F(SeasonTest, StandingsWinsHeadToHeadMapsAndAliases) {
  WriteSeason();
  ASSERT_TRUE(WriteDemoFile(dir_ / "aliases.txt", "# one player, two names\nAlice = alice2\n"));
  const RunResult run = Run({"--db", "s.db", "games", "-j", "2", "--season", "season.html",
                             "--season-json", "season.json", "--aliases", "aliases.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  EXPECT_NE(run.console.find("4 demos: 4 added (0 cut), 0 already in the database, 0 failed."),
            std::string::npos)
      << run.console;
  // Only the database and the season's files: no report beside the demos.
  EXPECT_EQ(e2e::FileNames(dir_ / "games"),
            (std::set<std::string>{"a.dem", "b.dem", "c.dem", "d.dem"}));

  // The database holds the games as they were played, under the names the demos give.
  const std::string db = dir_ / "s.db";
  EXPECT_EQ(Query(db, "SELECT d.name, l.map, p.name, p.frags, p.deaths, p.suicides, p.score, p.won "
                      "FROM level_players p JOIN levels l ON l.id = p.level JOIN demos d ON "
                      "d.id = l.demo ORDER BY d.name, p.name"),
            (Rows{{"a.dem", "dm1", "Alice", "3", "1", "0", "3", "1"},
                  {"a.dem", "dm1", "Bob", "1", "3", "0", "1", "0"},
                  {"b.dem", "dm2", "Bob", "2", "2", "0", "2", "1"},
                  {"b.dem", "dm2", "Carol", "2", "2", "0", "2", "1"},
                  {"c.dem", "dm1", "Carol", "0", "2", "1", "-1", "0"},
                  {"c.dem", "dm1", "alice2", "2", "0", "0", "2", "1"},
                  {"d.dem", "dm3", "Solo", "0", "0", "1", "-1", "1"}}));
  // Two workers commit in either order: the demos' names tell them apart.
  EXPECT_EQ(One(db, "SELECT group_concat(winners) FROM (SELECT l.winners FROM levels l JOIN demos d "
                    "ON d.id = l.demo ORDER BY d.name)"),
            "1,2,1,1");
  EXPECT_EQ(One(db, "SELECT count(*) FROM events WHERE kind = 'kill'"), "10");
  EXPECT_EQ(One(db, "SELECT cause FROM events WHERE kind = 'suicide'"), "own_rocket");

  // The season joins alice2 to Alice; a tie shares its win.
  std::string why;
  const e2e::Validation valid =
      e2e::ValidateAgainstSchema(PYTHON3, SEASON_SCHEMA, {dir_ / "season.json"}, why);
  if (valid != e2e::Validation::kNoValidator) {
    EXPECT_EQ(valid, e2e::Validation::kValid) << why;
  }
  const Json season = Json::parse(ReadFile(dir_ / "season.json"));
  EXPECT_EQ(season["version"], 1);
  EXPECT_EQ(season["games"], 3);
  EXPECT_EQ(season["levels"], 4);
  auto standings = [](const Json& rows) {
    std::vector<std::string> out;
    for (const Json& r : rows) {
      out.push_back(r["player"].get<std::string>() + " " + std::to_string(r["games"].get<int>()) +
                    " " + r["wins"].dump() + " " + std::to_string(r["frags"].get<int>()) + "-" +
                    std::to_string(r["deaths"].get<int>()) + " s" +
                    std::to_string(r["suicides"].get<int>()));
    }
    return out;
  };
  EXPECT_EQ(standings(season["leaderboard"]),
            (std::vector<std::string>{"Alice 2 2.0 5-1 s0", "Bob 2 0.5 3-5 s0",
                                      "Carol 2 0.5 2-4 s1"}));
  EXPECT_EQ(standings(season["leaderboard_by_map"]["dm1"]),
            (std::vector<std::string>{"Alice 2 2.0 5-1 s0", "Bob 1 0.0 1-3 s0",
                                      "Carol 1 0.0 0-2 s1"}));
  EXPECT_EQ(standings(season["leaderboard_by_map"]["dm2"]),
            (std::vector<std::string>{"Bob 1 0.5 2-2 s0", "Carol 1 0.5 2-2 s0"}));
  const Json& alice = season["leaderboard"][0];
  EXPECT_DOUBLE_EQ(alice["kill_death"].get<double>(), 5.0);
  EXPECT_DOUBLE_EQ(alice["efficiency"].get<double>(), 5.0 / 6.0);
  EXPECT_EQ(season["head_to_head"]["players"], Json({"Alice", "Bob", "Carol"}));
  EXPECT_EQ(season["head_to_head"]["kills"], Json({{0, 3, 2}, {1, 0, 2}, {0, 2, 0}}));
  const Json& bobCard = season["players"][1];
  EXPECT_EQ(bobCard["player"], "Bob");
  EXPECT_EQ(bobCard["nemesis"], Json({{"player", "Alice"}, {"kills", 3}}));
  EXPECT_EQ(bobCard["favourite_victim"], Json({{"player", "Carol"}, {"kills", 2}}));
  EXPECT_EQ(bobCard["weapons"][0]["weapon"], "Rockets");
  EXPECT_EQ(season["game_list"].size(), 4u);
  EXPECT_EQ(season["game_list"][3]["counted"], false);
  EXPECT_EQ(season["maps"], Json({"dm1", "dm2"}));

  // Without the aliases, alice2 is a player of her own.
  ASSERT_EQ(Run({"--db", "s.db", "--season-json", "plain.json"}).exitCode, 0);
  const Json plain = Json::parse(ReadFile(dir_ / "plain.json"));
  EXPECT_EQ(plain["leaderboard"].size(), 4u);
  EXPECT_EQ(plain["leaderboard"][0]["player"], "Alice");
  EXPECT_EQ(plain["leaderboard"][0]["frags"], 3);
}

TEST_F(SeasonTest, ReimportSkipsCutDemosAreKeptAndDirectoriesAreSearchedInAnyCase) {
  WriteSeason();
  Write("games/deeper/COPY.DEM", ReadFile(dir_ / "games/a.dem"));  // the same bytes, another name
  const Bytes whole = OneLevel("dm3", Kills({{"Alice", "Bob"}, {"Bob", "Alice"}, {"Alice", "Bob"}}));
  Write("games/deeper/cut.Dem", whole.substr(0, whole.size() - 7));
  Write("games/noise.dem", "this is no demo at all");
  ASSERT_TRUE(WriteDemoFile(dir_ / "games/notes.txt", "not a demo\n"));
  RunResult run = Run({"--db", "s.db", "games", "--report"});
  // The noise has no whole block: it fails with the read error, and the rest goes in.
  EXPECT_EQ(run.exitCode, 100) << run.console << run.errors;
  EXPECT_NE(run.console.find("7 demos: 5 added (1 cut), 1 already in the database, 1 failed."),
            std::string::npos)
      << run.console;
  EXPECT_NE(run.console.find("The demo ends early at byte"), std::string::npos);
  const std::string db = dir_ / "s.db";
  EXPECT_EQ(Query(db, "SELECT name, complete FROM demos WHERE complete = 0"),
            (Rows{{"cut.Dem", "0"}}));
  // A cut demo keeps the games read before the cut, as its report does.
  EXPECT_EQ(One(db, "SELECT count(*) FROM events e JOIN levels l ON l.id = e.level JOIN demos d "
                    "ON d.id = l.demo WHERE d.name = 'cut.Dem'"),
            "3");
  // --report keeps today's text report beside each demo.
  EXPECT_TRUE(Exists(dir_ / "games/A.txt"));
  EXPECT_TRUE(Exists(dir_ / "games/deeper/CUT.txt"));

  fs::remove(dir_ / "games/noise.dem");
  run = Run({"--db", "s.db", "games", "games/b"});
  EXPECT_EQ(run.exitCode, 0) << run.console << run.errors;
  EXPECT_NE(run.console.find("7 demos: 0 added (0 cut), 7 already in the database, 0 failed."),
            std::string::npos)
      << run.console;
  EXPECT_EQ(One(db, "SELECT count(*) FROM demos"), "5");
}

// Ctrl-C and every other signal that stops a run alike: the demo being committed is committed
// whole, the reports of the demos in hand are written whole or not at all, and the program ends by
// the signal.
TEST_F(SeasonTest, AnInterruptKeepsEveryDemoCommittedBeforeIt) {
  constexpr int kDemos = 40;
  for (int i = 0; i < kDemos; ++i) Write("many/g" + std::to_string(i) + ".dem", LongGame(i));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string db = dir_ / ("s" + std::to_string(signal) + ".db");
    e2e::RunLimits limits;
    // The signal comes once the first demo is committed, while the others are in hand.
    limits.interruptWhen = [&](int) { return CommittedDemos(db) >= 1; };
    limits.interruptSignal = signal;
    const RunResult run = Run({"--db", db, "many", "-j", "2", "--report", "--json"}, limits);
    if (run.exitCode == 0) {
      ADD_FAILURE() << "the import ended before signal " << signal << " came";
      continue;
    }
    EXPECT_EQ(run.signal, signal) << run.console << run.errors;
    // Beside the demos only whole reports: no temporary file, no JSON report cut short.
    for (const std::string& name : e2e::FileNames(dir_ / "many")) {
      if (name.ends_with(".dem") || name.ends_with(".txt")) continue;
      ASSERT_TRUE(name.ends_with(".json")) << name;
      EXPECT_TRUE(Json::accept(ReadFile(dir_ / ("many/" + name)))) << name;
    }
    // The database opens, is whole, and every demo in it holds all of its game.
    EXPECT_EQ(One(db, "PRAGMA integrity_check"), "ok");
    EXPECT_LT(std::stoi(One(db, "SELECT count(*) FROM demos")), kDemos);
    EXPECT_EQ(One(db, "SELECT count(*) FROM demos d WHERE (SELECT count(*) FROM events e JOIN "
                      "levels l ON l.id = e.level WHERE l.demo = d.id) != 1501"),
              "0");
    // The next import adds the rest.
    const RunResult again = Run({"--db", db, "many"});
    EXPECT_EQ(again.exitCode, 0) << again.console;
    EXPECT_EQ(One(db, "SELECT count(*) FROM demos"), std::to_string(kDemos));
    for (const std::string& name : e2e::FileNames(dir_ / "many")) {
      if (!name.ends_with(".dem")) fs::remove(dir_ / ("many/" + name));
    }
  }
}

// The reports beside the demos of an import follow the rules of any run: the JSON report and the
// page are named after the report actually written, and a demo whose outputs would be one file,
// or the demo itself, is refused alone (the reason on standard error, exit code 2) while the
// others go in.
TEST_F(SeasonTest, TheReportsOfAnImportFollowTheRulesOfAnyRun) {
  Write("games/match2.dem", OneLevel("dm1", Kills({{"Alice", "Bob"}})));
  Write("games/loop.dem", OneLevel("dm2", Kills({{"Bob", "Carol"}})));
  const std::string loopDemo = ReadFile(dir_ / "games/loop.dem");
  fs::create_symlink("loop.dem", dir_ / "games/LOOP.json");
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> files;  // in games/ afterwards
  };
  const Case cases[] = {
      // Without a text report the others are named after the demo.
      {{"--json"}, {"match2.dem", "MATCH2.json", "loop.dem", "LOOP.json"}},
      {{"--report", "--json", "--html"},
       {"match2.dem", "match2.txt", "match2.json", "match2.html", "loop.dem", "LOOP.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    for (const std::string& name : e2e::FileNames(dir_ / "games")) {
      if (name != "match2.dem" && name != "loop.dem" && name != "LOOP.json") {
        fs::remove(dir_ / ("games/" + name));
      }
    }
    if (c.args[0] == "--report") {
      ASSERT_TRUE(WriteDemoFile(dir_ / "games/match2.txt", "an older report\r\n"));
    }
    const std::string db = dir_ / ("s" + std::to_string(c.args.size()) + ".db");
    std::vector<std::string> args = {"--db", db, "games/match2", "games/loop"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << run.console << run.errors;
    EXPECT_NE(run.errors.find("the JSON report games/LOOP.json is the demo itself"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.console.find("2 demos: 1 added (0 cut), 0 already in the database, 1 failed."),
              std::string::npos)
        << run.console;
    EXPECT_EQ(e2e::FileNames(dir_ / "games"), c.files);
    EXPECT_EQ(ReadFile(dir_ / "games/loop.dem"), loopDemo);
    EXPECT_EQ(Query(db, "SELECT name FROM demos"), (Rows{{"match2.dem"}}));
  }
  EXPECT_NE(ReadFile(dir_ / "games/match2.txt"), "an older report\r\n");
  // The season's list of games links the page found beside the demo.
  ASSERT_EQ(Run({"--db", dir_ / "s3.db", "--season-json", "season.json"}).exitCode, 0);
  const Json season = Json::parse(ReadFile(dir_ / "season.json"));
  ASSERT_EQ(season["game_list"].size(), 1u);
  EXPECT_EQ(season["game_list"][0]["page"], "games/match2.html");
}

TEST_F(SeasonTest, TwoImportsAtOnceIntoOneFileLoseNoDemo) {
  constexpr int kDemos = 24;
  for (int i = 0; i < kDemos; ++i) Write("many/g" + std::to_string(i) + ".dem", LongGame(i));
  RunResult first;
  RunResult second;
  std::thread a([&] { first = Run({"--db", "s.db", "many", "-j", "2"}); });
  std::thread b([&] { second = Run({"--db", "s.db", "many", "-j", "2"}); });
  a.join();
  b.join();
  ASSERT_EQ(first.exitCode, 0) << first.console << first.errors;
  ASSERT_EQ(second.exitCode, 0) << second.console << second.errors;
  // The last to close copied the log into the file and removed it (before a reader here, which
  // leaves the log's files behind, as read-only connections do).
  EXPECT_EQ(e2e::FileNames(dir_.path()), (std::set<std::string>{"many", "s.db"}));
  fs::copy_file(dir_ / "s.db", dir_ / "copy.db");
  const std::string db = dir_ / "s.db";
  EXPECT_EQ(One(db, "SELECT count(*) FROM demos"), std::to_string(kDemos));
  EXPECT_EQ(One(db, "SELECT count(*) FROM events"), std::to_string(kDemos * 1501));
  // Every row's parents are there: the demo that lost its race left no row behind.
  EXPECT_EQ(Query(db, "PRAGMA foreign_key_check"), Rows{});
  // Each demo was added by exactly one of them.
  auto added = [](const std::string& console) {
    const size_t at = console.find(" demos: ");
    return at == std::string::npos ? -1 : std::stoi(console.substr(at + 8));
  };
  EXPECT_EQ(added(first.console) + added(second.console), kDemos)
      << first.console << second.console;
  // The copy of the file alone, made after the run, holds every demo, still in WAL mode, of
  // pages of 1024 bytes (set before its first page).
  const std::string copy = dir_ / "copy.db";
  EXPECT_EQ(One(copy, "SELECT count(*) FROM events"), std::to_string(kDemos * 1501));
  EXPECT_EQ(One(copy, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(One(copy, "PRAGMA page_size"), "1024");
  EXPECT_EQ(One(copy, "PRAGMA integrity_check"), "ok");
}

TEST_F(SeasonTest, AForeignOrNewerDatabaseIsRefusedAndLeftAsItWas) {
  Write("a.dem", OneLevel("dm1", Kills({{"Alice", "Bob"}})));
  // A database of our own, then the same with a newer schema version.
  ASSERT_EQ(Run({"--db", "newer.db", "a"}).exitCode, 0);
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "newer.db").c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "UPDATE meta SET value = '2' WHERE key = 'version';"
                           "CREATE TABLE other (x); PRAGMA application_id = 7;"
                           "PRAGMA journal_mode = DELETE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  fs::copy_file(dir_ / "newer.db", dir_ / "foreign.db");
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "newer.db").c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "DROP TABLE other; PRAGMA application_id = 1297503059;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  ASSERT_TRUE(WriteDemoFile(dir_ / "text.db", "plain text, no database\n"));
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"newer.db", "holds a season database of schema version 2, newer than this morvane's 1"},
      {"foreign.db", "is a database of another program"},
      {"text.db", "is not a database of morvane's seasons"},
  };
  for (const auto& c : cases) {
    const std::string before = ReadFile(dir_ / c.file);
    const RunResult run = Run({"--db", c.file, "a", "--season", "page.html"});
    EXPECT_EQ(run.exitCode, 6) << c.file << run.console << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.file << ": " << run.errors;
    EXPECT_EQ(ReadFile(dir_ / c.file), before) << c.file;
    EXPECT_FALSE(Exists(dir_ / "page.html")) << c.file;
  }
}

// A database file that cannot be made ends the run with the database's error, before anything
// else is told, though the workers of an import into a new file begin before it is made.
TEST_F(SeasonTest, ADatabaseThatCannotBeMadeEndsTheRunFirst) {
  Write("a.dem", OneLevel("dm1", Kills({{"Alice", "Bob"}})));
  for (int i = 0; i < 8; ++i) Write("many/g" + std::to_string(i) + ".dem", LongGame(i));
  const std::vector<std::vector<std::string>> cases = {
      {"--db", "nodir/s.db", "a.dem"},
      {"--db", "nodir/s.db", "a.dem", "missing.dem"},
      {"--db", "nodir/s.db", "many", "-j", "4"},
      {"--db", "nodir/s.db", "many", "--report"},
  };
  for (const std::vector<std::string>& args : cases) {
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 101) << args.back() << run.console << run.errors;
    EXPECT_EQ(run.errors, "morvane: database nodir/s.db: unable to open database file.\r\n")
        << args.back();
    EXPECT_EQ(run.console, "") << args.back();
    EXPECT_EQ(e2e::FileNames(dir_ / "many").size(), 8u) << args.back();  // no report beside them
  }
  EXPECT_FALSE(Exists(dir_ / "nodir"));
}

// A level of more obituaries than the writer inserts at once, and a remainder: each one is a row
// of its own, in order, with its killer and victim.
TEST_F(SeasonTest, EveryObituaryOfALongLevelIsARowOfItsOwn) {
  const char* names[] = {"Ann", "Ben", "Cid", "Dee", "Eve"};
  std::vector<std::pair<std::string, std::string>> pairs;
  Rows expected;
  for (int i = 0; i < 37; ++i) {
    pairs.emplace_back(names[i % 5], names[(i * 3 + 1 + i / 5) % 5]);
    if (pairs.back().first == pairs.back().second) pairs.back().second = names[(i + 2) % 5];
    char time[16];
    std::snprintf(time, sizeof time, "%.1f", 5.5 + 3 * i);
    expected.push_back({time, pairs.back().first, pairs.back().second});
  }
  Write("long.dem", OneLevel("dm4", Kills(pairs)));
  const RunResult run = Run({"--db", "s.db", "long.dem"});
  ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  EXPECT_EQ(Query(dir_ / "s.db",
                  "SELECT e.time, k.name, v.name FROM events e JOIN level_players k ON k.id = "
                  "e.killer JOIN level_players v ON v.id = e.victim ORDER BY e.id"),
            expected);
}

// The items of a two-level demo: on the standard game's level Alice takes a red armour and the
// quad (one kill in it, then her death ends it), Bob a shell box, and an unnamed slot a red
// armour, who is no player of the level; a mod's level has no item figures.
TEST_F(SeasonTest, ItemPickupsAndPowerupRunsPerLevel) {
  const demotools::WireFormat format;
  const std::vector<std::string_view> models = {"maps/dm2.bsp", "progs/player.mdl",
                                                "progs/armor.mdl", "progs/quaddama.mdl",
                                                "maps/b_shell0.bsp"};
  const auto sound = [&](int32_t entity, int32_t index, double x) {
    return PlaySound(format, entity, 3, index, x, 0, 40);
  };
  const auto kill = [](std::string_view victim, std::string_view killer) {
    return Prints({std::string(victim), " was nailed by ", std::string(killer), "\n"});
  };
  const std::vector<Bytes> blocks = {
      ServerInfo(15, 4, 1, "Standard", models,
                 {"items/armor1.wav", "items/damage.wav", "weapons/lock4.wav"}) +
          UpdateName(0, "Alice") + UpdateName(1, "Bob") +
          SpawnBaseline(format, 10, 3, 2, 0, 0, 0) + SpawnBaseline(format, 11, 3, 2, 1000, 0, 0) +
          SpawnBaseline(format, 12, 4, 0, 2000, 0, 0) + SpawnBaseline(format, 13, 5, 0, 3000, 0, 0),
      Time(1) + sound(1, 1, 0) + sound(3, 1, 1000),
      Time(3) + sound(2, 3, 3000),
      Time(5) + sound(1, 2, 2000),
      Time(8) + kill("Bob", "Alice"),
      Time(12) + kill("Alice", "Bob"),
      Time(20),
      ServerInfo(15, 4, 1, "Mod", models, {"mod/armor.wav"}) + UpdateName(0, "Alice") +
          SpawnBaseline(format, 10, 3, 2, 0, 0, 0),
      Time(1) + sound(1, 1, 0) + kill("Alice", "Alice"),
      Time(10),
  };
  Write("items.dem", DemoOfBlocks(blocks));
  const RunResult run = Run({"--db", "s.db", "items.dem"});
  ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  const std::string db = dir_ / "s.db";
  EXPECT_EQ(Query(db, "SELECT number, item_figures FROM levels ORDER BY number"),
            (Rows{{"1", "1"}, {"2", "0"}}));
  EXPECT_EQ(Query(db, "SELECT l.number, i.name, coalesce(p.name, 'none'), item, count FROM "
                      "item_pickups i JOIN levels l ON l.id = i.level LEFT JOIN level_players p "
                      "ON p.id = i.player ORDER BY l.number, i.name, item"),
            (Rows{{"1", "Alice", "Alice", "quad", "1"},
                  {"1", "Alice", "Alice", "red_armor", "1"},
                  {"1", "Bob", "Bob", "ammunition", "1"},
                  {"1", "slot 2", "none", "red_armor", "1"}}));
  EXPECT_EQ(Query(db, "SELECT l.number, powerup, p.name, holder_name, pickup_time, end_time, "
                      "ended_by, renewals, r.kills, r.deaths FROM powerups r JOIN levels l ON "
                      "l.id = r.level JOIN level_players p ON p.id = r.holder"),
            (Rows{{"1", "quad", "Alice", "Alice", "5.0", "12.0", "death", "0", "1", "1"}}));
  // The README's query of quad frags per player.
  EXPECT_EQ(Query(db, "SELECT p.name, sum(r.kills) FROM powerups r JOIN level_players p ON p.id "
                      "= r.holder WHERE r.powerup = 'quad' GROUP BY p.name ORDER BY 2 DESC"),
            (Rows{{"Alice", "1"}}));
}

TEST_F(SeasonTest, TheRealDemosPerLevelFiguresAreTheirJsonReports) {
  const std::string demos = SharedDemos();
  if (!LinkSharedDemos()) GTEST_SKIP() << "the shared demos are not at " << demos;
  const RunResult run = Run({"--db", "s.db", ".", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  const std::string db = dir_ / "s.db";
  EXPECT_EQ(Query(db, "PRAGMA foreign_key_check"), Rows{});
  int compared = 0;
  size_t itemRows = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    if (entry.path().extension() != ".json") continue;
    const Json report = Json::parse(ReadFile(entry.path()));
    const std::string name = report["demo"]["name"].get<std::string>();
    EXPECT_EQ(One(db, "SELECT sha256 || ' ' || complete FROM demos WHERE name = '" + name + "'"),
              report["demo"]["sha256"].get<std::string>() + " " +
                  (report["demo"]["complete"].get<bool>() ? "1" : "0"));
    const Json& levels = report["levels"];
    for (size_t l = 0; l < levels.size(); ++l) {
      const Json& level = levels[l];
      const std::string where = "d.name = '" + name + "' AND l.number = " + std::to_string(l + 1);
      EXPECT_EQ(Query(db, "SELECT map_file, printf('%.6f', match_start), printf('%.6f', "
                          "match_end), item_figures FROM levels l JOIN demos d ON d.id = l.demo "
                          "WHERE " + where),
                (Rows{{level["map"].get<std::string>(), Fixed6(level["match"]["start"]),
                       Fixed6(level["match"]["end"]),
                       level["item_figures"].get<bool>() ? "1" : "0"}}))
          << name << " level " << l + 1;
      Rows expected;
      for (const Json& p : level["players"]) {
        const Json& winners = level["winners"];
        const bool won = std::find(winners.begin(), winners.end(), p["player"]) != winners.end();
        expected.push_back({report["players"][p["player"].get<size_t>()]["name"].get<std::string>(),
                            p["frags"].dump(), p["deaths"].dump(), p["suicides"].dump(),
                            p["score"].dump(), p["team_kills"].dump(),
                            p["kill_command_suicides"].dump(),
                            p["server"].is_null() ? "NULL" : p["server"]["frags"].dump(),
                            won ? "1" : "0"});
      }
      EXPECT_EQ(Query(db, "SELECT p.name, frags, deaths, suicides, score, team_kills, "
                          "kill_command_suicides, server_frags, won FROM level_players p JOIN "
                          "levels l ON l.id = p.level JOIN demos d ON d.id = l.demo WHERE " +
                              where + " ORDER BY p.id"),
                expected)
          << name << " level " << l + 1;
      size_t events = 0;
      for (const Json& e : report["events"]) events += e["level"].get<size_t>() == l + 1;
      EXPECT_EQ(One(db, "SELECT count(*) FROM events e JOIN levels l ON l.id = e.level JOIN demos "
                        "d ON d.id = l.demo WHERE " + where),
                std::to_string(events))
          << name << " level " << l + 1;
      // The item pickups per taker and class, and the powerup runs in their order.
      Rows items;
      for (const Json& taker : level["items"]) {
        for (const auto& [item, count] : taker["counts"].items()) {
          if (count.get<int>() > 0) {
            items.push_back({taker["player"].get<std::string>(), item, count.dump()});
          }
        }
      }
      std::sort(items.begin(), items.end());
      itemRows += items.size();
      EXPECT_EQ(Query(db, "SELECT i.name, item, count FROM item_pickups i JOIN levels l ON l.id "
                          "= i.level JOIN demos d ON d.id = l.demo WHERE " + where +
                              " ORDER BY i.name, item"),
                items)
          << name << " level " << l + 1;
      Rows runs;
      for (const Json& r : level["powerups"]) {
        runs.push_back({r["powerup"].get<std::string>(), r["holder"].get<std::string>(),
                        Fixed6(r["pickup"]), Fixed6(r["end"]), r["ended_by"].get<std::string>(),
                        r["renewals"].dump(), r["kills"].dump(), r["deaths"].dump()});
      }
      EXPECT_EQ(Query(db, "SELECT powerup, holder_name, printf('%.6f', pickup_time), "
                          "printf('%.6f', end_time), ended_by, renewals, r.kills, r.deaths FROM "
                          "powerups r JOIN levels l ON l.id = r.level JOIN demos d ON d.id = "
                          "l.demo WHERE " + where + " ORDER BY r.id"),
                runs)
          << name << " level " << l + 1;
      // A taker or holder who is a player of the level is that player's row.
      EXPECT_EQ(One(db, "SELECT count(*) FROM (SELECT i.level, player, i.name_raw FROM "
                        "item_pickups i UNION ALL SELECT r.level, holder, holder_raw FROM "
                        "powerups r) t JOIN levels l ON l.id = t.level JOIN demos d ON d.id = "
                        "l.demo JOIN level_players p ON p.level = l.id AND p.name_raw = "
                        "t.name_raw WHERE (t.player IS NOT p.id) AND " + where),
                "0")
          << name << " level " << l + 1;
      ++compared;
    }
  }
  EXPECT_GE(compared, 10);  // the nine demos' levels
  EXPECT_GT(itemRows, 0u);  // they hold no powerup: the written demo's test has the runs
  // Each demo's SHA-256 is its file's, whoever hashed which of its chunks: with one worker the
  // writer takes most of them, with many the workers as they read.
  const RunResult one = Run({"--db", "one.db", "-j", "1", "."});
  ASSERT_EQ(one.exitCode, 0) << one.console << one.errors;
  int hashed = 0;
  for (const auto& entry : fs::directory_iterator(demos)) {
    if (entry.path().extension() != ".dem") continue;
    const std::string name = entry.path().filename().string();
    const std::string digest = demotools::Sha256Hex(ReadFile(entry.path()));
    const std::string where = "SELECT sha256 FROM demos WHERE name = '" + name + "'";
    EXPECT_EQ(One(db, where), digest) << name;
    EXPECT_EQ(One(dir_ / "one.db", where), digest) << name;
    ++hashed;
  }
  EXPECT_GE(hashed, 9);
}

// An import without side reports reads neither the view nor the followed player's status and
// damage, which only the recording player's figures of the JSON report and the page need: every
// row it stores is the row of an import with --json, which reads them all.
TEST_F(SeasonTest, AnImportWithoutSideReportsStoresTheRowsOfOneThatReadsEverything) {
  const std::string demos = SharedDemos();
  if (!LinkSharedDemos()) GTEST_SKIP() << "the shared demos are not at " << demos;
  for (const auto& args : {std::vector<std::string>{"--db", "plain.db", "-j", "1", "."},
                           std::vector<std::string>{"--db", "full.db", "-j", "1", ".", "--json"}}) {
    const RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  }
  const std::string plain = dir_ / "plain.db";
  const std::string full = dir_ / "full.db";
  const Rows tables =
      Query(plain, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  ASSERT_EQ(tables, Query(full, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  size_t rows = 0;
  for (const std::vector<std::string>& table : tables) {
    // In the order of each table's key: the same rows come in the same order. When a demo was
    // imported is the one value of its own.
    const std::string all =
        table[0] == "demos" ? "SELECT id, name, path, sha256, bytes, modified, complete, protocol, "
                              "blocks FROM demos"
                            : "SELECT * FROM " + table[0];
    const Rows plainRows = Query(plain, all);
    EXPECT_EQ(plainRows, Query(full, all)) << table[0];
    rows += plainRows.size();
  }
  EXPECT_GT(std::stoi(One(plain, "SELECT count(*) FROM item_pickups")), 0);
  EXPECT_GT(rows, 500u);
}

}  // namespace
