#include "season/gathered_log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "season/checkpoints.h"
#include "season/store.h"
#include "season/test_games.h"

namespace season {
namespace {

namespace fs = std::filesystem;

// A connection of SQLite's default VFS, as another program or import has it.
class PlainConnection {
 public:
  explicit PlainConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  }
  ~PlainConnection() { sqlite3_close(db_); }
  // The rows of a query, a line each, columns separated by '|'; "error: ..." when it fails.
  std::string Rows(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return std::string("error: ") + sqlite3_errmsg(db_);
    }
    std::string rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        rows += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows += '\n';
    }
    if (rc != SQLITE_DONE) rows = std::string("error: ") + sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class GatheredLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gathered_log_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Each demo's commit is in the log before any other connection can see it: another program's
// connection reads every demo's rows right after its commit, as the checkpoints' thread copies
// the log meanwhile. Commits small and large (beyond kGatheredLogBytes, written in several goes)
// and a refused demo in between leave the rows the plain form's commits leave.
TEST_F(GatheredLogTest, EveryCommitIsReadByAnotherConnectionAsThePlainFormWritesIt) {
  ASSERT_TRUE(RegisterGatheredLogVfs());
  // Kills of the demos in turn: about 20 KB, 180 KB and 400 KB of log.
  const std::vector<int> kills = {3, 4000, 9000, 3, 9000, 4000, 1, 4000, 4000, 4000, 4000};
  const char* const kEvents =
      "SELECT d.name, l.number, e.time, e.kind, k.name, v.name, e.weapon FROM events e "
      "JOIN levels l ON l.id = e.level JOIN demos d ON d.id = l.demo "
      "JOIN level_players k ON k.id = e.killer JOIN level_players v ON v.id = e.victim "
      "ORDER BY d.name, e.time, e.weapon";
  std::string rowsOfForm[2];
  for (const SeasonStore::LogWrites form :
       {SeasonStore::LogWrites::kGathered, SeasonStore::LogWrites::kPlain}) {
    SCOPED_TRACE(form == SeasonStore::LogWrites::kGathered ? "gathered" : "plain");
    const std::string path =
        (dir_ / (form == SeasonStore::LogWrites::kGathered ? "gathered.db" : "plain.db")).string();
    {
      SeasonStore store(path, 60000, form);
      const BackgroundCheckpoints checkpoints(store.db(), store.path());
      const PlainConnection other(path);
      int64_t events = 0;
      for (size_t i = 0; i < kills.size(); ++i) {
        ASSERT_TRUE(store.AddGame(GameOfKills(static_cast<int>(i), kills[i])));
        if (i == 3) {
          ASSERT_FALSE(store.AddGame(GameOfKills(1, kills[1]))) << "a demo already there";
        }
        events += kills[i];
        ASSERT_EQ(other.Rows("SELECT count(*), (SELECT count(*) FROM events) FROM demos"),
                  std::to_string(i + 1) + "|" + std::to_string(events) + "\n")
            << "after demo " << i;
      }
      rowsOfForm[form == SeasonStore::LogWrites::kPlain] = other.Rows(kEvents);
    }
    const PlainConnection closed(path);
    EXPECT_EQ(closed.Rows("PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(closed.Rows(kEvents), rowsOfForm[form == SeasonStore::LogWrites::kPlain]);
  }
  EXPECT_EQ(rowsOfForm[0], rowsOfForm[1]);
  EXPECT_NE(rowsOfForm[0].find("d10.dem|1|"), std::string::npos);
}

}  // namespace
}  // namespace season
