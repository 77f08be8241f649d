#include "season/gathered_log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace season {

namespace {

// Bytes handed to the default VFS at one call: it takes no more than 128 KiB at a time, as SQLite
// itself never writes more than a page and its header (a 177 KB write came back as a full disk).
constexpr size_t kWriteBytes = 64 * 1024;

sqlite3_vfs* base = nullptr;  // the default VFS, which does the work

// A log file: the default VFS's own file, after the writes gathered for it.
struct GatheredLog {
  sqlite3_file file;     // first: what SQLite holds (pMethods are the ones below)
  sqlite3_file* real;    // the default VFS's file, in the same allocation
  std::string pending;   // bytes to write at pendingAt, in order
  sqlite3_int64 pendingAt = 0;
  bool writeAfterNext = false;  // the last write was the header of a commit's last frame
};

constexpr size_t kRealOffset =
    (sizeof(GatheredLog) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

GatheredLog& Log(sqlite3_file* file) { return *reinterpret_cast<GatheredLog*>(file); }

int Flush(GatheredLog& log) {
  int rc = SQLITE_OK;
  for (size_t at = 0; at < log.pending.size() && rc == SQLITE_OK; at += kWriteBytes) {
    const size_t bytes = std::min(log.pending.size() - at, kWriteBytes);
    rc = log.real->pMethods->xWrite(log.real, log.pending.data() + at, static_cast<int>(bytes),
                                    log.pendingAt + static_cast<sqlite3_int64>(at));
  }
  log.pending.clear();
  return rc;
}

// A method that writes what is gathered first, then does the default VFS's work.
template <auto Method, typename... Args>
int AfterFlush(sqlite3_file* file, Args... args) {
  GatheredLog& log = Log(file);
  const int rc = Flush(log);
  if (rc != SQLITE_OK) return rc;
  return (log.real->pMethods->*Method)(log.real, args...);
}

int Close(sqlite3_file* file) {
  GatheredLog& log = Log(file);
  const int flushed = Flush(log);
  const int rc = log.real->pMethods->xClose(log.real);
  log.~GatheredLog();
  return flushed != SQLITE_OK ? flushed : rc;
}

int Write(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 offset) {
  GatheredLog& log = Log(file);
  if (!log.pending.empty() &&
      offset != log.pendingAt + static_cast<sqlite3_int64>(log.pending.size())) {
    const int rc = Flush(log);
    if (rc != SQLITE_OK) return rc;
  }
  if (log.pending.empty()) log.pendingAt = offset;
  const auto* byte = static_cast<const unsigned char*>(data);
  log.pending.append(reinterpret_cast<const char*>(byte), static_cast<size_t>(bytes));
  if (log.writeAfterNext) {
    // The page of a commit's last frame: the commit is whole, and goes to the file before SQLite
    // publishes it.
    log.writeAfterNext = false;
    return Flush(log);
  }
  if (bytes == kLogFrameHeaderBytes && (byte[4] | byte[5] | byte[6] | byte[7]) != 0) {
    log.writeAfterNext = true;
  }
  if (log.pending.size() >= static_cast<size_t>(kGatheredLogBytes)) return Flush(log);
  return SQLITE_OK;
}

int SectorSize(sqlite3_file* file) {
  GatheredLog& log = Log(file);
  return log.real->pMethods->xSectorSize(log.real);
}

int DeviceCharacteristics(sqlite3_file* file) {
  GatheredLog& log = Log(file);
  return log.real->pMethods->xDeviceCharacteristics(log.real);
}

const sqlite3_io_methods kLogMethods = {
    1,
    Close,
    AfterFlush<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>,
    Write,
    AfterFlush<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
    AfterFlush<&sqlite3_io_methods::xSync, int>,
    AfterFlush<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
    AfterFlush<&sqlite3_io_methods::xLock, int>,
    AfterFlush<&sqlite3_io_methods::xUnlock, int>,
    AfterFlush<&sqlite3_io_methods::xCheckReservedLock, int*>,
    AfterFlush<&sqlite3_io_methods::xFileControl, int, void*>,
    SectorSize,
    DeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  if ((flags & SQLITE_OPEN_WAL) == 0) return base->xOpen(base, name, file, flags, outFlags);
  auto* log = new (file) GatheredLog{};
  log->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  log->real->pMethods = nullptr;
  const int rc = base->xOpen(base, name, log->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (log->real->pMethods != nullptr) log->real->pMethods->xClose(log->real);
    log->~GatheredLog();
    file->pMethods = nullptr;
    return rc;
  }
  log->file.pMethods = &kLogMethods;
  return SQLITE_OK;
}

}  // namespace

bool RegisterGatheredLogVfs() {
  static const bool registered = [] {
    base = sqlite3_vfs_find(nullptr);
    if (base == nullptr) return false;
    static sqlite3_vfs vfs = *base;
    vfs.szOsFile = static_cast<int>(kRealOffset) + base->szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = kGatheredLogVfs;
    vfs.xOpen = Open;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  return registered;
}

}  // namespace season
