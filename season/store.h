// The season database: a SQLite file of the tables of schema/season.sql, created when missing,
// written in WAL mode with one transaction per demo, and refused when it is another program's
// database or of a newer schema version.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "season/game_record.h"

namespace season {

// The schema version this program writes and reads; a database of a higher one is refused.
inline constexpr int kSeasonSchemaVersion = 1;

// PRAGMA application_id of a season database: "MVSS".
inline constexpr int kSeasonApplicationId = 0x4d565353;

// Exit code when the database is another program's file or of a newer schema version.
inline constexpr int kRefusedDatabaseExitCode = 6;

// Exit code when the database could not be read or written (SQLite's reason in the message).
inline constexpr int kDatabaseErrorExitCode = 101;

// A database that cannot be used: the exit code and the one console line that says why.
struct DatabaseError {
  int code = kDatabaseErrorExitCode;
  std::string message;
};

// The text of schema/season.sql, built into the program.
extern const char kSeasonSchemaSql[];

// A prepared SQLite statement, finalized with its owner.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql, const std::string& file);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Binds the parameter numbered from 1; std::nullopt-like absence is BindNull. Text and bytes
  // are not copied: they must stay as they are until the statement is reset (Run, Reset).
  Statement& Bind(int at, int64_t value);
  Statement& Bind(int at, double value);
  Statement& Bind(int at, std::string_view text);
  Statement& BindBlob(int at, std::string_view bytes);
  Statement& BindNull(int at);
  // Steps once: true while a row stands ready, false when done; throws DatabaseError on failure.
  bool Step();
  // Steps to the end and resets the statement for its next use.
  void Run();
  // Resets for the next use, bindings cleared.
  void Reset();
  int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  double Real(int column) const { return sqlite3_column_double(statement_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string Text(int column) const;
  sqlite3_stmt* statement() const { return statement_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  const std::string& file_;
};

// What tells a file apart before it is read: its name, size and time, as one key.
std::string FileKey(const std::string& name, int64_t bytes, const std::string& modified);

// One connection to the season database; it serves one thread at a time (no locks of SQLite's
// own around its calls).
class SeasonStore {
 public:
  // How the connection writes the write-ahead log: its writes gathered into one a commit
  // (season/gathered_log.h), or each frame's as SQLite makes them.
  enum class LogWrites { kGathered, kPlain };

  // Opens the database, creating the file and its tables when it is missing or empty; throws
  // DatabaseError (kRefusedDatabaseExitCode) for another program's file or a newer version, with
  // nothing changed in it. Waits up to `busyMilliseconds` for another import's transaction.
  explicit SeasonStore(const std::string& path, int busyMilliseconds = 60000,
                       LogWrites logWrites = LogWrites::kGathered);
  ~SeasonStore();
  SeasonStore(const SeasonStore&) = delete;
  SeasonStore& operator=(const SeasonStore&) = delete;

  // The SHA-256 of every demo in the database.
  std::unordered_set<std::string> KnownDemos();
  // FileKey of every demo in the database.
  std::unordered_set<std::string> KnownFiles();
  // Adds the demo's rows in one transaction; false (and nothing written) when a demo of the same
  // SHA-256 is already there, which another import may have added meanwhile.
  bool AddGame(const GameRecord& game);

  sqlite3* db() const { return db_; }
  const std::string& path() const { return path_; }
  // Runs SQL without results; throws DatabaseError on failure.
  void Execute(const char* sql);
  // Sets the write-ahead log, trying again while another connection holds the file: changing the
  // journal mode is refused at once when busy, not after the busy timeout as other statements.
  void UseWriteAheadLog();

 private:
  void CheckOrCreate();

  std::string path_;
  sqlite3* db_ = nullptr;
  int busyMilliseconds_ = 0;
  // The statements of AddGame, prepared at its first call and kept for the next demos (a tenth
  // of the writer's time of an import of the bench's 100 demos went to preparing them anew).
  struct GameStatements;
  std::unique_ptr<GameStatements> statements_;
};

}  // namespace season
