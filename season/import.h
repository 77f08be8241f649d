// The import of many demos into the season database: worker threads analyze whole demos, each
// on its own with a companion thread that hashes the demo as it is read, while the calling thread
// alone writes, committing each demo's games in a transaction of its own, and shows the progress
// as demos and bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console.h"
#include "season/game_record.h"
#include "season/hash_handoff.h"
#include "season/store.h"
#include "support/files.h"

namespace season {

// One demo file to import.
struct DemoFile {
  std::string path;  // as found
  demotools::FileEntry entry;
};

// The files below a directory whose names end in ".dem" in any case, in byte order of their
// paths; subdirectories are searched as well (links to directories are not followed).
std::vector<DemoFile> DemoFilesIn(const std::string& directory);

// What the analysis of one demo gave.
struct AnalyzedDemo {
  int code = 0;                      // as the analyzer's run of the demo exits: 0, 100 when cut, ...
  std::optional<GameRecord> record;  // none when nothing of the demo could be read
  std::string console;               // the lines its analysis wrote to its console
  std::string errors;                // the lines it wrote for standard error (a refusal)
};

// Analyzes one demo into the record of its games; called from several worker threads at once,
// each with its own console (no progress, polled for the interrupt). Without `hash` the analysis
// reads the file and its one read takes the SHA-256 into the record; with one it reads the file
// through the hash (PendingHash::Attach), which another thread may be taking meanwhile, and
// leaves the record's SHA-256 to the import, taking the digest (Finish) only when an output of
// its own shows it.
using AnalyzeDemoFunction =
    std::function<AnalyzedDemo(const DemoFile&, PendingHash*, demotools::Console&)>;

// What an import did.
struct ImportCounts {
  int64_t demos = 0;    // given
  int64_t added = 0;    // committed, cut ones included
  int64_t cut = 0;      // committed as incomplete
  int64_t skipped = 0;  // already in the database (the same SHA-256), or twice in this run
  int64_t failed = 0;   // not readable as a demo at all
  int firstFailure = 0; // the exit code of the first that failed
  bool interrupted = false;
};

// Imports the files with `jobs` worker threads (at least one). A file whose name, size and time
// are those of a demo in the database is hashed first and skipped when its SHA-256 is known;
// every other file is hashed as its analysis reads it: by its worker's companion, or by its worker
// (a demo of the size read ahead on threads, in its one read), and
// skipped when the SHA-256 turns out to be known (a copy under another name). An interrupt stops the workers;
// the demo being committed is committed whole, later ones are not, and the counts say so. Each
// demo's console lines go to `console`, its lines for standard error to `errors`, in the order the
// demos are finished.
// `store` gives the database, waiting for it to be opened if need be; with `nothingKnown` (a file
// being created) the workers begin before it is open, and the calling thread opens it before
// anything else, stopping them when that throws.
ImportCounts ImportDemos(const std::function<SeasonStore&()>& store, bool nothingKnown,
                         const std::vector<DemoFile>& files, int jobs,
                         const AnalyzeDemoFunction& analyze, demotools::Console& console,
                         demotools::Console& errors);

// The summary line of an import: "12 demos: 10 added (1 cut), 2 already in the database, 0 failed."
std::string ImportSummary(const ImportCounts& counts);

}  // namespace season
