// The walk of a block's messages ahead of the loop: where its run of messages passed over ends,
// and which blocks of a window are whole.
#include "messages/block_prewalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace demotools {
namespace {

// Tables of a made-up format: id 1 takes one byte, id 2 three, Time (7) and prints (8) are
// heard or not, the rest (id 9, say, and the padding's zero) ends a run.
SkipTables MadeUpTables(bool heard) {
  SkipTables tables;
  tables.skipBase[1] = 1;
  tables.skipBase[2] = 3;
  tables.timeOnlyHeard = heard;
  tables.printUndumped = true;
  tables.printHeard = heard;
  tables.skipsAny = true;
  return tables;
}

TEST(BlockPrefixTest, TheRunEndsWhereTheLoopWouldStopPassingOver) {
  struct Case {
    const char* name;
    std::string messages;
    int32_t blockSize;
    bool heard;
    size_t loaded;  // bytes loaded from the first message on
    uint32_t consumed;
    std::string events;  // what the listener hears, "B;" (the block), "T<word>;", "P<text>;"
  };
  const std::string time = std::string("\x07\x00\x00\x80\x3f", 5);  // 1.0
  const std::string print = std::string("\x08" "A died\n", 8) + '\0';
  std::string times;
  for (int i = 0; i <= kMostPrefixEvents; ++i) times += time;
  const std::vector<Case> cases = {
      {"all passed over", "\x01\x01\x02" "ab\x01", 6, true, 64, 6, "B;"},
      {"up to a kind that is read", "\x01\x09\x01", 3, true, 64, 1, "B;"},
      {"a Time and a print heard", time + print + "\x01", 15, true, 64, 15,
       "B;T3f800000;PA died\n;"},
      {"two prints, the texts one after the other", print + "\x01" + print, 19, true, 64, 19,
       "B;PA died\n;PA died\n;"},
      {"a Time dumped", time + "\x01", 6, false, 64, 0, ""},
      {"a print without a listener", print + "\x01", 10, false, 64, 10, ""},
      {"up to the events' room", times, 5 * (kMostPrefixEvents + 1), true, 256,
       5 * kMostPrefixEvents, ""},
      {"a print whose end is not loaded", "\x01\x08" "abc", 5, true, 40, 1, "B;"},
      {"the last message past the block's end", "\x01\x02" "ab", 2, true, 64, 4, "B;"},
      {"a message without its longest length loaded", "\x01\x01", 2, true, 40, 1, "B;"},
      {"the first message of an empty block", "\x01\x01", 0, true, 64, 1, "B;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.messages;
    bytes.resize(std::max(bytes.size(), c.loaded), '\0');
    if (std::string(c.name) == "a print whose end is not loaded") bytes.replace(2, 38, 38, 'x');
    const SkipTables tables = MadeUpTables(c.heard);
    BlockPrefix prefix;
    std::vector<HeardEvent> events(3);  // those of earlier blocks
    std::vector<char> texts = {'x', 'y'};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    MeasureBlockPrefix(tables, p, c.blockSize, p + c.loaded, prefix, events, texts);
    EXPECT_EQ(prefix.consumed, c.consumed);
    EXPECT_EQ(prefix.blockSize, c.blockSize);
    EXPECT_EQ(prefix.firstEvent, 3u);
    ASSERT_EQ(events.size(), 3u + prefix.events);
    if (c.events.empty() && std::string(c.name) == "up to the events' room") {
      EXPECT_EQ(prefix.events, 1 + kMostPrefixEvents);
      continue;
    }
    std::string heard;
    size_t textEnd = 2;  // the texts follow one another after those of earlier blocks
    for (size_t i = 3; i < events.size(); ++i) {
      const HeardEvent& e = events[i];
      char word[16];
      std::snprintf(word, sizeof word, "%x", e.value);
      if (e.kind == HeardEvent::kBlock) {
        heard += "B;";
      } else if (e.kind == HeardEvent::kTime) {
        heard += "T" + std::string(word) + ";";
      } else {
        EXPECT_EQ(e.value, textEnd);
        textEnd += e.length;
        heard += "P" + std::string(texts.data() + e.value, e.length) + ";";
      }
    }
    EXPECT_EQ(texts.size(), textEnd);
    EXPECT_EQ(heard, c.events);
  }
}

TEST(BlockPrefixTest, WholeBlocksCountThoseThatFollowOneAnother) {
  // messages, size, consumed: the third is not whole, the fifth does not follow the fourth.
  std::vector<BlockPrefix> blocks(5);
  const uint32_t layout[5][3] = {{0, 10, 10}, {26, 5, 5}, {47, 8, 3}, {71, 4, 4}, {100, 4, 4}};
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].messages = layout[i][0];
    blocks[i].blockSize = static_cast<int32_t>(layout[i][1]);
    blocks[i].consumed = layout[i][2];
  }
  CountWholeBlocks(blocks.data(), blocks.size());
  std::vector<int> whole;
  for (const BlockPrefix& block : blocks) whole.push_back(block.wholeBlocks);
  EXPECT_EQ(whole, (std::vector<int>{2, 1, 0, 1, 1}));
}

}  // namespace
}  // namespace demotools
