#include "season/import.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "frontend/demo_prefetch.h"
#include "season/checkpoints.h"
#include "support/files.h"
#include "support/run_end.h"
#include "support/sha256.h"
#include "support/text.h"

namespace season {

namespace {

namespace fs = std::filesystem;

bool EndsWithDem(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".dem";
}

// True for a demo whose hash its analysis may feed through a ring: a regular file of a known
// size, smaller than the demos that are read ahead on threads of their own (whose reads go
// their own way; those are hashed as they are read).
bool HashesThroughRing(const DemoFile& file) {
  return file.entry.isRegular && file.entry.size >= 0 &&
         file.entry.size < demotools::DemoPrefetchSettings().minimumDemoSize;
}

// One finished demo, handed from a worker to the writer.
struct Finished {
  size_t file = 0;
  bool skipped = false;
  AnalyzedDemo analyzed;
};

std::string Megabytes(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

std::vector<DemoFile> DemoFilesIn(const std::string& directory) {
  std::vector<DemoFile> files;
  std::error_code error;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                      error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code statError;
    if (!entry.is_regular_file(statError) || !EndsWithDem(entry.path().filename().string())) {
      continue;
    }
    demotools::FileEntry found = demotools::LookUpFile(entry.path().string());
    if (found.error == 0) files.push_back({entry.path().string(), found});
  }
  std::sort(files.begin(), files.end(),
            [](const DemoFile& a, const DemoFile& b) { return a.path < b.path; });
  return files;
}

ImportCounts ImportDemos(const std::function<SeasonStore&()>& openStore, bool nothingKnown,
                         const std::vector<DemoFile>& files, int jobs,
                         const AnalyzeDemoFunction& analyze, demotools::Console& console,
                         demotools::Console& errors) {
  ImportCounts counts;
  counts.demos = static_cast<int64_t>(files.size());
  SeasonStore* store = nothingKnown ? nullptr : &openStore();
  std::unordered_set<std::string> known;
  std::unordered_set<std::string> knownFiles;
  if (store != nullptr) {
    known = store->KnownDemos();
    knownFiles = store->KnownFiles();
  }
  std::optional<BackgroundCheckpoints> checkpoints;
  std::mutex mutex;  // guards known, done and the wake-up of the writer
  std::condition_variable ready;
  std::deque<Finished> done;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> interrupted{false};

  auto work = [&] {
    std::unique_ptr<HashRing> ring;  // the chunks of a demo's hash, kept from demo to demo
    std::optional<HashCompanion> companion;  // hashes them beside the analysis
    demotools::StringSink sink;
    demotools::Console quiet(sink, false, nullptr);
    quiet.HideProgress();
    while (!stop) {
      const size_t at = next++;
      if (at >= files.size()) break;
      Finished finished;
      finished.file = at;
      try {
        const DemoFile& file = files[at];
        const std::string name = fs::path(file.path).filename().string();
        // A file of a known name, size and time is most likely known: its hash alone tells.
        if (knownFiles.count(FileKey(name, file.entry.size,
                                     demotools::FormatUtcTime(file.entry.modified))) != 0) {
          const std::string sha256 = FileSha256(file.path);
          std::lock_guard lock(mutex);
          finished.skipped = known.count(sha256) != 0;
        }
        if (!finished.skipped) {
          if (HashesThroughRing(file)) {
            if (!ring) {
              ring = std::make_unique<HashRing>();
              companion.emplace();
            }
            auto hash = std::make_shared<PendingHash>(*ring, file.path);
            companion->Follow(hash);
            // Whatever ends the analysis, the companion reads the ring no more before it is used
            // again.
            struct SettleHash {
              PendingHash& hash;
              ~SettleHash() { hash.Settle(); }
            } settleHash{*hash};
            finished.analyzed = analyze(file, hash.get(), quiet);
            if (finished.analyzed.record) finished.analyzed.record->demo.sha256 = hash->Finish();
          } else {
            finished.analyzed = analyze(file, nullptr, quiet);
          }
        }
      } catch (const demotools::RuntimeError& error) {
        finished.analyzed.code = error.code;
        finished.analyzed.console = demotools::RuntimeErrorText(error) + "\r\n";
      } catch (const demotools::Interrupted&) {
        interrupted = true;
        stop = true;
        ready.notify_all();
        break;
      }
      quiet.Flush();
      finished.analyzed.console.insert(0, sink.bytes);
      sink.bytes.clear();
      {
        std::lock_guard lock(mutex);
        done.push_back(std::move(finished));
      }
      ready.notify_all();
    }
  };
  const size_t workers =
      std::clamp<size_t>(static_cast<size_t>(std::max(jobs, 1)), 1, std::max<size_t>(files.size(), 1));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers; ++i) threads.emplace_back(work);

  int64_t totalBytes = 0;
  for (const DemoFile& f : files) totalBytes += f.entry.size;
  int64_t bytesDone = 0;
  size_t finishedCount = 0;
  auto showProgress = [&] {
    if (console.progressHidden()) return;
    console.Write("\r" + std::to_string(finishedCount) + "/" + std::to_string(files.size()) +
                  " demos  " + Megabytes(bytesDone) + "/" + Megabytes(totalBytes) + " MB  ");
    console.FlushWhenDue();
  };
  bool shown = false;  // the console shows the interrupt
  try {
    if (store == nullptr) store = &openStore();
    checkpoints.emplace(store->db(), store->path());
    showProgress();
    while (finishedCount < files.size()) {
      Finished finished;
      {
        std::unique_lock lock(mutex);
        ready.wait_for(lock, std::chrono::milliseconds(50),
                       [&] { return !done.empty() || stop.load(); });
        if (stop) break;
        if (done.empty()) {
          lock.unlock();
          demotools::PollConsole(console);  // nothing to commit: a look at the console
          continue;
        }
        finished = std::move(done.front());
        done.pop_front();
        // A copy of a demo met before in this run or already in the database.
        AnalyzedDemo& a = finished.analyzed;
        if (a.record && !known.insert(a.record->demo.sha256).second) {
          finished.skipped = true;
          a = AnalyzedDemo{};
        }
      }
      demotools::PollConsole(console);
      AnalyzedDemo& a = finished.analyzed;
      if (!a.console.empty()) {
        console.StartLine();
        console.Write(a.console);
      }
      if (!a.errors.empty()) {
        console.StartLine();
        console.Flush();
        errors.Write(a.errors);
        errors.Flush();
      }
      if (finished.skipped) {
        ++counts.skipped;
      } else if (a.record) {
        if (store->AddGame(*a.record)) {
          ++counts.added;
          if (!a.record->demo.complete) ++counts.cut;
        } else {
          ++counts.skipped;  // another import added it meanwhile
        }
      } else {
        ++counts.failed;
        if (counts.firstFailure == 0) counts.firstFailure = a.code;
      }
      ++finishedCount;
      bytesDone += files[finished.file].entry.size;
      showProgress();
    }
  } catch (const demotools::Interrupted&) {
    interrupted = true;
    shown = true;  // the poll showed it
  } catch (...) {
    stop = true;
    for (std::thread& t : threads) t.join();
    throw;
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  if (!shown && demotools::InterruptCame(console)) interrupted = shown = true;
  if (interrupted && !shown) {
    // A worker's poll took the request, on its own console.
    console.StartLine();
    console.Line("^C");
  }
  counts.interrupted = interrupted;
  if (!console.progressHidden()) console.StartLine();
  console.Flush();
  return counts;
}

std::string ImportSummary(const ImportCounts& c) {
  return std::to_string(c.demos) + (c.demos == 1 ? " demo: " : " demos: ") +
         std::to_string(c.added) + " added (" + std::to_string(c.cut) + " cut), " +
         std::to_string(c.skipped) + " already in the database, " + std::to_string(c.failed) +
         " failed.";
}

}  // namespace season
