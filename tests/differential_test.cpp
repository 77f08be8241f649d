// Every speed trick against its plain form: each demo is run with the tricks on and again in the
// reference mode (support/reference_mode.h), and the two runs must agree byte for byte: the text
// dump for every switch set, in both views, the JSON lines, the calls the listener hears and the
// analyzer's report, text and JSON. The demos are the real ones beside the project, the test
// demos of the repository and random valid demos of each protocol; for the random ones the JSON
// lines must also hold the values the generator wrote. tests/mutation_check.sh plants known faults
// in the fast paths and the JSON lines and checks that this test fails for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/morvane/analysis_run.h"
#include "apps/msgdump/dump_run.h"
#include "demo/reader.h"
#include "frontend/console.h"
#include "frontend/demo_prefetch.h"
#include "frontend/demo_scan.h"
#include "messages/decoder.h"
#include "messages/message_listener.h"
#include "support/coding.h"
#include "support/files.h"
#include "support/reference_mode.h"
#include "tests/demo_writer.h"
#include "tests/random_demo.h"

namespace {

using demotools::DumpSwitches;

// Everything a listener hears, in order.
class RecordingListener final : public demotools::MessageListener {
 public:
  void OnTime(double time) override {
    std::ostringstream text;
    text.precision(17);
    text << "T" << time << "\n";
    heard += text.str();
  }
  void OnPrint(std::string_view text) override { heard.append("P").append(text).append("\n"); }
  void OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType, std::string_view title,
                    std::string_view mapFile) override {
    heard += "S" + std::to_string(version) + "|" + std::to_string(maxClients) + "|" +
             std::to_string(gameType) + "|" + std::string(title) + "|" + std::string(mapFile) +
             "\n";
  }
  void OnMatchEnd(demotools::MessageKind kind) override {
    heard += "E" + std::to_string(static_cast<int>(kind)) + "\n";
  }
  void OnBlock(int64_t number) override { heard += "B" + std::to_string(number) + "\n"; }
  void OnUpdateName(uint8_t slot, std::string_view name) override {
    heard += "N" + std::to_string(slot) + "|" + std::string(name) + "\n";
  }
  void OnUpdateFrags(uint8_t slot, int16_t frags) override {
    heard += "F" + std::to_string(slot) + "|" + std::to_string(frags) + "\n";
  }
  void OnUpdateColors(uint8_t slot, uint8_t colors) override {
    heard += "C" + std::to_string(slot) + "|" + std::to_string(colors) + "\n";
  }
  std::string heard;
};

DumpSwitches Switches(std::initializer_list<int> on, bool all = false) {
  DumpSwitches switches;
  switches.fill(all);
  for (int n : on) switches[static_cast<size_t>(n)] = !all;
  return switches;
}

// The switch sets: none, all, and those that leave each trick of the block loop something to do
// beside dump lines (UpdateEntity, ClientData, Time or prints passed over or dumped).
struct SwitchSet {
  const char* name;
  DumpSwitches switches;
};
const std::vector<SwitchSet>& SwitchSets() {
  static const std::vector<SwitchSet> sets = {
      {"none", Switches({})},
      {"all", Switches({}, true)},
      {"UpdateEntity", Switches({34})},
      {"Time and prints", Switches({7, 8})},
      {"ClientData and block headers", Switches({15, 35})},
      {"all but UpdateEntity", Switches({34}, true)},
      {"all but ClientData, Time and prints", Switches({15, 7, 8}, true)},
      {"invalid ids and ServerInfo", Switches({0, 11})},
  };
  return sets;
}

// The outputs of one demo, each under its name.
using Outputs = std::vector<std::pair<std::string, std::string>>;

std::string Dump(const std::string& demo, const DumpSwitches& switches, demotools::TextView view,
                 bool json) {
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  std::string dump;
  const int code = msgdump::DumpBytes(demo, switches, dump, console, view, json);
  console.Flush();
  return "exit " + std::to_string(code) + "\n" + consoleBytes.bytes + "\n" + dump;
}

std::string Heard(const std::string& demo, const DumpSwitches& switches) {
  demotools::MemorySource source(demo);
  demotools::DemoReader reader(source, static_cast<int64_t>(demo.size()), "demo");
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "dump");
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  RecordingListener listener;
  demotools::MessageDecoder decoder(reader, output, switches, &listener);
  const demotools::ScanResult scan = demotools::ScanDemoUntilCut(reader, decoder, console, nullptr);
  output.Flush();
  return "blocks " + std::to_string(scan.blocks) + " complete " + std::to_string(scan.complete) +
         "\n" + listener.heard + "\n" + sink.bytes;
}

// The analyzer's report and, unless `textOnly`, its JSON report (which the analysis then keeps
// the items for), with obituaries counted up to `cutoff` seconds (0: all of them).
std::string Report(const std::string& demo, demotools::TextView view, bool textOnly = false,
                   int32_t cutoff = 0) {
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  std::string report;
  std::string json;
  const int code =
      morvane::AnalyzeBytes(demo, cutoff, 0, report, console, textOnly ? nullptr : &json, view);
  console.Flush();
  return "exit " + std::to_string(code) + "\n" + consoleBytes.bytes + "\n" + report + "\n" + json;
}

// Every output of `demo`, in the reference mode or with the speed tricks.
Outputs RunAll(const std::string& demo, bool reference) {
  demotools::SetReferenceMode(reference);
  Outputs outputs;
  for (const SwitchSet& set : SwitchSets()) {
    const std::string name = set.name;
    outputs.emplace_back("dump " + name,
                         Dump(demo, set.switches, demotools::TextView::kCodePage437, false));
    outputs.emplace_back("JSON lines " + name,
                         Dump(demo, set.switches, demotools::TextView::kCodePage437, true));
    outputs.emplace_back("listener " + name, Heard(demo, set.switches));
  }
  outputs.emplace_back("UTF-8 dump all",
                       Dump(demo, Switches({}, true), demotools::TextView::kUtf8, false));
  outputs.emplace_back("report", Report(demo, demotools::TextView::kCodePage437));
  outputs.emplace_back("UTF-8 report", Report(demo, demotools::TextView::kUtf8));
  outputs.emplace_back("text report alone", Report(demo, demotools::TextView::kCodePage437, true));
  outputs.emplace_back("report up to 60 s",
                       Report(demo, demotools::TextView::kCodePage437, true, 60));
  demotools::SetReferenceMode(false);
  return outputs;
}

// Where two texts first differ, with a few lines of each from there.
std::string FirstDifference(const std::string& fast, const std::string& plain) {
  const auto [a, b] = std::mismatch(fast.begin(), fast.end(), plain.begin(), plain.end());
  const size_t at = static_cast<size_t>(a - fast.begin());
  const size_t lineStart = fast.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
  return "at byte " + std::to_string(at) + "\n  fast:      " + fast.substr(from, 200) +
         "\n  reference: " + plain.substr(from, 200);
}

// While it lives, every demo is read ahead on other threads (frontend/demo_prefetch.h), in
// windows of one chunk: a demo of more than a chunk crosses windows, its blocks those windows.
class ReadAheadEverything {
 public:
  ReadAheadEverything() : saved_(demotools::DemoPrefetchSettings()) {
    demotools::DemoPrefetchSettings() = {2, demotools::kChunkSize, 3, 0};
  }
  ~ReadAheadEverything() { demotools::DemoPrefetchSettings() = saved_; }

 private:
  demotools::PrefetchSettings saved_;
};

// Runs `demo` both ways, the fast one also with the demo read ahead, and expects the same
// outputs.
void ExpectSameBothWays(const std::string& demo) {
  const Outputs plain = RunAll(demo, true);
  std::vector<std::pair<std::string, Outputs>> fastRuns;
  fastRuns.emplace_back("", RunAll(demo, false));
  {
    ReadAheadEverything readAhead;
    fastRuns.emplace_back("read ahead: ", RunAll(demo, false));
  }
  for (const auto& [how, fast] : fastRuns) {
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      EXPECT_TRUE(fast[i].second == plain[i].second)
          << how << fast[i].first << " differs "
          << FirstDifference(fast[i].second, plain[i].second);
    }
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path SharedDemos() {
  const char* shared = std::getenv("MORVANE_SHARED");
  return std::filesystem::path(shared != nullptr ? shared : DEFAULT_SHARED_DIR) / "demos";
}

// The real demos beside the project.
class RealDemoTest : public testing::TestWithParam<const char*> {};

TEST_P(RealDemoTest, SameBothWays) {
  const std::filesystem::path path = SharedDemos() / (std::string(GetParam()) + ".dem");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "skipped: " << path << " is not there";
  ExpectSameBothWays(ReadFile(path));
}

INSTANTIATE_TEST_SUITE_P(Shared, RealDemoTest,
                         testing::Values("vektar_demo1", "qfm_demo1", "qfm_demo2", "qfm_demo3",
                                         "dm_lqdm2_bots", "dm_lqdm1_levelchange", "qs666_lqdm2",
                                         "qs999_lqdm2", "items_unflagged"));

// The demos of the repository: the example, the fuzz regressions of both programs, and demos of
// our own writer.
TEST(TestDemoTest, SameBothWays) {
  std::vector<std::pair<std::string, std::string>> demos;
  demos.emplace_back("example", ReadFile(EXAMPLE_DEMO));
  for (const char* target : {"msgdump", "morvane"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(REGRESSIONS_DIR) / target)) {
      demos.emplace_back(entry.path().filename().string(), ReadFile(entry.path()));
    }
  }
  demos.emplace_back("levels", demobytes::LevelsDemo({
                                   {"first", "maps/dm4.bsp", {{1.5f, {"A was nailed by B\n"}}}, 9},
                                   {"second", "maps/e1m1.bsp", {{0.5f, {"B di", "ed\n"}}}, 4},
                               }));
  for (const auto& [name, demo] : demos) {
    SCOPED_TRACE(name);
    ExpectSameBothWays(demo);
  }
}

// Random valid demos: 200 of each protocol, small ones and now and then one over several chunks.
class RandomDemoTest : public testing::TestWithParam<int32_t> {};

TEST_P(RandomDemoTest, SameBothWaysAndTheValuesWritten) {
  std::mt19937 random(static_cast<uint32_t>(GetParam()));
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(testing::Message() << "random demo " << n << " of protocol " << GetParam());
    const int blocks = n % 25 == 0 ? 300 : 1 + static_cast<int>(random() % 12);
    const demobytes::RandomDemo demo = demobytes::MakeRandomDemo(random, GetParam(), blocks);
    ExpectSameBothWays(demo.bytes);
    // Every JSON line holds the values the generator drew, in both modes.
    for (bool reference : {false, true}) {
      demotools::SetReferenceMode(reference);
      std::string lines;
      demotools::StringSink consoleBytes;
      demotools::Console console(consoleBytes, false);
      const int code = msgdump::DumpBytes(demo.bytes, Switches({}, true), lines, console,
                                          demotools::TextView::kCodePage437, true);
      demotools::SetReferenceMode(false);
      std::istringstream in(lines);
      std::string line;
      size_t i = 0;
      for (; std::getline(in, line); ++i) {
        ASSERT_LT(i, demo.objects.size()) << "more lines than messages: " << line;
        const nlohmann::json written = nlohmann::json::parse(line);
        ASSERT_EQ(written, demo.objects[i]) << "line " << i;
      }
      EXPECT_EQ(i, demo.objects.size());
      EXPECT_EQ(code, 0) << consoleBytes.bytes;
    }
  }
}

// Demos read ahead in many windows: levels of the three protocols one after the other (the
// tables change at each ServerInfo, while windows after it are walked with the old ones), cut
// inside a block or a message, a block whose size claims more or fewer bytes than its messages
// take, and bytes after the last block.
TEST(ReadAheadTest, SameBothWaysAcrossWindowsFormatsCutsAndBadBlocks) {
  std::mt19937 random(22);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(testing::Message() << "demo " << n);
    std::string demo;
    for (const int32_t protocol :
         {demotools::kProtocolQuake, demotools::kProtocolFitzQuake, demotools::kProtocolRmq,
          demotools::kProtocolQuake}) {
      const std::string level = demobytes::MakeRandomDemo(random, protocol, 200).bytes;
      demo += demo.empty() ? level : level.substr(level.find('\n') + 1);
    }
    ASSERT_GT(demo.size(), 4 * static_cast<size_t>(demotools::kChunkSize));
    ExpectSameBothWays(demo);
    // Cut at a few places, and with bytes after the end.
    for (int cut = 0; cut < 3; ++cut) {
      ExpectSameBothWays(demo.substr(0, demo.size() / 2 + random() % demo.size() / 2));
    }
    ExpectSameBothWays(demo + std::string(1 + random() % 40, '\x01'));
    // A block size a few bytes off, somewhere after the first window.
    std::string bad = demo;
    size_t at = bad.find('\n') + 1;
    for (int block = 0; at + 16 < bad.size(); ++block) {
      const int32_t size = demotools::DecodeSigned32(reinterpret_cast<const uint8_t*>(&bad[at]));
      if (at > static_cast<size_t>(demotools::kChunkSize) && block % 97 == 0) {
        const auto wrong = static_cast<uint32_t>(size + static_cast<int32_t>(random() % 9) - 4);
        for (int i = 0; i < 4; ++i) bad[at + i] = static_cast<char>(wrong >> (8 * i));
        break;
      }
      at += 16 + static_cast<size_t>(size);
    }
    ExpectSameBothWays(bad);
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, RandomDemoTest,
                         testing::Values(demotools::kProtocolQuake, demotools::kProtocolFitzQuake,
                                         demotools::kProtocolRmq));

// A dump written into a string that holds another, longer one (as the fuzz target's runs reuse
// their strings) is the dump alone, in every view and as JSON lines.
TEST(DumpBytesTest, ReplacesWhatTheStringHeld) {
  std::mt19937 random(23);
  const demobytes::RandomDemo longer = demobytes::MakeRandomDemo(random, 15, 40);
  const demobytes::RandomDemo shorter = demobytes::MakeRandomDemo(random, 15, 3);
  for (const auto& [view, json] : {std::pair{demotools::TextView::kCodePage437, false},
                                   std::pair{demotools::TextView::kUtf8, false},
                                   std::pair{demotools::TextView::kCodePage437, true}}) {
    demotools::StringSink consoleBytes;
    demotools::Console console(consoleBytes, false);
    std::string reused;
    msgdump::DumpBytes(longer.bytes, Switches({}, true), reused, console, view, json);
    msgdump::DumpBytes(shorter.bytes, Switches({}, true), reused, console, view, json);
    std::string fresh;
    msgdump::DumpBytes(shorter.bytes, Switches({}, true), fresh, console, view, json);
    EXPECT_FALSE(fresh.empty());
    EXPECT_EQ(reused, fresh) << json;
  }
}

}  // namespace
