// Demos whose container values are out of the ordinary, and bytes that are no demo at all, through
// the built programs: each ends with its own outcome well within a deadline.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/faults/fault_demo.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace faults {
namespace {

using namespace demobytes;

constexpr double kDeadlineSeconds = 30;

struct BadDemo {
  const char* what;
  Bytes bytes;
  int dumpExit;         // msgdump's exit code
  int analysisExit;     // morvane's exit code
  std::string dumpHas;  // a piece that msgdump's dump file must hold
  bool reported = false;  // morvane writes a report after its error: a whole block came first
};

// A block of any size field holding the given messages.
Bytes RawBlock(int32_t blockSize, const Bytes& messages) {
  return BlockHeaderBytes(blockSize) + messages;
}

// The model list of a ServerInfo whose empty closing text never comes: names up to the end.
Bytes EndlessServerInfo() {
  Bytes out = ServerInfo(15, 8, 1, "dm4", {}, {});
  out.resize(out.size() - 2);  // drop the two empty texts that close the lists
  for (int i = 0; i < 100000; ++i) AppendText(out, "progs/model" + std::to_string(i) + ".mdl");
  return out;
}

std::vector<BadDemo> BadDemos() {
  const Bytes header(kHeaderLine);
  const Bytes next = Block(Time(2.0f));
  return {
      {"block size 0: one message is still read", header + RawBlock(0, NoOp()) + next, 0, 0,
       "\r\n***Block 1, size:0 0,0,0\r\n01 - No Operation\r\n\r\n***Block 2, size:5 0,0,0\r\n"},
      {"negative block size: one message is still read", header + RawBlock(-7, NoOp()) + next, 0, 0,
       "\r\n***Block 1, size:-7 0,0,0\r\n01 - No Operation\r\n\r\n***Block 2,"},
      {"block size 2147483647: the messages run into the end of the file",
       header + RawBlock(2147483647, Time(1.0f) + Print("A was nailed by B\n")) + next, 100, 100,
       // The next block's size field 5 is read as a SetView message, its angles as invalid ids.
       "07 - Time: 1.00000\r\n08 - Message: \"A was nailed by B\n\"\r\n05 - SetView: 0\r\n"},
      {"an endless ServerInfo list at the end of the file",
       header + Block(Time(1.0f)) + RawBlock(40, EndlessServerInfo()), 100, 100,
       "11 - ServerInfo: Ver:15", true},
      {"a header line with no byte 10", Bytes(1 << 20, 'x'), 100, 100, ""},
      {"a print text with no terminating zero",
       header + RawBlock(10, Time(1.0f) + "\x08" + Bytes(1 << 20, 'a')), 100, 100,
       "07 - Time: 1.00000\r\n"},
      {"a text over 255 bytes is cut, the rest consumed",
       header + Block(Print(Bytes(300, 'b')) + Time(3.0f)), 0, 0,
       "08 - Message: \"" + Bytes(255, 'b') + "\"\r\n07 - Time: 3.00000\r\n"},
      {"a time beyond 32-bit seconds stops the analyzer only",
       header + Block(Time(1e10f) + Print("A died\n")), 0, 207, "07 - Time: 10000000000.00000"},
  };
}

TEST(BadValues, EachEndsWithItsOutcome) {
  for (const BadDemo& bad : BadDemos()) {
    SCOPED_TRACE(bad.what);
    e2e::TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "bad.dem", bad.bytes));
    e2e::RunLimits limits;
    limits.deadlineSeconds = kDeadlineSeconds;

    const e2e::RunResult dump = e2e::RunProgram(MSGDUMP_BIN, {"bad", "all"}, dir.path(), limits);
    EXPECT_FALSE(dump.timedOut);
    EXPECT_EQ(dump.exitCode, bad.dumpExit) << dump.console.substr(0, 500);
    const std::string dumped = e2e::ReadFile(dir / "bad.txt");
    EXPECT_NE(dumped.find(bad.dumpHas), std::string::npos) << dumped.substr(0, 500);

    const e2e::RunResult analysis = e2e::RunProgram(MORVANE_BIN, {"bad"}, dir.path(), limits);
    EXPECT_FALSE(analysis.timedOut);
    EXPECT_EQ(analysis.exitCode, bad.analysisExit) << analysis.console.substr(0, 500);
    if (bad.analysisExit != 0) {
      EXPECT_NE(analysis.console.find("Runtime error " + std::to_string(bad.analysisExit) + " at "),
                std::string::npos);
      // A run that failed leaves the older file of the report's name, the dump, as it was; a demo
      // cut after a whole block gets the report of what was read.
      if (bad.reported) {
        EXPECT_EQ(e2e::ReadFile(dir / "bad.txt").rfind("+------------------+", 0), 0u);
      } else {
        EXPECT_EQ(e2e::ReadFile(dir / "bad.txt"), dumped);
      }
    }
    EXPECT_EQ(e2e::ReadFile(dir / "bad.dem"), bad.bytes);
  }
}

// Bytes of another kind (a renamed file of another game, or noise) are decoded as they come; the
// run ends normally or with the read error, in bounded time.
TEST(BadValues, NoiseEndsInBoundedTime) {
  uint32_t state = 12345;
  Bytes noise;
  for (int i = 0; i < (1 << 20); ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 24));
  }
  // Each program warns on standard error of a first line that is not a number, and only then;
  // the analyzer names the demo as it found it.
  const std::string kWarning =
      "Warning: noise.dem does not look like a demo: its first line is not a number.\r\n";
  const struct {
    Bytes bytes;
    std::string warning;
  } kCases[] = {{noise, kWarning}, {"PACK" + noise, kWarning}, {Bytes(kHeaderLine) + noise, ""}};
  for (const auto& c : kCases) {
    e2e::TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "noise.dem", c.bytes));
    e2e::RunLimits limits;
    limits.deadlineSeconds = kDeadlineSeconds;
    const e2e::RunResult dump = e2e::RunProgram(MSGDUMP_BIN, {"noise", "all"}, dir.path(), limits);
    EXPECT_TRUE(dump.exitCode == 0 || dump.exitCode == 100) << dump.exitCode;
    EXPECT_EQ(dump.errors, c.warning);
    const e2e::RunResult analysis = e2e::RunProgram(MORVANE_BIN, {"noise"}, dir.path(), limits);
    EXPECT_TRUE(analysis.exitCode == 0 || analysis.exitCode == 100 || analysis.exitCode == 207)
        << analysis.exitCode;
    EXPECT_EQ(analysis.errors, c.warning);
    EXPECT_EQ(analysis.console.find("Warning"), std::string::npos);
    EXPECT_EQ(e2e::ReadFile(dir / "noise.dem"), c.bytes);
  }
}

}  // namespace
}  // namespace faults
