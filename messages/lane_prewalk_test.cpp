// The runs of a window's blocks measured in lanes are those measured one block after the other:
// the same prefix for every block and the same events, in the same order, on random windows.
#include "messages/lane_prewalk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace demotools {
namespace {

// A block's run as a text: its prefix and what the listener hears of it.
std::string RunText(const BlockPrefix& block, const std::vector<HeardEvent>& events) {
  std::string text = std::to_string(block.messages) + " " + std::to_string(block.blockSize) +
                     " " + std::to_string(block.consumed) + ":";
  for (uint32_t i = block.firstEvent; i < block.firstEvent + block.events; ++i) {
    text += " " + std::to_string(events[i].kind) + "/" + std::to_string(events[i].value) + "/" +
            std::to_string(events[i].length);
  }
  return text;
}

// Random messages of a made-up format: id 1 takes one byte, id 2 three, Time (7) five, a print
// (8) its text and zero byte; id 9 ends a run.
std::string RandomMessages(std::mt19937& random, size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    const auto pick = random() % 100;
    if (pick < 60) {
      bytes += '\x01';
    } else if (pick < 90) {
      bytes += std::string("\x02" "ab", 3);
    } else if (pick < 95) {
      bytes += std::string("\x07\x00\x00\x80\x3f", 5);
    } else if (pick < 98) {
      bytes += std::string("\x08" "text", 5) + '\0';
    } else {
      bytes += '\x09';
    }
  }
  bytes.resize(size);
  return bytes;
}

TEST(LanePrewalkTest, TheLanesMeasureWhatTheBlocksMeasureOneAfterTheOther) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::string bytes = RandomMessages(random, 200 + random() % 3000);
    const auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
    // Blocks of 1 to 60 bytes one after the other, 16 bytes apart, the last ones running up to
    // the window's end or past it; none, one or a few of them.
    std::vector<BlockPrefix> blocks;
    const auto count = random() % 90;
    for (auto at = static_cast<uint32_t>(random() % 20);
         at < bytes.size() && blocks.size() < count;) {
      BlockPrefix& block = blocks.emplace_back();
      block.messages = at;
      block.blockSize = static_cast<int32_t>(1 + random() % 60);
      at += static_cast<uint32_t>(block.blockSize) + 16;
    }
    SkipTables skip;
    skip.skipBase[1] = 1;
    skip.skipBase[2] = 3;
    skip.timeOnlyHeard = random() % 2 == 0;
    skip.printUndumped = random() % 4 != 0;
    skip.printHeard = random() % 2 == 0;
    skip.skipsAny = true;
    const uint8_t* end = base + bytes.size();

    std::vector<BlockPrefix> one = blocks;
    std::vector<HeardEvent> oneEvents(2);  // a window's events may not start at 0
    std::vector<char> oneTexts(3, 'x');     // nor its texts
    for (BlockPrefix& block : one) {
      MeasureBlockPrefix(skip, base + block.messages, block.blockSize, end, block, oneEvents,
                         oneTexts);
    }
    std::vector<BlockPrefix> lanes = blocks;
    std::vector<HeardEvent> laneEvents(2);
    std::vector<char> laneTexts(3, 'x');
    MeasureBlockPrefixesInLanes(skip, base, end, lanes.data(), lanes.size(), laneEvents,
                                laneTexts);
    ASSERT_EQ(laneEvents.size(), oneEvents.size());
    EXPECT_EQ(laneTexts, oneTexts);
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(RunText(lanes[i], laneEvents), RunText(one[i], oneEvents)) << "block " << i;
      EXPECT_EQ(lanes[i].firstEvent, one[i].firstEvent) << "block " << i;  // in block order
    }
  }
}

}  // namespace
}  // namespace demotools
