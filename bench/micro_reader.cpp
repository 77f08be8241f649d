// Micro-benchmarks of the demo reader's primitives: each run reads a 1 MiB stream held in memory
// through a fresh reader, chunk loads included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "demo/reader.h"

namespace {

// Times the reader's primitives over streams generated once from fixed seeds, so repeated runs
// read the same bytes. The fixed-width benchmarks share one template that makes a known number of
// reads, while the string benchmark reads until the reader has consumed the whole stream. Both
// build a new source and reader in every iteration and load the first chunk before reading.
constexpr size_t kStreamSize = 1 << 20;

const std::string& RandomBytes() {
  static const std::string bytes = [] {
    std::mt19937 random(7);
    std::string b(kStreamSize, '\0');
    for (char& c : b) c = static_cast<char>(random() & 0xFF);
    return b;
  }();
  return bytes;
}

// Texts of 4 to 60 printable bytes, each ended by a zero byte, up to the stream size.
const std::string& TextStream() {
  static const std::string bytes = [] {
    std::mt19937 random(11);
    std::string b;
    // Stopping 64 bytes short leaves room for the longest text, 60 letters and its zero byte, so
    // the stream never outgrows kStreamSize.
    while (b.size() < kStreamSize - 64) {
      const size_t length = 4 + random() % 57;
      for (size_t i = 0; i < length; ++i) b.push_back(static_cast<char>('a' + random() % 26));
      b.push_back('\0');
    }
    return b;
  }();
  return bytes;
}

// Reads the whole stream as values of `width` bytes with `read`.
template <class Read>
void ReadAll(benchmark::State& state, const std::string& bytes, int width, Read read) {
  const int64_t count = static_cast<int64_t>(bytes.size()) / width;
  for (auto _ : state) {
    demotools::MemorySource source(bytes);
    demotools::DemoReader reader(source, static_cast<int64_t>(bytes.size()), "bench");
    reader.LoadNextChunk();
    for (int64_t i = 0; i < count; ++i) benchmark::DoNotOptimize(read(reader));
  }
  state.SetBytesProcessed(state.iterations() * count * width);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_ReadByte(benchmark::State& state) {
  ReadAll(state, RandomBytes(), 1, [](demotools::DemoReader& r) { return r.ReadByte(); });
}
void BM_ReadShort(benchmark::State& state) {
  ReadAll(state, RandomBytes(), 2, [](demotools::DemoReader& r) { return r.ReadShort(); });
}
void BM_ReadLong(benchmark::State& state) {
  ReadAll(state, RandomBytes(), 4, [](demotools::DemoReader& r) { return r.ReadLong(); });
}
void BM_ReadFloat(benchmark::State& state) {
  ReadAll(state, RandomBytes(), 4, [](demotools::DemoReader& r) { return r.ReadFloat(); });
}
void BM_ReadCoord(benchmark::State& state) {
  ReadAll(state, RandomBytes(), 2, [](demotools::DemoReader& r) { return r.ReadCoord(); });
}
void BM_ReadAngle(benchmark::State& state) {
  ReadAll(state, RandomBytes(), 1, [](demotools::DemoReader& r) { return r.ReadAngle(); });
}

void BM_ReadString(benchmark::State& state) {
  const std::string& bytes = TextStream();
  int64_t texts = 0;
  for (auto _ : state) {
    demotools::MemorySource source(bytes);
    demotools::DemoReader reader(source, static_cast<int64_t>(bytes.size()), "bench");
    reader.LoadNextChunk();
    // Restarted in each pass, so after the loop it holds the texts of a single pass, which the
    // item count multiplies by the iterations.
    texts = 0;
    while (reader.totalConsumed() < reader.fileSize()) {
      benchmark::DoNotOptimize(reader.ReadString());
      ++texts;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.SetItemsProcessed(state.iterations() * texts);
}

BENCHMARK(BM_ReadByte);
BENCHMARK(BM_ReadShort);
BENCHMARK(BM_ReadLong);
BENCHMARK(BM_ReadFloat);
BENCHMARK(BM_ReadCoord);
BENCHMARK(BM_ReadAngle);
BENCHMARK(BM_ReadString);

}  // namespace
