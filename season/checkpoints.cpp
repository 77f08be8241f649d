// The writer of bench/season.sh's import of 100 demos with -j 8 was its bottleneck: 90 to 100 ms
// of the 100 to 110 ms of the import went to its commits, with up to 47 finished demos waiting,
// and a checkpoint on the committing connection took 25 ms of it, mostly the two syncs. With the
// checkpoints here the writer's commits of those demos took 0.45 to 0.55 ms a demo instead of
// 0.60 to 0.75 (bench_micro's BM_SeasonCommitBackgroundCheckpoints against BM_SeasonCommit, wall
// time, medians of nine runs of each, load average 7 to 10). The checkpoint on close stays the
// writer's, so that the file is whole when the program ends. The syncs of the log between
// checkpoints leave that last checkpoint little to write: the close of bench/season.sh's import
// with -j 8 took 3.0 ms instead of 5.7, and the thread's checkpoints 1.2 to 1.6 ms instead of 5
// (medians of eleven runs of each in turn, load average 3 to 4; a sync every 64 KB gained no
// more, 3.2 ms).
#include "season/checkpoints.h"

#include <algorithm>

namespace season {

BackgroundCheckpoints::BackgroundCheckpoints(sqlite3* writer, const std::string& path)
    : writer_(writer) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
  // A connection that has read nothing does not know the file's log, and checkpoints none: it
  // reads the schema once.
  if (sqlite3_open_v2(path.c_str(), &own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_busy_timeout(own_, 5000) != SQLITE_OK ||
      sqlite3_exec(own_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    sqlite3_close(own_);
    own_ = nullptr;
    return;
  }
  int pageBytes = 4096;
  sqlite3_stmt* pageSize = nullptr;
  if (sqlite3_prepare_v2(own_, "PRAGMA page_size", -1, &pageSize, nullptr) == SQLITE_OK &&
      sqlite3_step(pageSize) == SQLITE_ROW) {
    pageBytes = std::max(sqlite3_column_int(pageSize, 0), 512);
  }
  sqlite3_finalize(pageSize);
  syncPages_ = std::max(kSyncedLogBytes / pageBytes, 1);
  // The hook replaces SQLite's own checkpoints on the writer's commits.
  sqlite3_wal_hook(writer_, OnCommit, this);
  thread_ = std::thread([this] { Run(); });
}

BackgroundCheckpoints::~BackgroundCheckpoints() {
  if (own_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_wal_autocheckpoint(writer_, kLogPages);
  sqlite3_close(own_);
}

int BackgroundCheckpoints::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

int BackgroundCheckpoints::synced() const {
  std::lock_guard lock(mutex_);
  return synced_;
}

int BackgroundCheckpoints::OnCommit(void* self, sqlite3* db, const char* name, int pages) {
  auto* checkpoints = static_cast<BackgroundCheckpoints*>(self);
  bool catchUp = false;
  bool wake = false;
  {
    std::lock_guard lock(checkpoints->mutex_);
    if (pages < checkpoints->syncedPages_) checkpoints->syncedPages_ = 0;  // it started over
    checkpoints->logPages_ = pages;
    if (checkpoints->copied_) {
      checkpoints->copied_ = false;
      catchUp = true;
      checkpoints->syncedPages_ = pages;  // the writer's checkpoint syncs it
    } else if (pages >= kLogPages && !checkpoints->running_) {
      checkpoints->due_ = wake = true;
    } else if (!checkpoints->running_ && !checkpoints->syncing_ &&
               pages - checkpoints->syncedPages_ >= checkpoints->syncPages_) {
      checkpoints->syncDue_ = wake = true;
    }
  }
  if (catchUp) {
    // The log holds only what was committed while the thread copied the rest: copied too, the
    // next commit starts the log over.
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else if (wake) {
    checkpoints->wake_.notify_one();
  }
  return SQLITE_OK;
}

// Through SQLite's handle, which syncs as its own syncs of the log do; and no descriptor of the
// file is opened and closed here (a close drops the process's POSIX locks on a file).
void BackgroundCheckpoints::SyncLog() {
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(own_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
      log != nullptr && log->pMethods != nullptr) {
    log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
  }
}

void BackgroundCheckpoints::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return due_ || syncDue_ || stop_; });
    if (stop_) return;
    if (due_) {
      due_ = syncDue_ = false;
      running_ = true;
      lock.unlock();
      // Copies what the log holds without waiting for any reader or writer; the log is synced
      // first.
      int logged = 0;
      sqlite3_wal_checkpoint_v2(own_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, nullptr);
      lock.lock();
      running_ = false;
      copied_ = true;
      syncedPages_ = std::max(logged, 0);
      ++taken_;
    } else {
      syncDue_ = false;
      syncing_ = true;
      const int pages = logPages_;
      lock.unlock();
      // A sync of its own adds nothing the log's frames and checkpoints rely on: it only puts on
      // the disk earlier what the next checkpoint's sync would.
      SyncLog();
      lock.lock();
      syncing_ = false;
      syncedPages_ = pages;
      ++synced_;
    }
  }
}

}  // namespace season
