#include "season/checkpoints.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "season/gathered_log.h"
#include "season/store.h"
#include "season/test_games.h"

namespace season {
namespace {

namespace fs = std::filesystem;

// A demo of one level whose obituaries fill about 180 KB of the log.
GameRecord DemoNumbered(int number) { return GameOfKills(number, 4000); }

class CheckpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("checkpoints_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Database() const { return (dir_ / "season.db").string(); }
  uintmax_t LogBytes() const { return fs::file_size(Database() + "-wal"); }
  // The bytes of the log when it holds the pages that start a checkpoint: its header, and a
  // header of 24 bytes before each page.
  static uintmax_t CheckpointBytes(SeasonStore& store) {
    Statement pageSize(store.db(), "PRAGMA page_size", store.path());
    const uintmax_t page = pageSize.Step() ? uintmax_t(pageSize.Integer(0)) : 0;
    pageSize.Reset();
    return kLogHeaderBytes +
           uintmax_t{BackgroundCheckpoints::kLogPages} * (kLogFrameHeaderBytes + page);
  }

  fs::path dir_;
};

// The writer's log grows past its checkpoint size, the thread copies it into the file, and the
// writer's next commits start the log over instead of growing it; every demo is in the file, as
// with SQLite's own checkpoints.
TEST_F(CheckpointsTest, TheLogIsCopiedAndStartedOverWhileTheWriterGoesOn) {
  SeasonStore store(Database());
  int added = 0;
  {
    const BackgroundCheckpoints checkpoints(store.db(), store.path());
    const uintmax_t checkpointBytes = CheckpointBytes(store);
    while (LogBytes() < checkpointBytes) ASSERT_TRUE(store.AddGame(DemoNumbered(added++)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (checkpoints.taken() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(checkpoints.taken(), 1);
    const uintmax_t grown = LogBytes();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddGame(DemoNumbered(added++)));
    EXPECT_EQ(LogBytes(), grown) << "the log was not started over";
  }
  EXPECT_FALSE(store.AddGame(DemoNumbered(0)));
  SeasonStore reader(Database());
  Statement count(reader.db(), "SELECT count(*), (SELECT count(*) FROM events) FROM demos",
                  reader.path());
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Integer(0), added);
  EXPECT_EQ(count.Integer(1), int64_t{added} * 4000);
  Statement check(reader.db(), "PRAGMA integrity_check", reader.path());
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
}

// A writer that never pauses still has its log started over after the thread's checkpoints:
// the log stays near its checkpoint size instead of holding every page written.
TEST_F(CheckpointsTest, TheLogOfAWriterThatNeverPausesIsStartedOver) {
  SeasonStore store(Database());
  const BackgroundCheckpoints checkpoints(store.db(), store.path());
  const uintmax_t checkpointBytes = CheckpointBytes(store);
  // Demos whose pages would fill the log five times over.
  ASSERT_TRUE(store.AddGame(DemoNumbered(0)));
  const uintmax_t demoBytes = LogBytes();
  for (uintmax_t demo = 1; demo * demoBytes < 5 * checkpointBytes; ++demo) {
    ASSERT_TRUE(store.AddGame(DemoNumbered(static_cast<int>(demo))));
  }
  EXPECT_GE(checkpoints.taken(), 1);
  EXPECT_LT(LogBytes(), 3 * checkpointBytes);
}

// Between checkpoints the thread syncs the log as it grows, and copies nothing.
TEST_F(CheckpointsTest, TheLogIsSyncedAsItGrowsBeforeItIsCopied) {
  SeasonStore store(Database());
  const BackgroundCheckpoints checkpoints(store.db(), store.path());
  const uintmax_t checkpointBytes = CheckpointBytes(store);
  int added = 0;
  while (LogBytes() < 3 * uintmax_t{BackgroundCheckpoints::kSyncedLogBytes}) {
    ASSERT_TRUE(store.AddGame(DemoNumbered(added++)));
  }
  ASSERT_LT(LogBytes(), checkpointBytes) << "the demos fill more than the log before a checkpoint";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (checkpoints.synced() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(checkpoints.synced(), 1);
  EXPECT_EQ(checkpoints.taken(), 0);
}

// A database in memory has no log to copy, and no second connection can reach it.
TEST_F(CheckpointsTest, ADatabaseInMemoryKeepsSqlitesOwn) {
  SeasonStore store(":memory:");
  const BackgroundCheckpoints checkpoints(store.db(), store.path());
  EXPECT_TRUE(store.AddGame(DemoNumbered(1)));
  EXPECT_EQ(checkpoints.taken(), 0);
}

}  // namespace
}  // namespace season
