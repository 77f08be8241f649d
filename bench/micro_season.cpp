// Micro-benchmarks of the season import's two costs beyond the analysis: the SHA-256 of every byte
// read (the compression function, plain and on the SHA extensions), and the writer's commit of
// each demo's rows, over the records of the real demos beside the project (MORVANE_SHARED, or
// ../shared from the source tree).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "apps/morvane/analysis_run.h"
#include "frontend/console.h"
#include "season/checkpoints.h"
#include "season/game_record.h"
#include "season/store.h"
#include "support/sha256.h"

namespace {

constexpr size_t kHashedBytes = size_t{16} << 20;

const std::vector<uint8_t>& HashedBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(kHashedBytes);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    return b;
  }();
  return bytes;
}

// The compression function over the bytes, in one of its two forms.
void Sha256Compress(benchmark::State& state,
                    void (*compress)(std::array<uint32_t, 8>&, const uint8_t*, size_t)) {
  const std::vector<uint8_t>& bytes = HashedBytes();
  std::array<uint32_t, 8> digest{};
  for (auto _ : state) {
    compress(digest, bytes.data(), bytes.size() / 64);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Sha256Plain(benchmark::State& state) {
  Sha256Compress(state, demotools::Sha256CompressPlain);
}

void BM_Sha256Hardware(benchmark::State& state) {
  if (!demotools::Sha256HardwareAvailable()) {
    state.SkipWithError("the processor has no SHA extensions");
    return;
  }
  Sha256Compress(state, demotools::Sha256CompressHardware);
}

// The records of the real demos, as the workers of an import hand them to the writer.
const std::vector<season::GameRecord>& RealRecords() {
  static const std::vector<season::GameRecord> records = [] {
    std::vector<season::GameRecord> out;
    const char* shared = std::getenv("MORVANE_SHARED");
    const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base + "/demos", error)) {
      if (entry.path().extension() != ".dem") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string demo((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      demotools::StringSink sink;
      demotools::Console console(sink, false, nullptr);
      console.HideProgress();
      std::string report;
      analyzer::GameFigures figures;
      morvane::AnalyzeBytes(demo, 0, 0, report, console, nullptr,
                            demotools::TextView::kCodePage437, nullptr, &figures);
      figures.demo.name = entry.path().filename().string();
      out.push_back(season::GameRecordOf(figures, entry.path().string()));
    }
    return out;
  }();
  return records;
}

// A database file in the temporary directory, removed with its log before each use and at the end.
class ScratchDatabase {
 public:
  ScratchDatabase()
      : path_((std::filesystem::temp_directory_path() /
               ("micro_season_" + std::to_string(getpid()) + ".db"))
                  .string()) {}
  ~ScratchDatabase() { Remove(); }
  const std::string& Fresh() {
    Remove();
    return path_;
  }

 private:
  void Remove() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
  }
  std::string path_;
};

constexpr int kDemos = 100;

// The real demos' records in turn, each under a SHA-256 of its own, committed one transaction each,
// as the writer of bench/season.sh's import does.
void AddDemos(season::SeasonStore& store, std::vector<season::GameRecord>& records) {
  for (int i = 0; i < kDemos; ++i) {
    season::GameRecord& record = records[static_cast<size_t>(i) % records.size()];
    record.demo.sha256 = demotools::Sha256Hex(std::to_string(i));
    store.AddGame(record);
  }
}

// What of an import of 100 demos into a new database file is timed.
enum class Timed {
  kCommits,                       // the commits, SQLite checkpointing on the committing connection
  kCommitsBackgroundCheckpoints,  // the commits, checkpoints on a thread of their own
  kClose,                         // after those, the last checkpoint and the log's deletion
};

void SeasonImport(benchmark::State& state, Timed timed) {
  std::vector<season::GameRecord> records = RealRecords();
  if (records.empty()) {
    state.SkipWithError("the shared demos are not there");
    return;
  }
  ScratchDatabase file;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<season::SeasonStore> store(std::in_place, file.Fresh());
    std::optional<season::BackgroundCheckpoints> checkpoints;
    if (timed != Timed::kCommits) checkpoints.emplace(store->db(), store->path());
    if (timed != Timed::kClose) state.ResumeTiming();
    AddDemos(*store, records);
    if (timed == Timed::kClose) {
      state.ResumeTiming();
    } else {
      state.PauseTiming();
    }
    checkpoints.reset();
    store.reset();
    if (timed != Timed::kClose) state.ResumeTiming();
  }
  if (timed != Timed::kClose) state.SetItemsProcessed(state.iterations() * kDemos);
}

void BM_SeasonCommit(benchmark::State& state) { SeasonImport(state, Timed::kCommits); }
void BM_SeasonCommitBackgroundCheckpoints(benchmark::State& state) {
  SeasonImport(state, Timed::kCommitsBackgroundCheckpoints);
}
void BM_SeasonCloseAfterCommits(benchmark::State& state) { SeasonImport(state, Timed::kClose); }

// The creation of a new database file and its close with nothing in it.
void BM_SeasonCreateAndClose(benchmark::State& state) {
  ScratchDatabase file;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string& path = file.Fresh();
    state.ResumeTiming();
    const season::SeasonStore store(path);
  }
}

}  // namespace

BENCHMARK(BM_Sha256Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256Hardware)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonCommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeasonCommitBackgroundCheckpoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeasonCreateAndClose)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeasonCloseAfterCommits)->Unit(benchmark::kMillisecond)->UseRealTime();
