// The walk of a block's messages ahead of the loop: where its run of messages passed over ends,
// and which blocks of a window are whole.
#include "messages/block_prewalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace demotools {
namespace {

// Tables of a made-up format: id 1 takes one byte, id 2 three, Time (7) is heard, the rest (id
// 9, say, and the padding's zero) ends a run.
SkipTables MadeUpTables(bool timeHeard) {
  SkipTables tables;
  tables.skipBase[1] = 1;
  tables.skipBase[2] = 3;
  tables.timeOnlyHeard = timeHeard;
  tables.skipsAny = true;
  return tables;
}

TEST(BlockPrefixTest, TheRunEndsWhereTheLoopWouldStopPassingOver) {
  struct Case {
    const char* name;
    std::string messages;
    int32_t blockSize;
    bool timeHeard;
    size_t loaded;  // bytes loaded from the first message on
    uint32_t consumed;
    int times;
  };
  const std::string time = std::string("\x07\x00\x00\x80\x3f", 5);  // 1.0
  const std::vector<Case> cases = {
      {"all passed over", "\x01\x01\x02" "ab\x01", 6, true, 64, 6, 0},
      {"up to a kind that is read", "\x01\x09\x01", 3, true, 64, 1, 0},
      {"a Time heard", time + "\x01", 6, true, 64, 6, 1},
      {"not a second Time", time + time, 10, true, 64, 5, 1},
      {"a Time dumped", time + "\x01", 6, false, 64, 0, 0},
      {"the last message past the block's end", "\x01\x02" "ab", 2, true, 64, 4, 0},
      {"a message without its longest length loaded", "\x01\x01", 2, true, 40, 1, 0},
      {"the first message of an empty block", "\x01\x01", 0, true, 64, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.messages;
    bytes.resize(c.loaded, '\0');
    const SkipTables tables = MadeUpTables(c.timeHeard);
    BlockPrefix prefix;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    MeasureBlockPrefix(tables, p, c.blockSize, p + bytes.size(), prefix);
    EXPECT_EQ(prefix.consumed, c.consumed);
    EXPECT_EQ(prefix.blockSize, c.blockSize);
    EXPECT_EQ(prefix.times, c.times);
    if (c.times > 0) {
      EXPECT_EQ(prefix.timeWord, 0x3f800000u);
    }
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
