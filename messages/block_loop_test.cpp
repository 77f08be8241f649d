// The block loop, with its passing over of messages ahead of time, against the plain loop of
// one DispatchMessage per id byte: the same listener calls in the same order, the same dump and
// the same bytes consumed after every block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "demo/reader.h"
#include "messages/decode_testing.h"
#include "messages/block_loop.h"
#include "messages/decoder.h"
#include "support/files.h"
#include "support/run_end.h"
#include "tests/demo_writer.h"

namespace demotools {
namespace {

// Everything a listener hears, in order.
class RecordingListener final : public MessageListener {
 public:
  void OnTime(double time) override { heard += "T" + std::to_string(time) + ";"; }
  void OnPrint(std::string_view text) override { heard.append("P").append(text).append(";"); }
  // A Time passed over ahead is still heard after its own block starts.
  void OnBlock(int64_t number) override { heard += "B" + std::to_string(number) + ";"; }
  std::string heard;
};

void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A message of a frequent kind with random fields in `format`: UpdateEntity, ClientData, Time, a
// print, Particle or NoOperation; now and then a ServerInfo that changes `format` for the
// messages after it.
std::string RandomMessage(std::mt19937& random, demotools::WireFormat& format) {
  auto next = [&random] { return static_cast<uint32_t>(random()); };
  std::string m;
  const uint32_t kind = next() % 64;
  if (kind < 36) {
    // The upper mask bytes mostly empty, as in real demos.
    uint32_t mask = next() & 0x7F;
    if (next() % 2) mask |= next() & 0xFF00;
    if (next() % 4 == 0) mask |= next() & 0xFFFF0000u;
    std::vector<double> values;
    for (int i = 0; i < 16; ++i) values.push_back(static_cast<int>(next() % 20000) - 10000);
    return demobytes::UpdateEntity(format, mask, static_cast<int32_t>(next() & 0xFFFF), values);
  }
  if (kind < 44) {
    std::vector<int32_t> values;
    for (int i = 0; i < 28; ++i) values.push_back(static_cast<int32_t>(next()));
    uint32_t mask = next() & 0xFFFF;
    if (next() % 4 == 0) mask |= next() & 0xFFFF0000u;
    return demobytes::ClientData(format, mask, values);
  }
  if (kind < 52) {
    m.push_back(7);
    AppendLittleEndian(m, 0x42000000u + (next() & 0xFFFFF), 4);
  } else if (kind < 56) {
    m.push_back(8);
    m += std::string(next() % 40, static_cast<char>('a' + next() % 26));
    m.push_back('\0');
  } else if (kind < 60) {
    m.push_back(18);
    for (int i = 0; i < 3; ++i) demobytes::AppendCoord(m, format, static_cast<int>(next() % 999));
    for (int i = 0; i < 5; ++i) m.push_back(static_cast<char>(next()));
  } else if (kind < 63) {
    m.push_back(1);
  } else {
    const int32_t versions[] = {15, 666, 999, 999, 3504};
    const int32_t version = versions[next() % 5];
    const auto flags = static_cast<int32_t>(next() & 0x9E);
    format = demotools::WireFormat::Of(version, flags);
    return demobytes::LevelInfo(version, flags, "level", "maps/x.bsp");
  }
  return m;
}

// A demo of blocks that mostly end exactly at their size, some that end early or late; with
// `blockEnds`, every block ends at its size and the file offset after each is kept there.
std::string RandomDemo(std::mt19937& random, int blocks,
                       std::vector<int64_t>* blockEnds = nullptr) {
  std::string demo = "-1\n";
  demotools::WireFormat format;
  for (int b = 0; b < blocks; ++b) {
    std::string messages;
    std::string last;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      last = RandomMessage(random, format);
      messages += last;
    }
    int64_t size = static_cast<int64_t>(messages.size());
    const auto off = blockEnds ? 100u : static_cast<uint32_t>(random() % 100);
    if (off < 10 && last.size() > 1) {
      size -= 1 + random() % (last.size() - 1);  // the last message runs past the block's end
    } else if (off < 13 && count == 1) {
      size = random() % 2 ? 0 : -5;  // one message all the same
    } else if (off < 14) {
      size -= 1 + random() % 40;  // what follows the early end is taken as the next block
    }
    AppendLittleEndian(demo, static_cast<uint32_t>(size), 4);
    AppendLittleEndian(demo, static_cast<uint32_t>(random()), 4);
    demo += std::string(8, '\0');  // view angles 2 and 3
    demo += messages;
    if (blockEnds) blockEnds->push_back(static_cast<int64_t>(demo.size()));
  }
  return demo;
}

struct LoopRun {
  std::string heard;
  std::string dump;
  std::vector<int64_t> consumedAfterBlock;
  int error = 0;
};

LoopRun RunLoop(const std::string& demo, const DumpSwitches& switches, bool withListener,
                bool blockLoop) {
  LoopRun run;
  MemorySource source(demo);
  DemoReader reader(source, static_cast<int64_t>(demo.size()), "test.dem");
  StringSink sink;
  TextOutput output(sink, "dump");
  RecordingListener listener;
  MessageDecoder decoder(reader, output, switches, withListener ? &listener : nullptr);
  BlockLoop loop(decoder);
  int polls = 0;
  try {
    reader.LoadNextChunk();
    reader.SkipHeaderLine();
    int64_t blockNumber = 0;
    do {
      const BlockHeader header = reader.ReadBlockHeader();
      decoder.StartBlock(++blockNumber);
      if (blockLoop) {
        loop.DecodeBlockMessages(header.blockSize, [&polls] { ++polls; });
      } else {
        do {
          decoder.DispatchMessage(reader.ReadChar());
        } while (reader.blockConsumed() < header.blockSize);
      }
      run.consumedAfterBlock.push_back(reader.totalConsumed());
    } while (reader.totalConsumed() < reader.fileSize());
  } catch (const RuntimeError& error) {
    run.error = error.code;
  }
  output.Flush();
  run.heard = listener.heard;
  run.dump = sink.bytes;
  EXPECT_GE(polls, blockLoop ? static_cast<int>(run.consumedAfterBlock.size()) : 0);
  return run;
}

TEST(BlockLoopTest, MatchesThePlainLoopOverRandomBlocks) {
  std::mt19937 random(42);
  DumpSwitches none = AllSwitches(false);
  DumpSwitches entities = none;
  entities[kUpdateEntitySwitch] = true;
  DumpSwitches times = none;
  times[7] = true;
  times[8] = true;
  const DumpSwitches switchSets[] = {none, entities, times, AllSwitches(true)};
  for (int demoNumber = 0; demoNumber < 24; ++demoNumber) {
    // Up to about 300 KB: many chunk ends fall inside blocks and inside messages.
    const std::string demo = RandomDemo(random, 50 + static_cast<int>(random() % 1000));
    for (const DumpSwitches& switches : switchSets) {
      for (bool withListener : {false, true}) {
        SCOPED_TRACE(testing::Message() << "demo " << demoNumber << " listener " << withListener);
        const LoopRun plain = RunLoop(demo, switches, withListener, false);
        const LoopRun block = RunLoop(demo, switches, withListener, true);
        ASSERT_EQ(block.consumedAfterBlock, plain.consumedAfterBlock);
        ASSERT_EQ(block.heard, plain.heard);
        ASSERT_EQ(block.dump, plain.dump);
        ASSERT_EQ(block.error, plain.error);
      }
    }
  }
}

// Messages written by the test encoders from the layouts, in every format and across changes of
// format within a block, fill their blocks exactly as the decoder reads them.
TEST(BlockLoopTest, EncodedMessagesFillTheirBlocksExactly) {
  std::mt19937 random(7);
  for (int demoNumber = 0; demoNumber < 6; ++demoNumber) {
    SCOPED_TRACE(demoNumber);
    std::vector<int64_t> blockEnds;
    const std::string demo = RandomDemo(random, 400, &blockEnds);
    for (bool blockLoop : {false, true}) {
      const LoopRun run = RunLoop(demo, AllSwitches(blockLoop), false, blockLoop);
      EXPECT_EQ(run.error, 0);
      ASSERT_EQ(run.consumedAfterBlock, blockEnds);
      EXPECT_EQ(run.dump.find("!! - Invalid"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace demotools
