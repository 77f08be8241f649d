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

// 100 demos, the real ones in turn each under a SHA-256 of its own, committed into a new database
// file one transaction each, as the writer of bench/season.sh's import does; with `background`,
// its checkpoints on a thread of their own, as an import takes them. The opening of the file and
// its last checkpoint, when it closes, are not timed.
void SeasonCommit(benchmark::State& state, bool background) {
  std::vector<season::GameRecord> records = RealRecords();
  if (records.empty()) {
    state.SkipWithError("the shared demos are not there");
    return;
  }
  constexpr int kDemos = 100;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("micro_season_" + std::to_string(getpid()) + ".db"))
                               .string();
  auto remove = [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  };
  for (auto _ : state) {
    state.PauseTiming();
    remove();
    {
      season::SeasonStore store(path);
      std::optional<season::BackgroundCheckpoints> checkpoints;
      if (background) checkpoints.emplace(store.db(), store.path());
      state.ResumeTiming();
      for (int i = 0; i < kDemos; ++i) {
        season::GameRecord& record = records[static_cast<size_t>(i) % records.size()];
        record.demo.sha256 = demotools::Sha256Hex(std::to_string(i));
        store.AddGame(record);
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  remove();
  state.SetItemsProcessed(state.iterations() * kDemos);
}

void BM_SeasonCommit(benchmark::State& state) { SeasonCommit(state, false); }
void BM_SeasonCommitBackgroundCheckpoints(benchmark::State& state) { SeasonCommit(state, true); }

// The fixed costs of an import, beside its commits: the creation of a new database file and its
// close with nothing in it, and the close of one just written with 100 demos as above (the last
// checkpoint, and the log's deletion).
void BM_SeasonCreateAndClose(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("micro_season_new_" + std::to_string(getpid()) + ".db"))
                               .string();
  auto remove = [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  };
  for (auto _ : state) {
    state.PauseTiming();
    remove();
    state.ResumeTiming();
    const season::SeasonStore store(path);
  }
  remove();
}

void BM_SeasonCloseAfterCommits(benchmark::State& state) {
  std::vector<season::GameRecord> records = RealRecords();
  if (records.empty()) {
    state.SkipWithError("the shared demos are not there");
    return;
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("micro_season_close_" + std::to_string(getpid()) + ".db"))
                               .string();
  auto remove = [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  };
  for (auto _ : state) {
    state.PauseTiming();
    remove();
    {
      std::optional<season::SeasonStore> store(std::in_place, path);
      std::optional<season::BackgroundCheckpoints> checkpoints(std::in_place, store->db(),
                                                               store->path());
      for (int i = 0; i < 100; ++i) {
        season::GameRecord& record = records[static_cast<size_t>(i) % records.size()];
        record.demo.sha256 = demotools::Sha256Hex(std::to_string(i));
        store->AddGame(record);
      }
      state.ResumeTiming();
      checkpoints.reset();
      store.reset();
    }
  }
  remove();
}

}  // namespace

BENCHMARK(BM_Sha256Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256Hardware)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonCommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeasonCommitBackgroundCheckpoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeasonCreateAndClose)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeasonCloseAfterCommits)->Unit(benchmark::kMillisecond)->UseRealTime();
