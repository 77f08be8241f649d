// Every prefix of a small demo, as left by a truncated download or a crashed recording: a cut
// inside a block ends with the read error 100, the dump keeps every line decoded before the cut,
// the analyzer reports the messages read before the cut unless it came before the first whole
// block (then the run fails and leaves no new report); a cut where a block ends leaves a whole,
// shorter demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/morvane/analysis_run.h"
#include "apps/msgdump/dump_run.h"
#include "frontend/console.h"
#include "frontend/demo_scan.h"
#include "tests/faults/fault_demo.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace faults {
namespace {

demotools::DumpSwitches AllSwitches() {
  demotools::DumpSwitches switches;
  switches.fill(true);
  return switches;
}

struct InProcessRun {
  int code = -1;
  std::string output;  // the dump or the report
  std::string console;
};

InProcessRun Dump(const std::string& demo, const demotools::DumpSwitches& switches) {
  InProcessRun run;
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  run.code = msgdump::DumpBytes(demo, switches, run.output, console);
  console.Flush();
  run.console = consoleBytes.bytes;
  return run;
}

InProcessRun Analyze(const std::string& demo) {
  InProcessRun run;
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  run.code = morvane::AnalyzeBytes(demo, 0, 0, run.output, console);
  console.Flush();
  run.console = consoleBytes.bytes;
  return run;
}

// The dump lines that a cut at `cut` must have let through: the header line of every block whose
// header lies before the cut and the lines of every message that ends before it. Each message's
// lines are taken from a demo holding that message alone, so they do not come from the run under
// test.
std::string LinesDecodedBefore(const LaidOutDemo& demo, size_t cut) {
  demotools::DumpSwitches messageLines = AllSwitches();
  messageLines[demotools::kBlockHeaderSwitch] = false;
  std::string expected;
  for (size_t b = 0; b < demo.blocks.size(); ++b) {
    if (demo.headerEnds[b] > cut) break;
    demotools::StringSink sink;
    demotools::TextOutput header(sink, "header");
    demotools::BlockHeader blockHeader;
    blockHeader.blockSize = static_cast<int32_t>(demo.blockEnds[b] - demo.headerEnds[b]);
    demotools::WriteBlockHeaderLine(header, static_cast<int64_t>(b + 1), blockHeader);
    header.Flush();
    expected += sink.bytes;
    for (size_t m = 0; m < demo.blocks[b].size(); ++m) {
      if (demo.messageEnds[b][m] > cut) return expected;
      const InProcessRun alone = Dump(LayOut({{demo.blocks[b][m]}}).bytes, messageLines);
      expected += alone.output;
    }
  }
  return expected;
}

bool IsBlockEnd(const LaidOutDemo& demo, size_t cut) {
  return std::find(demo.blockEnds.begin(), demo.blockEnds.end(), cut) != demo.blockEnds.end();
}

// A whole demo of the messages that end before the cut, in their blocks: what the analyzer must
// report of a demo cut there.
std::string WholeDemoReadBefore(const LaidOutDemo& demo, size_t cut) {
  std::vector<std::vector<Bytes>> blocks;
  for (size_t b = 0; b < demo.blocks.size() && demo.headerEnds[b] <= cut; ++b) {
    std::vector<Bytes> messages;
    for (size_t m = 0; m < demo.blocks[b].size() && demo.messageEnds[b][m] <= cut; ++m) {
      messages.push_back(demo.blocks[b][m]);
    }
    if (!messages.empty()) blocks.push_back(messages);
  }
  return LayOut(blocks).bytes;
}

// The console's last lines after the report of a demo cut at byte `cut`.
std::string CutDemoLines(const std::string& location, size_t cut) {
  return "Runtime error 100 at read " + location + ".\r\nThe demo ends early at byte " +
         std::to_string(cut) + "; the report covers what was read before it.\r\n";
}

TEST(Prefixes, EveryCutInProcess) {
  const LaidOutDemo demo = SmallDeathmatchDemo();
  const InProcessRun whole = Dump(demo.bytes, AllSwitches());
  ASSERT_EQ(whole.code, 0);
  ASSERT_EQ(whole.output, LinesDecodedBefore(demo, demo.bytes.size()));

  for (size_t cut = 0; cut < demo.bytes.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    const std::string prefix = demo.bytes.substr(0, cut);
    const bool shorterDemo = IsBlockEnd(demo, cut);

    const InProcessRun dump = Dump(prefix, AllSwitches());
    EXPECT_EQ(dump.code, shorterDemo ? 0 : 100);
    if (!shorterDemo) {
      EXPECT_NE(dump.console.find("Runtime error 100 at "), std::string::npos);
    }
    EXPECT_TRUE(dump.output.starts_with(LinesDecodedBefore(demo, cut))) << dump.output;
    EXPECT_TRUE(whole.output.starts_with(dump.output)) << dump.output;

    const InProcessRun analysis = Analyze(prefix);
    EXPECT_EQ(analysis.code, shorterDemo ? 0 : 100);
    if (cut < demo.blockEnds[0]) {
      // Inside the header line or the first block: nothing whole to report on.
      EXPECT_EQ(analysis.output, "");
      EXPECT_TRUE(analysis.console.ends_with("\r\nRuntime error 100 at read demo.\r\n") ||
                  analysis.console == "Runtime error 100 at read demo.\r\n")
          << analysis.console;
      continue;
    }
    const InProcessRun read = Analyze(WholeDemoReadBefore(demo, cut));
    ASSERT_EQ(read.code, 0);
    EXPECT_EQ(analysis.output, read.output);
    if (!shorterDemo) {
      EXPECT_TRUE(analysis.console.ends_with(CutDemoLines("demo", cut))) << analysis.console;
    }
  }
}

TEST(Prefixes, SampleOfCutsThroughThePrograms) {
  const LaidOutDemo demo = SmallDeathmatchDemo();
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut < demo.bytes.size(); cut += 9) cuts.push_back(cut);
  for (size_t end : demo.blockEnds) {
    for (size_t cut : {end - 1, end, end + 1}) {
      if (cut < demo.bytes.size()) cuts.push_back(cut);
    }
  }
  e2e::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    const std::string prefix = demo.bytes.substr(0, cut);
    const int expectedCode = IsBlockEnd(demo, cut) ? 0 : 100;
    ASSERT_TRUE(WriteFile(dir / "cut.dem", prefix));

    const e2e::RunResult dump = e2e::RunProgram(MSGDUMP_BIN, {"cut", "all"}, dir.path());
    EXPECT_EQ(dump.exitCode, expectedCode) << dump.console;
    EXPECT_EQ(e2e::ReadFile(dir / "cut.txt"), Dump(prefix, AllSwitches()).output);
    if (expectedCode != 0) {
      EXPECT_NE(dump.console.find("Runtime error 100 at "), std::string::npos) << dump.console;
    }

    // The analyzer's CUT.txt is the dump's cut.txt, the entry that matches it ignoring case; a
    // run that fails leaves that older file as it was.
    const std::string dumpBefore = e2e::ReadFile(dir / "cut.txt");
    const e2e::RunResult analysis = e2e::RunProgram(MORVANE_BIN, {"cut"}, dir.path());
    EXPECT_EQ(analysis.exitCode, expectedCode) << analysis.console;
    if (cut < demo.blockEnds[0]) {
      EXPECT_EQ(e2e::ReadFile(dir / "cut.txt"), dumpBefore);
    } else {
      EXPECT_EQ(e2e::ReadFile(dir / "cut.txt"), Analyze(prefix).output);
    }
    if (expectedCode != 0 && cut >= demo.blockEnds[0]) {
      EXPECT_TRUE(analysis.console.ends_with(CutDemoLines("cut.dem", cut))) << analysis.console;
    }

    EXPECT_EQ(e2e::ReadFile(dir / "cut.dem"), prefix);
    EXPECT_EQ(e2e::FileNames(dir.path()), (std::set<std::string>{"cut.dem", "cut.txt"}));
  }
}

}  // namespace
}  // namespace faults
