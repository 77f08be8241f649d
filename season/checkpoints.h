// The copying of the season database's write-ahead log into the file (a checkpoint) on a thread
// and connection of its own while an import runs, so that the writer, which commits every demo,
// never waits for the disk's syncs that a checkpoint takes. SQLite checkpoints on the committing
// connection by itself otherwise, once the log holds 1000 pages. The log starts over only once
// all of it is in the file: so after each of the thread's checkpoints the writer copies what it
// committed meanwhile (its next commit's own short checkpoint), else the log of an import would
// grow by every page it wrote (about 10 MB for 400 demos of bench/season.sh's set, 25 MB with
// pages of 4096 bytes).
// Between checkpoints the thread syncs what the log holds each time it has grown by
// kSyncedLogBytes, so that neither its next checkpoint nor the last one, when the database
// closes, has much of the log left to write to the disk.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace season {

class BackgroundCheckpoints {
 public:
  // Takes over the checkpoints of `writer`, the connection to the database file at `path`; a
  // database in memory, or one whose file a second connection cannot open, keeps SQLite's own.
  BackgroundCheckpoints(sqlite3* writer, const std::string& path);
  // Waits for the checkpoint under way and gives the checkpoints back to the writer.
  ~BackgroundCheckpoints();
  BackgroundCheckpoints(const BackgroundCheckpoints&) = delete;
  BackgroundCheckpoints& operator=(const BackgroundCheckpoints&) = delete;

  // Pages of the log that start a checkpoint, as SQLite's own default.
  static constexpr int kLogPages = 1000;

  // Bytes added to the log that start a sync of it between checkpoints.
  static constexpr int kSyncedLogBytes = 128 * 1024;

  // Checkpoints taken so far, for the tests.
  int taken() const;
  // Syncs of the log between checkpoints so far, for the tests.
  int synced() const;

 private:
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
  void Run();
  // Syncs the log's file through the thread's connection (SQLite's own handle of it).
  void SyncLog();

  sqlite3* writer_;
  sqlite3* own_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  int syncPages_ = 0;     // kSyncedLogBytes in pages of the database
  bool due_ = false;      // the log is long enough for a checkpoint
  bool running_ = false;  // the thread is copying the log
  bool copied_ = false;   // it has copied it, and the writer has not caught up since
  bool syncDue_ = false;  // the log has grown by syncPages_ since it was last synced
  bool syncing_ = false;  // the thread is syncing it
  bool stop_ = false;
  int logPages_ = 0;      // the log's length at the writer's last commit
  int syncedPages_ = 0;   // its length when it was last synced
  int taken_ = 0;
  int synced_ = 0;
  std::thread thread_;
};

}  // namespace season
