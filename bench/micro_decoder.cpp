// Micro-benchmarks of message decoding over the blocks of the real demos beside the project
// (MORVANE_SHARED, or ../shared from the source tree): decoding only, and with every dump line
// written to a sink that drops it; then the whole block loop with its progress figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "demo/reader.h"
#include "frontend/console.h"
#include "frontend/demo_scan.h"
#include "messages/block_loop.h"
#include "messages/decoder.h"
#include "support/files.h"

namespace {

// Counts what it is given and keeps nothing.
class DroppingSink final : public demotools::ByteSink {
 public:
  bool Write(const char*, size_t n) override {
    bytes += n;
    return true;
  }
  size_t bytes = 0;
};

std::string LoadSharedDemo(const std::string& name) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  std::ifstream in(base + "/demos/" + name + ".dem", std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

demotools::DumpSwitches Switches(bool all) {
  demotools::DumpSwitches switches{};
  if (all) switches.fill(true);
  return switches;
}

// Every block of the demo through the decoder's block loop, without the console.
void BM_DecodeBlocks(benchmark::State& state, const char* name, bool dumpAll) {
  const std::string demo = LoadSharedDemo(name);
  if (demo.empty()) {
    state.SkipWithError("the shared demos are not there");
    return;
  }
  const demotools::DumpSwitches switches = Switches(dumpAll);
  DroppingSink sink;
  for (auto _ : state) {
    demotools::TextOutput output(sink, "bench");
    demotools::MemorySource source(demo);
    demotools::DemoReader reader(source, static_cast<int64_t>(demo.size()), "bench");
    demotools::MessageDecoder decoder(reader, output, switches, nullptr);
    demotools::BlockLoop loop(decoder);
    reader.LoadNextChunk();
    reader.SkipHeaderLine();
    while (reader.totalConsumed() < reader.fileSize()) {
      const demotools::BlockHeader header = reader.ReadBlockHeader();
      loop.DecodeBlockMessages(header.blockSize, [] {});
    }
    output.Flush();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(demo.size()));
  state.counters["dump_bytes_per_run"] =
      static_cast<double>(sink.bytes) / static_cast<double>(state.iterations());
}

// The whole block loop, progress figure included, with the console on a sink that drops it.
void BM_ScanDemo(benchmark::State& state, const char* name, bool dumpAll) {
  const std::string demo = LoadSharedDemo(name);
  if (demo.empty()) {
    state.SkipWithError("the shared demos are not there");
    return;
  }
  const demotools::DumpSwitches switches = Switches(dumpAll);
  DroppingSink sink;
  DroppingSink consoleSink;
  demotools::Console console(consoleSink, false);
  for (auto _ : state) {
    demotools::TextOutput output(sink, "bench");
    demotools::MemorySource source(demo);
    demotools::DemoReader reader(source, static_cast<int64_t>(demo.size()), "bench");
    demotools::MessageDecoder decoder(reader, output, switches, nullptr);
    demotools::ScanDemo(reader, decoder, console, dumpAll ? &output : nullptr);
    output.Flush();
    console.Flush();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(demo.size()));
}

BENCHMARK_CAPTURE(BM_DecodeBlocks, vektar_demo1, "vektar_demo1", false);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qfm_demo1, "qfm_demo1", false);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qfm_demo2, "qfm_demo2", false);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qfm_demo3, "qfm_demo3", false);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qfm_demo2_dump_all, "qfm_demo2", true);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qfm_demo3_dump_all, "qfm_demo3", true);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qs666_lqdm2, "qs666_lqdm2", false);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qs999_lqdm2, "qs999_lqdm2", false);
BENCHMARK_CAPTURE(BM_DecodeBlocks, qs999_lqdm2_dump_all, "qs999_lqdm2", true);
BENCHMARK_CAPTURE(BM_ScanDemo, qfm_demo2, "qfm_demo2", false);
BENCHMARK_CAPTURE(BM_ScanDemo, qfm_demo2_dump_all, "qfm_demo2", true);

}  // namespace
