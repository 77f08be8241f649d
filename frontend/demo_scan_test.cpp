#include "frontend/demo_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_end.h"

namespace demotools {
namespace {

std::string Block(int32_t size, const std::string& messages) {
  std::string block;
  for (int i = 0; i < 4; ++i) block += static_cast<char>((static_cast<uint32_t>(size) >> (8 * i)) & 0xFF);
  block += std::string(12, '\0');  // view angles 0, 0, 0
  return block + messages;
}

struct Scan {
  explicit Scan(const std::string& demo, DumpSwitches switches = {}) {
    MemorySource source(demo);
    DemoReader reader(source, static_cast<int64_t>(demo.size()), "test.dem");
    TextOutput output(dumpSink, "dump");
    MessageDecoder decoder(reader, output, switches, nullptr);
    try {
      blocks = ScanDemo(reader, decoder, console, switches[kBlockHeaderSwitch] ? &output : nullptr);
    } catch (const RuntimeError& error) {
      code = error.code;
    }
    output.Flush();
    console.Flush();
  }
  StringSink dumpSink;
  StringSink consoleSink;
  StringSink warnings;
  Console console{consoleSink, false, &warnings};
  int64_t blocks = 0;
  int code = 0;
};

// ScanDemoUntilCut on a demo in memory, without dump lines.
ScanResult ScanUntilCut(const std::string& demo) {
  MemorySource source(demo);
  DemoReader reader(source, static_cast<int64_t>(demo.size()), "test.dem");
  StringSink dump;
  TextOutput output(dump, "dump");
  MessageDecoder decoder(reader, output, DumpSwitches{}, nullptr);
  StringSink consoleSink;
  Console console(consoleSink, false);
  return ScanDemoUntilCut(reader, decoder, console, nullptr);
}

TEST(ScanDemo, ReadsEveryBlockAndShowsProgressAfterEach) {
  std::string demo = "-1\n" + Block(2, "\x01\x01") + Block(1, "\x01");
  Scan scan(demo);
  EXPECT_EQ(scan.code, 0);
  EXPECT_EQ(scan.blocks, 2);
  EXPECT_EQ(scan.consoleSink.bytes, "\r55%  \r100%  ");
}

// A ServerInfo of the given version: no players, a title, no models or sounds.
std::string LevelInfo(uint32_t version) {
  std::string m = "\x0B";
  for (int i = 0; i < 4; ++i) m += static_cast<char>((version >> (8 * i)) & 0xFF);
  if (version == 999) m += std::string(4, '\0');  // the flags
  return m + std::string("\x01\x00t\0\0\0", 6);
}

// One warning per demo, for the first level of a protocol that is not decoded; the console's
// text stays as it is.
TEST(ScanDemo, WarnsOnceOfAProtocolItDoesNotDecode) {
  const struct {
    std::vector<uint32_t> versions;
    std::string warning;
  } cases[] = {
      {{15, 666, 999}, ""},
      {{3504}, "Warning: the demo's protocol 3504 is not one this program decodes; its figures "
               "may be wrong.\r\n"},
      {{15, 0xFFFFFFFF, 3504, 16}, "Warning: the demo's protocol -1 is not one this program "
                                   "decodes; its figures may be wrong.\r\n"},
  };
  for (const auto& c : cases) {
    std::string demo = "-1\n";
    for (uint32_t version : c.versions) {
      const std::string info = LevelInfo(version);
      demo += Block(static_cast<int32_t>(info.size()), info);
    }
    Scan scan(demo);
    EXPECT_EQ(scan.code, 0);
    EXPECT_EQ(scan.warnings.bytes, c.warning);
    EXPECT_EQ(scan.consoleSink.bytes.find("Warning"), std::string::npos);
  }
}

TEST(ScanDemo, BlockOfSizeZeroStillHasOneMessage) {
  std::string demo = "-1\n" + Block(0, "\x01") + Block(-5, "\x01");
  Scan scan(demo);
  EXPECT_EQ(scan.code, 0);
  EXPECT_EQ(scan.blocks, 2);
}

TEST(ScanDemo, FileWithOnlyAHeaderLineOrStrayBytesEndsWithAReadError) {
  EXPECT_EQ(Scan("-1\n").code, kDiskReadError);
  EXPECT_EQ(Scan("no line end").code, kDiskReadError);
  Scan stray("-1\n" + Block(1, "\x01") + "\x05");
  EXPECT_EQ(stray.code, kDiskReadError);
  EXPECT_EQ(stray.consoleSink.bytes, "\r95%  ");
}

// A demo that ends inside its header line, a block header, a block or a message stops the scan
// with the read error and the number of blocks read whole before it.
TEST(ScanDemoUntilCut, TellsHowFarACutDemoWasRead) {
  const std::string time1 = std::string("\x07\x00\x00\x80\x3F", 5);  // Time 1.0
  const std::string whole = "-1\n" + Block(2, "\x01\x01") + Block(5, time1);
  const struct {
    size_t cut;
    bool complete;
    int64_t blocks;
  } kCases[] = {
      {whole.size(), true, 2},
      {21, true, 1},       // where block 1 ends: a whole, shorter demo
      {2, false, 0},       // in the header line
      {3, false, 0},       // after the header line, before any block
      {20, false, 0},      // in block 1, between its messages
      {30, false, 1},      // in block 2's header
      {whole.size() - 1, false, 1},  // in block 2's Time message
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("cut at byte " + std::to_string(c.cut));
    const ScanResult result = ScanUntilCut(whole.substr(0, c.cut));
    EXPECT_EQ(result.complete, c.complete);
    EXPECT_EQ(result.blocks, c.blocks);
    EXPECT_EQ(result.bytes, static_cast<int64_t>(c.cut));
    EXPECT_EQ(result.cut.code, c.complete ? 0 : kDiskReadError);
  }
}

// The header line of a demo is an optional "-" and digits; anything else is warned about once,
// on the warnings, and the scan goes on as ever.
TEST(ScanDemo, WarnsOfAHeaderLineThatIsNoDemos) {
  const std::string kWarning =
      "Warning: test.dem does not look like a demo: its first line is not a number.\r\n";
  const struct {
    std::string header;
    bool warned;
  } kCases[] = {
      {"-1\n", false}, {"2\n", false},    {"0123456789\n", false},
      {"\n", true},    {"-\n", true},     {"--1\n", true},
      {"1-\n", true},  {"-1\r\n", true}, {" 2\n", true},
      {"PK\x03\x04\n", true},           {"2 \n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.header);
    Scan scan(c.header + Block(1, "\x01"));
    EXPECT_EQ(scan.code, 0);
    EXPECT_EQ(scan.blocks, 1);
    EXPECT_EQ(scan.warnings.bytes, c.warned ? kWarning : "");
    EXPECT_EQ(scan.consoleSink.bytes, "\r100%  ");
  }
  // A first line without its end: the warning comes with the byte that shows it, before the error.
  Scan text("This is a text file without a line end.");
  EXPECT_EQ(text.code, kDiskReadError);
  EXPECT_EQ(text.warnings.bytes, kWarning);
  Scan cutNumber("-12");
  EXPECT_EQ(cutNumber.code, kDiskReadError);
  EXPECT_EQ(cutNumber.warnings.bytes, "");
}

TEST(ScanDemo, WritesBlockHeaderLines) {
  DumpSwitches switches{};
  switches[kBlockHeaderSwitch] = true;
  std::string block = Block(1, "\x01");
  // View angles 0, 90 and 22.5.
  block.replace(8, 4, std::string("\x00\x00\xB4\x42", 4));
  block.replace(12, 4, std::string("\x00\x00\xB4\x41", 4));
  Scan scan("-1\n" + block + Block(1, "\x01"), switches);
  EXPECT_EQ(scan.dumpSink.bytes, "\r\n***Block 1, size:1 0,90,23\r\n\r\n***Block 2, size:1 0,0,0\r\n");
}

TEST(ScanDemo, InterruptTakesEffectAtTheNextPoll) {
  RequestInterrupt();
  std::string demo = "-1\n" + Block(1, "\x01");
  MemorySource source(demo);
  DemoReader reader(source, static_cast<int64_t>(demo.size()), "test.dem");
  StringSink dump;
  TextOutput output(dump, "dump");
  DumpSwitches switches{};
  MessageDecoder decoder(reader, output, switches, nullptr);
  StringSink consoleSink;
  Console console(consoleSink, false);
  EXPECT_THROW(ScanDemo(reader, decoder, console, nullptr), Interrupted);
  console.Flush();
  EXPECT_EQ(consoleSink.bytes, "^C\r\n");
  EXPECT_EQ(reader.totalConsumed(), 0);
}

}  // namespace
}  // namespace demotools
