// The import writer's writes to the write-ahead log, gathered into one write a commit.
//
// SQLite writes each frame of the log as two writes: its 24-byte header, then the page. A commit
// of one demo of bench/season.sh's set writes about 26 frames of 1024-byte pages, so 52 writes:
// the writer of the set's import made 5475 writes to its files, 218 with the log's gathered. Its
// commits of the 100 demos with -j 8 took 22.8 to 24.4 ms instead of 25.3 to 29.0 (three runs of
// each), and the import 40.2 ms instead of 41.1 (medians of fifteen runs of the two in turn, load
// average 0.3; 46.1 against 46.7 at load 4). The writer is what bounds that import: its workers
// are done no more than a millisecond before its last commit.
//
// SQLite's log format: a 32-byte header, then frames of a header and a page:
//
//   offset 0   page number
//   offset 4   for the last frame of a commit, the database's size in pages after it; else 0
//   offset 8   salts and checksums (16 bytes)
//   offset 24  the page
//
// The log file of a connection opened through kGatheredLogVfs keeps the writes that follow one
// another in memory and writes them at once: when the page after a commit's last frame header
// arrives (so a commit is in the file before SQLite publishes it in the log's index, which other
// connections read the log by), and before anything else is done with the file (a read, a sync,
// a truncation, its size, a lock, a file control, a close) or a write that does not follow on.
// Every other file of the connection is the default VFS's own.
#pragma once

namespace season {

// The name of the VFS that gathers the log's writes (registered on first use, not as default).
inline constexpr const char kGatheredLogVfs[] = "morvane-gathered-log";

// Registers the VFS once; false when SQLite refused it (the caller opens with the default).
bool RegisterGatheredLogVfs();

// The log file's header, and each frame's before its page.
inline constexpr int kLogHeaderBytes = 32;
inline constexpr int kLogFrameHeaderBytes = 24;

// Gathered bytes beyond which they are written at once, whatever comes next.
inline constexpr int kGatheredLogBytes = 256 * 1024;

}  // namespace season
