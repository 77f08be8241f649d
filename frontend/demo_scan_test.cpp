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
      blocks = ScanDemo(reader, decoder, console, switches[kBlockHeaderSwitch] ? &output : nullptr,
                        &warningSink);
    } catch (const RuntimeError& error) {
      code = error.code;
    }
    output.Flush();
    console.Flush();
  }
  StringSink dumpSink;
  StringSink consoleSink;
  StringSink warningSink;
  Console console{consoleSink, false};
  int64_t blocks = 0;
  int code = 0;
};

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
    EXPECT_EQ(scan.warningSink.bytes, c.warning);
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
