// Builds a large demo from real ones for the throughput runs: the header line of the first demo,
// then the blocks of all demos in turn, over and over, until the file reaches the size asked for.
// Blocks are copied whole (their 16-byte head and their message bytes) and never altered. With
// --obituary-every N, a block of our own follows every N real blocks: print messages carrying one
// obituary line, split over several prints the way a game server sends them.
//
//   bench_make_demo [--size BYTES] [--obituary-every N] OUTPUT DEMO...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/obituary_prints.h"
#include "support/coding.h"

namespace {

constexpr size_t kBlockHeadSize = 16;

struct SourceDemo {
  std::string name;
  std::string bytes;
  std::string headerLine;              // up to and including the first byte 10
  std::vector<std::string_view> blocks;  // each block's head and messages
};

uint32_t LittleEndianWord(const char* p) {
  return demotools::DecodeFixed32(reinterpret_cast<const uint8_t*>(p));
}

void AppendWord(std::string& out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
}

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "bench_make_demo: %s\n", text.c_str());
  std::exit(2);
}

SourceDemo LoadDemo(const std::string& path) {
  SourceDemo demo;
  demo.name = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  demo.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  size_t lineEnd = demo.bytes.find('\n');
  if (lineEnd == std::string::npos) Fail(path + " has no header line");
  demo.headerLine = demo.bytes.substr(0, lineEnd + 1);
  size_t pos = lineEnd + 1;
  const std::string_view all(demo.bytes);
  while (pos + kBlockHeadSize <= all.size()) {
    const int32_t size = static_cast<int32_t>(LittleEndianWord(all.data() + pos));
    if (size < 0 || pos + kBlockHeadSize + static_cast<size_t>(size) > all.size()) break;
    demo.blocks.push_back(all.substr(pos, kBlockHeadSize + static_cast<size_t>(size)));
    pos += kBlockHeadSize + static_cast<size_t>(size);
  }
  if (demo.blocks.empty()) Fail(path + " has no whole block");
  if (pos != all.size()) {
    std::fprintf(stderr, "bench_make_demo: %s: %zu bytes after the last whole block left out\n",
                 path.c_str(), all.size() - pos);
  }
  return demo;
}

// A block of print messages (id 8, text, zero byte) carrying obituary number n; view angles 0.
std::string ObituaryBlock(uint64_t n) {
  std::string messages;
  for (const std::string& print : bench::ObituaryPrints(n)) {
    messages.push_back('\x08');
    messages += print;
    messages.push_back('\0');
  }
  std::string block;
  AppendWord(block, static_cast<uint32_t>(messages.size()));
  for (int i = 0; i < 3; ++i) AppendWord(block, 0);
  return block + messages;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t targetSize = uint64_t{256} << 20;
  uint64_t obituaryEvery = 0;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--size" || arg == "--obituary-every") && i + 1 < argc) {
      const uint64_t value = std::strtoull(argv[++i], nullptr, 10);
      (arg == "--size" ? targetSize : obituaryEvery) = value;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() < 2) {
    Fail("usage: bench_make_demo [--size BYTES] [--obituary-every N] OUTPUT DEMO...");
  }
  std::vector<SourceDemo> demos;
  for (size_t i = 1; i < paths.size(); ++i) demos.push_back(LoadDemo(paths[i]));

  std::FILE* out = std::fopen(paths[0].c_str(), "wb");
  if (out == nullptr) Fail("cannot create " + paths[0]);
  std::string pending = demos[0].headerLine;
  uint64_t written = 0;
  uint64_t realBlocks = 0;
  uint64_t obituaries = 0;
  auto emit = [&](std::string_view bytes) {
    pending.append(bytes);
    written += bytes.size();
    if (pending.size() >= (1u << 20)) {
      if (std::fwrite(pending.data(), 1, pending.size(), out) != pending.size()) {
        Fail("cannot write " + paths[0]);
      }
      pending.clear();
    }
  };
  written = pending.size();
  while (written < targetSize) {
    for (const SourceDemo& demo : demos) {
      for (std::string_view block : demo.blocks) {
        if (written >= targetSize) break;
        emit(block);
        ++realBlocks;
        if (obituaryEvery > 0 && realBlocks % obituaryEvery == 0) {
          emit(ObituaryBlock(obituaries));
          ++obituaries;
        }
      }
    }
  }
  if (std::fwrite(pending.data(), 1, pending.size(), out) != pending.size() ||
      std::fclose(out) != 0) {
    Fail("cannot write " + paths[0]);
  }
  std::printf("%s: %llu bytes, %llu real blocks, %llu obituaries\n", paths[0].c_str(),
              static_cast<unsigned long long>(written), static_cast<unsigned long long>(realBlocks),
              static_cast<unsigned long long>(obituaries));
  return 0;
}
