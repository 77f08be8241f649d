#include "season/store.h"

#include <ctime>

#include "season/gathered_log.h"

namespace season {

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& file) {
  throw DatabaseError{kDatabaseErrorExitCode,
                      "morvane: database " + file + ": " + sqlite3_errmsg(db) + "."};
}

[[noreturn]] void Refuse(const std::string& file, const std::string& why) {
  throw DatabaseError{kRefusedDatabaseExitCode,
                      "morvane: " + file + " " + why + "; it was left as it was."};
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void BindOptional(Statement& s, int at, const std::optional<int32_t>& value) {
  if (value) {
    s.Bind(at, int64_t{*value});
  } else {
    s.BindNull(at);
  }
}

void BindOptional(Statement& s, int at, const std::optional<double>& value) {
  if (value) {
    s.Bind(at, *value);
  } else {
    s.BindNull(at);
  }
}

std::string_view EventKindKey(analyzer::EventKind kind) {
  switch (kind) {
    case analyzer::EventKind::kKill:
      return "kill";
    case analyzer::EventKind::kSuicide:
      return "suicide";
    case analyzer::EventKind::kTeamKill:
      return "team_kill";
  }
  return "kill";
}

// Rows of one table inserted kRowsAtOnce to a statement ("INSERT ... VALUES (...), (...), ..."),
// the last few one by one: every sqlite3_step of an insert costs as much again as the row it
// writes. The writer's commits of bench/season.sh's 100 demos took 21.7 to 24.1 ms with a level's
// obituaries, item rows and weapon rows so, and 27.8 to 28.2 with a statement a row (bench_micro
// --benchmark_filter=SeasonCommitBackgroundCheckpoints, medians of five, three times each in
// turn); 8, 32 and 64 rows to a statement were slower than 16.
constexpr size_t kRowsAtOnce = 16;

struct RowInserts {
  RowInserts(sqlite3* db, std::string_view table, std::string_view names, int count,
             const std::string& file)
      : columns(count),
        one(db, Sql(table, names, count, 1), file),
        many(db, Sql(table, names, count, kRowsAtOnce), file) {}

  // The insert of `rows` rows of the `count` columns `names`.
  static std::string Sql(std::string_view table, std::string_view names, int count, size_t rows) {
    std::string row = "(";
    for (int i = 0; i < count; ++i) row += i == 0 ? "?" : ", ?";
    row += ")";
    std::string sql = "INSERT INTO " + std::string(table) + " (" + std::string(names) + ") VALUES ";
    for (size_t r = 0; r < rows; ++r) sql += (r == 0 ? "" : ", ") + row;
    return sql;
  }

  // Inserts `rows` rows; bindRow(statement, first, i) binds row i's columns as parameters
  // first + 1 to first + columns.
  template <typename BindRow>
  void Insert(size_t rows, BindRow&& bindRow) {
    size_t i = 0;
    for (; i + kRowsAtOnce <= rows; i += kRowsAtOnce) {
      for (size_t k = 0; k < kRowsAtOnce; ++k) bindRow(many, static_cast<int>(k) * columns, i + k);
      many.Run();
    }
    for (; i < rows; ++i) {
      bindRow(one, 0, i);
      one.Run();
    }
  }

  const int columns;
  Statement one;
  Statement many;
};

// SQLite keeps no count of its memory (nothing here reads it): the count takes a lock of the
// whole library around every allocation, and the writer's commits of bench/season.sh's 100 demos
// took 33 to 36 ms without it against 39 to 40 (bench_micro's
// BM_SeasonCommitBackgroundCheckpoints, the two in turn, three times each, load average 6).
// Before any connection is opened; once SQLite is in use it refuses the change, which is harmless.
bool ConfigureSqlite() {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return true;
}

// The pages of a new database. A demo's commit rewrites the last page of each table and index it
// adds to, about as many pages whatever their size: the first 20 demos of bench/season.sh's set
// wrote 2.04 MB of log with SQLite's 4096-byte pages and 0.83 MB with these, so that every sync
// of the log, every checkpoint and the deletion of the log on closing have less than half as
// much to do (the close of the set's import with -j 8 took 5.7 ms instead of 8.9, its one
// catch-up checkpoint 4.0 instead of 6.0; medians of eleven runs of each in turn, load average 3
// to 4). The season page and JSON of 1000 games read them as fast (0.34 to 0.38 s either way),
// and a commit costs the same (bench_micro's BM_SeasonCommit, 33 to 35 ms of processor time for
// 100 demos in both).
constexpr int kPageBytes = 1024;

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql, const std::string& file)
    : db_(db), file_(file) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
      SQLITE_OK) {
    Fail(db, file);
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int at, int64_t value) {
  sqlite3_bind_int64(statement_, at, value);
  return *this;
}
Statement& Statement::Bind(int at, double value) {
  sqlite3_bind_double(statement_, at, value);
  return *this;
}
Statement& Statement::Bind(int at, std::string_view text) {
  sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  return *this;
}
Statement& Statement::BindBlob(int at, std::string_view bytes) {
  sqlite3_bind_blob(statement_, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  return *this;
}
Statement& Statement::BindNull(int at) {
  sqlite3_bind_null(statement_, at);
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const std::string message = sqlite3_errmsg(db_);
  Reset();  // and no binding left to bytes that may go away
  throw DatabaseError{kDatabaseErrorExitCode, "morvane: database " + file_ + ": " + message + "."};
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

SeasonStore::SeasonStore(const std::string& path, int busyMilliseconds, LogWrites logWrites)
    : path_(path), busyMilliseconds_(busyMilliseconds) {
  static const bool configured = ConfigureSqlite();
  (void)configured;
  const char* vfs = logWrites == LogWrites::kGathered && RegisterGatheredLogVfs()
                        ? kGatheredLogVfs
                        : nullptr;
  // One thread uses the connection (the writer of an import): SQLite's locks around every call
  // are left out.
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      vfs) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError{kDatabaseErrorExitCode, "morvane: database " + path + ": " + message + "."};
  }
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, busyMilliseconds);
  try {
    CheckOrCreate();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SeasonStore::~SeasonStore() {
  statements_.reset();  // finalized before the connection closes
  if (db_) sqlite3_close(db_);
}

void SeasonStore::Execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, path_);
}

void SeasonStore::UseWriteAheadLog() {
  constexpr int kPauseMilliseconds = 5;
  for (int waited = 0;; waited += kPauseMilliseconds) {
    const int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= busyMilliseconds_) Fail(db_, path_);
    const timespec pause{0, kPauseMilliseconds * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

void SeasonStore::CheckOrCreate() {
  // Reading the schema is the first access to the file: one that is no SQLite database fails here.
  auto objects = [&] {
    sqlite3_stmt* count = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema", -1, &count, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(count);
    const int64_t found = rc == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    if (rc == SQLITE_NOTADB) Refuse(path_, "is not a database of morvane's seasons");
    if (rc != SQLITE_ROW) Fail(db_, path_);
    return found;
  };
  const int64_t found = objects();
  // In WAL mode a commit is then written but not synced: a crash of the program, or of the
  // machine, keeps the database consistent, and the latter may lose the last demos committed.
  // The file is synced when the log is copied into it (a checkpoint), as when it is closed. Set
  // before the tables are made, whose commit then waits for no sync either.
  Execute("PRAGMA synchronous=NORMAL");
  if (found == 0) {
    // Creating the tables: another import may be doing the same, so look again once holding the
    // write lock. The page size is set before the first page is written (the journal mode's);
    // a file that has pages keeps its own.
    Execute(("PRAGMA page_size=" + std::to_string(kPageBytes)).c_str());
    UseWriteAheadLog();
    Execute("BEGIN IMMEDIATE");
    try {
      if (objects() == 0) {
        Execute(kSeasonSchemaSql);
        Statement meta(db_, "INSERT INTO meta (key, value) VALUES (?1, ?2)", path_);
        meta.Bind(1, std::string_view("application")).Bind(2, std::string_view("morvane season"));
        meta.Run();
        const std::string version = std::to_string(kSeasonSchemaVersion);
        meta.Bind(1, std::string_view("version")).Bind(2, version);
        meta.Run();
        Execute(("PRAGMA application_id=" + std::to_string(kSeasonApplicationId)).c_str());
        Execute(("PRAGMA user_version=" + std::to_string(kSeasonSchemaVersion)).c_str());
      }
      Execute("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  {
    Statement id(db_, "PRAGMA application_id", path_);
    if (!id.Step() || id.Integer(0) != kSeasonApplicationId) {
      Refuse(path_, "is a database of another program, not of morvane's seasons");
    }
  }
  int64_t version = -1;
  {
    Statement meta(db_, "SELECT value FROM meta WHERE key = 'version'", path_);
    if (meta.Step()) version = std::strtoll(meta.Text(0).c_str(), nullptr, 10);
  }
  if (version < 1) Refuse(path_, "has no schema version of morvane's seasons");
  if (version > kSeasonSchemaVersion) {
    Refuse(path_, "holds a season database of schema version " + std::to_string(version) +
                      ", newer than this morvane's " + std::to_string(kSeasonSchemaVersion));
  }
  UseWriteAheadLog();
  // The keys are not enforced on this connection (SQLite's default): an import writes a demo's
  // rows parents first, each child with the id its parent's insert returned, and deletes none, so
  // that checking every child's parents at its insert (three lookups for an obituary) would find
  // nothing; the tests check the keys of whole imports instead (PRAGMA foreign_key_check). The
  // writer's commits of bench/season.sh's demos took 0.26 ms a demo without the checks against
  // 0.35 with them (bench_micro --benchmark_filter=SeasonCommitBackgroundCheckpoints, medians of
  // five). A user's connection that deletes demos switches them on for the cascade.
}

std::unordered_set<std::string> SeasonStore::KnownDemos() {
  std::unordered_set<std::string> known;
  Statement all(db_, "SELECT sha256 FROM demos", path_);
  while (all.Step()) known.insert(all.Text(0));
  return known;
}

std::string FileKey(const std::string& name, int64_t bytes, const std::string& modified) {
  return name + '\0' + std::to_string(bytes) + '\0' + modified;
}

std::unordered_set<std::string> SeasonStore::KnownFiles() {
  std::unordered_set<std::string> known;
  Statement all(db_, "SELECT name, bytes, modified FROM demos", path_);
  while (all.Step()) known.insert(FileKey(all.Text(0), all.Integer(1), all.Text(2)));
  return known;
}

struct SeasonStore::GameStatements {
  GameStatements(sqlite3* db, const std::string& file)
      : begin(db, "BEGIN IMMEDIATE", file),
        commit(db, "COMMIT", file),
        rollback(db, "ROLLBACK", file),
        // A demo of a SHA-256 already there (added by another import meanwhile) adds no row.
        demo(db,
             "INSERT INTO demos (name, path, sha256, bytes, modified, complete, protocol, blocks, "
             "imported) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
             "ON CONFLICT (sha256) DO NOTHING",
             file),
        level(db,
              "INSERT INTO levels (demo, number, map, map_file, title, protocol, match_start, "
              "match_end, recorded_from, players, winners, item_figures) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
              file),
        player(db,
               "INSERT INTO level_players (level, name, name_raw, top_color, bottom_color, frags, "
               "deaths, suicides, score, team_kills, kill_command_suicides, server_frags, "
               "standing, frags_per_minute, deaths_per_minute, best_kill_streak, "
               "best_death_streak, won) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
               "?12, ?13, ?14, ?15, ?16, ?17, ?18)",
               file),
        weapon(db, "weapons", "player, weapon, kills, deaths", 4, file),
        event(db, "events", "level, time, kind, killer, victim, weapon, cause", 7, file),
        item(db, "item_pickups", "level, player, name, name_raw, item, count", 6, file),
        powerup(db,
                "INSERT INTO powerups (level, powerup, holder, holder_name, holder_raw, "
                "pickup_time, end_time, ended_by, renewals, kills, deaths) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                file) {}
  Statement begin;
  Statement commit;
  Statement rollback;
  Statement demo;
  Statement level;
  Statement player;
  RowInserts weapon;
  RowInserts event;
  RowInserts item;
  Statement powerup;
};

bool SeasonStore::AddGame(const GameRecord& game) {
  if (!statements_) statements_ = std::make_unique<GameStatements>(db_, path_);
  GameStatements& st = *statements_;
  st.begin.Run();
  try {
    const DemoRecord& d = game.demo;
    const std::string imported = UtcNow();
    Statement& demo = st.demo;
    demo.Bind(1, d.name).Bind(2, d.path).Bind(3, d.sha256).Bind(4, d.bytes).Bind(5, d.modified);
    demo.Bind(6, int64_t{d.complete});
    BindOptional(demo, 7, d.protocol);
    demo.Bind(8, d.blocks).Bind(9, imported);
    demo.Run();
    if (sqlite3_changes(db_) == 0) {
      st.rollback.Run();
      return false;
    }
    const int64_t demoId = sqlite3_last_insert_rowid(db_);
    Statement& level = st.level;
    Statement& player = st.player;
    Statement& powerup = st.powerup;
    std::vector<int64_t> playerIds;
    std::vector<std::pair<int64_t, const WeaponRecord*>> weapons;  // of the level's players
    for (const LevelRecord& l : game.levels) {
      level.Bind(1, demoId).Bind(2, int64_t{l.number}).Bind(3, l.map);
      level.Bind(4, l.readableMapFile).Bind(5, l.readableTitle).Bind(6, int64_t{l.protocol});
      level.Bind(7, l.matchStart).Bind(8, l.matchEnd);
      BindOptional(level, 9, l.recordedFrom);
      level.Bind(10, static_cast<int64_t>(l.players.size())).Bind(11, int64_t{l.winners});
      level.Bind(12, int64_t{l.itemFigures});
      level.Run();
      const int64_t levelId = sqlite3_last_insert_rowid(db_);
      playerIds.clear();
      weapons.clear();
      for (const LevelPlayerRecord& p : l.players) {
        player.Bind(1, levelId).Bind(2, p.readableName).BindBlob(3, p.name);
        if (p.colors) {
          player.Bind(4, int64_t{*p.colors >> 4}).Bind(5, int64_t{*p.colors & 15});
        } else {
          player.BindNull(4).BindNull(5);
        }
        player.Bind(6, int64_t{p.frags}).Bind(7, int64_t{p.deaths}).Bind(8, int64_t{p.suicides});
        player.Bind(9, int64_t{p.score}).Bind(10, int64_t{p.teamKills});
        player.Bind(11, int64_t{p.killCommandSuicides});
        BindOptional(player, 12, p.serverFrags);
        player.Bind(13, int64_t{p.standing});
        BindOptional(player, 14, p.fragsPerMinute);
        BindOptional(player, 15, p.deathsPerMinute);
        BindOptional(player, 16, p.bestKillStreak);
        BindOptional(player, 17, p.bestDeathStreak);
        player.Bind(18, int64_t{p.won});
        player.Run();
        playerIds.push_back(sqlite3_last_insert_rowid(db_));
        for (const WeaponRecord& w : p.weapons) weapons.emplace_back(playerIds.back(), &w);
      }
      st.weapon.Insert(weapons.size(), [&](Statement& statement, int first, size_t i) {
        const WeaponRecord& w = *weapons[i].second;
        statement.Bind(first + 1, weapons[i].first).Bind(first + 2, w.weapon);
        statement.Bind(first + 3, int64_t{w.kills}).Bind(first + 4, int64_t{w.deaths});
      });
      // A player's row, NULL for none.
      auto bindPlayer = [&](Statement& statement, int at, int32_t row) {
        if (row >= 0) {
          statement.Bind(at, playerIds[static_cast<size_t>(row)]);
        } else {
          statement.BindNull(at);
        }
      };
      // Text of the record, NULL when empty.
      auto bindText = [](Statement& statement, int at, const std::string& text) {
        if (text.empty()) {
          statement.BindNull(at);
        } else {
          statement.Bind(at, text);
        }
      };
      st.event.Insert(l.events.size(), [&](Statement& statement, int first, size_t i) {
        const EventRecord& e = l.events[i];
        statement.Bind(first + 1, levelId).Bind(first + 2, e.time);
        statement.Bind(first + 3, EventKindKey(e.kind));
        bindPlayer(statement, first + 4, e.killer);
        bindPlayer(statement, first + 5, e.victim);
        bindText(statement, first + 6, e.weapon);
        bindText(statement, first + 7, e.cause);
      });
      st.item.Insert(l.items.size(), [&](Statement& statement, int first, size_t i) {
        const ItemPickupRecord& r = l.items[i];
        statement.Bind(first + 1, levelId);
        bindPlayer(statement, first + 2, r.player);
        statement.Bind(first + 3, r.readableName).BindBlob(first + 4, r.name);
        statement.Bind(first + 5, r.item).Bind(first + 6, int64_t{r.count});
      });
      for (const PowerupRecord& r : l.powerups) {
        powerup.Bind(1, levelId).Bind(2, r.powerup);
        bindPlayer(powerup, 3, r.player);
        powerup.Bind(4, r.readableHolder).BindBlob(5, r.holder);
        powerup.Bind(6, r.pickup).Bind(7, r.end).Bind(8, r.endedBy);
        powerup.Bind(9, int64_t{r.renewals}).Bind(10, int64_t{r.kills});
        powerup.Bind(11, int64_t{r.deaths});
        powerup.Run();
      }
    }
    st.commit.Run();
    return true;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace season
