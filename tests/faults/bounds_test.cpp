// Memory and time bounds of both programs, measured on generated demos of growing size: the
// analyzer's peak memory grows linearly with the obituaries (the kill log), the dump tool's not
// at all, and the run time of every shape of input grows linearly with its size. The figures are
// printed for the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/fault_demo.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace faults {
namespace {

using namespace demobytes;

// Under AddressSanitizer freed memory stays resident in its quarantine, so a program's peak
// resident size follows all it ever allocated; the memory figures are then printed, not judged.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryFiguresHold = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif
#else
constexpr bool kMemoryFiguresHold = true;
#endif

// Writes a demo of `blocks` blocks, block i holding the messages that makeBlock(i) returns.
bool WriteBlocks(const std::string& path, int64_t blocks,
                 const std::function<Bytes(int64_t)>& makeBlock) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeaderLine;
  for (int64_t i = 0; i < blocks; ++i) out << Block(makeBlock(i));
  return static_cast<bool>(out.flush());
}

constexpr const char* kPlayers[] = {"Ranger", "Vex", "Reaper3Bot", "Quadzilla"};
constexpr const char* kPhrases[] = {" was nailed by ", " rides ", " ate 2 loads of ", " eats "};
constexpr int kObituariesPerBlock = 10;

// A game of four players: every block a Time message and ten one-print obituaries.
bool WriteObituaryDemo(const std::string& path, int64_t obituaries) {
  return WriteBlocks(path, obituaries / kObituariesPerBlock, [](int64_t block) {
    Bytes messages = Time(static_cast<float>(block) * 0.5f);
    for (int k = 0; k < kObituariesPerBlock; ++k) {
      const int64_t n = block * kObituariesPerBlock + k;
      messages += Print(std::string(kPlayers[n % 4]) + kPhrases[n / 4 % 4] + kPlayers[(n + 1) % 4] +
                        (n % 7 == 0 ? "'s rocket\n" : "\n"));
    }
    return messages;
  });
}

// A game in which every obituary names a new victim, so the roster grows to `players`.
bool WriteCrowdDemo(const std::string& path, int64_t players) {
  return WriteBlocks(path, players, [](int64_t i) {
    return Time(static_cast<float>(i)) + Print("p" + std::to_string(i) + " was nailed by Ranger\n");
  });
}

struct Measured {
  double seconds = 0;
  int64_t peakMemoryKb = 0;
  int64_t fileBytes = 0;
};

Measured RunOn(const char* program, const std::vector<std::string>& args, const e2e::TempDir& dir,
               int expectedExit) {
  e2e::RunLimits limits;
  limits.deadlineSeconds = 600;
  const e2e::RunResult run = e2e::RunProgram(program, args, dir.path(), limits);
  EXPECT_EQ(run.exitCode, expectedExit) << run.console.substr(0, 300);
  return {run.seconds, run.peakMemoryKb, 0};
}

TEST(Bounds, AnalyzerMemoryIsLinearInTheObituaries) {
  e2e::TempDir dir;
  constexpr int64_t kSmall = 100000;
  constexpr int64_t kLarge = 1000000;
  ASSERT_TRUE(WriteObituaryDemo(dir / "small.dem", kSmall));
  ASSERT_TRUE(WriteObituaryDemo(dir / "large.dem", kLarge));
  const Measured small = RunOn(MORVANE_BIN, {"small"}, dir, 0);
  const Measured large = RunOn(MORVANE_BIN, {"large"}, dir, 0);
  const double bytesPerObituary =
      static_cast<double>(large.peakMemoryKb - small.peakMemoryKb) * 1024 / (kLarge - kSmall);
  std::printf(
      "morvane: %lld obituaries %.2f s %lld KB; %lld obituaries %.2f s %lld KB; "
      "%.1f bytes per obituary\n",
      static_cast<long long>(kSmall), small.seconds, static_cast<long long>(small.peakMemoryKb),
      static_cast<long long>(kLarge), large.seconds, static_cast<long long>(large.peakMemoryKb),
      bytesPerObituary);
  if (kMemoryFiguresHold) {
    EXPECT_LT(bytesPerObituary, 100);
  }

  // The dump tool keeps nothing per message.
  const Measured smallDump = RunOn(MSGDUMP_BIN, {"small", "all"}, dir, 0);
  const Measured largeDump = RunOn(MSGDUMP_BIN, {"large", "all"}, dir, 0);
  std::printf("msgdump: %lld KB and %lld KB peak\n", static_cast<long long>(smallDump.peakMemoryKb),
              static_cast<long long>(largeDump.peakMemoryKb));
  if (kMemoryFiguresHold) {
    EXPECT_LT(largeDump.peakMemoryKb - smallDump.peakMemoryKb, 4096);
  }
}

TEST(Bounds, ManyPlayersCostMemoryLinearInThePlayers) {
  e2e::TempDir dir;
  constexpr int64_t kSmall = 400;
  constexpr int64_t kLarge = 1600;
  ASSERT_TRUE(WriteCrowdDemo(dir / "small.dem", kSmall));
  ASSERT_TRUE(WriteCrowdDemo(dir / "large.dem", kLarge));
  const Measured small = RunOn(MORVANE_BIN, {"small"}, dir, 0);
  const Measured large = RunOn(MORVANE_BIN, {"large"}, dir, 0);
  const double bytesPerPlayer =
      static_cast<double>(large.peakMemoryKb - small.peakMemoryKb) * 1024 / (kLarge - kSmall);
  std::printf(
      "morvane: %lld players %.2f s %lld KB; %lld players %.2f s %lld KB; "
      "%.0f bytes per player\n",
      static_cast<long long>(kSmall), small.seconds, static_cast<long long>(small.peakMemoryKb),
      static_cast<long long>(kLarge), large.seconds, static_cast<long long>(large.peakMemoryKb),
      bytesPerPlayer);
  // Square tables of 1600 players would take 20 KB for every added one.
  if (kMemoryFiguresHold) {
    EXPECT_LT(bytesPerPlayer, 4096);
  }
}

TEST(Bounds, TheJsonReportKeepsTheAnalyzersMemoryLinear) {
  e2e::TempDir dir;
  constexpr int64_t kSmallGame = 100000;
  constexpr int64_t kLargeGame = 1000000;
  constexpr int64_t kSmallCrowd = 400;
  constexpr int64_t kLargeCrowd = 1600;
  ASSERT_TRUE(WriteObituaryDemo(dir / "small.dem", kSmallGame));
  ASSERT_TRUE(WriteObituaryDemo(dir / "large.dem", kLargeGame));
  ASSERT_TRUE(WriteCrowdDemo(dir / "few.dem", kSmallCrowd));
  ASSERT_TRUE(WriteCrowdDemo(dir / "many.dem", kLargeCrowd));
  const Measured small = RunOn(MORVANE_BIN, {"small", "--json"}, dir, 0);
  const Measured large = RunOn(MORVANE_BIN, {"large", "--json"}, dir, 0);
  const Measured few = RunOn(MORVANE_BIN, {"few", "--json"}, dir, 0);
  const Measured many = RunOn(MORVANE_BIN, {"many", "--json"}, dir, 0);
  const double bytesPerObituary =
      static_cast<double>(large.peakMemoryKb - small.peakMemoryKb) * 1024 / (kLargeGame - kSmallGame);
  const double bytesPerPlayer =
      static_cast<double>(many.peakMemoryKb - few.peakMemoryKb) * 1024 / (kLargeCrowd - kSmallCrowd);
  std::printf("morvane --json: %.1f bytes per obituary (%.2f s for %lld), %.0f bytes per player "
              "(%.2f s for %lld)\n",
              bytesPerObituary, large.seconds, static_cast<long long>(kLargeGame), bytesPerPlayer,
              many.seconds, static_cast<long long>(kLargeCrowd));
  // The JSON's figures of every event come on top of the kill log, and those of every player on
  // top of the record; a square kill matrix of 1600 players would take 13 KB for every added one.
  if (kMemoryFiguresHold) {
    EXPECT_LT(bytesPerObituary, 100);
    EXPECT_LT(bytesPerPlayer, 8192);
  }
}

// One shape of input at two sizes, a factor 4 apart.
struct Shape {
  const char* what;
  std::function<bool(const std::string& path, int64_t units)> write;
  int64_t units;  // of the smaller demo
  int expectedExit;
};

TEST(Bounds, RunTimeIsLinearInTheDemoSize) {
  const Shape shapes[] = {
      {"obituaries", WriteObituaryDemo, 250000, 0},
      {"blocks of one message",
       [](const std::string& path, int64_t units) {
         return WriteBlocks(path, units, [](int64_t) { return NoOp(); });
       },
       250000, 0},
      {"texts of 64 KB, cut to 255",
       [](const std::string& path, int64_t units) {
         return WriteBlocks(path, units, [](int64_t i) {
           return Print(Bytes(65536, static_cast<char>('a' + i % 26)) + "\n");
         });
       },
       64, 0},
      {"invalid ids to the end of the file",
       [](const std::string& path, int64_t units) {
         return WriteFile(path, Bytes(kHeaderLine) + BlockHeaderBytes(2147483647) +
                                    Bytes(static_cast<size_t>(units), '\x22'));
       },
       1 << 20, 100},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    e2e::TempDir dir;
    ASSERT_TRUE(shape.write(dir / "small.dem", shape.units));
    ASSERT_TRUE(shape.write(dir / "large.dem", shape.units * 4));
    for (const char* program : {MSGDUMP_BIN, MORVANE_BIN}) {
      const bool dump = program == std::string(MSGDUMP_BIN);
      std::vector<std::string> small{"small"};
      std::vector<std::string> large{"large"};
      if (dump) {
        small.push_back("all");
        large.push_back("all");
      }
      const Measured s = RunOn(program, small, dir, shape.expectedExit);
      const Measured l = RunOn(program, large, dir, shape.expectedExit);
      std::printf("%s, %s: %.3f s, then %.3f s for 4 times the size\n",
                  dump ? "msgdump" : "morvane", shape.what, s.seconds, l.seconds);
      // A linear run takes about 4 times as long, a quadratic one 16 times; start-up costs blur
      // the shortest runs.
      if (l.seconds > 0.1) {
        EXPECT_LT(l.seconds / s.seconds, 10);
      }
    }
  }
}

}  // namespace
}  // namespace faults
