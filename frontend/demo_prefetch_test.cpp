// Reading ahead: the windows are the file's bytes in order, whatever the source; a failed read
// ends them where it failed, as the plain reader's read would; the blocks lying whole in a
// window are measured with the tables taken last, the chain of block sizes followed across the
// windows' ends.
#include "frontend/demo_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/run_end.h"

namespace demotools {
namespace {

// A source that reads only in order, and fails or throws at a given offset when asked to.
class OrderedSource final : public ByteSource {
 public:
  enum class Fault { kNone, kShort, kError, kThrow };
  OrderedSource(std::string_view bytes, Fault fault = Fault::kNone, int64_t at = 0)
      : bytes_(bytes), fault_(fault), at_(at) {}
  int64_t Read(uint8_t* buffer, int64_t n) override {
    if (fault_ != Fault::kNone && position_ + n > at_) {
      if (fault_ == Fault::kThrow) throw Interrupted{};
      if (fault_ == Fault::kError) {
        errno = EIO;
        return -1;
      }
      n = at_ - position_;
    }
    const int64_t take = std::min<int64_t>(n, static_cast<int64_t>(bytes_.size()) - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(take));
    position_ += take;
    return take;
  }

 private:
  std::string_view bytes_;
  Fault fault_;
  int64_t at_;
  int64_t position_ = 0;
};

// A demo of blocks of one-byte messages (id 1) of the given sizes, the header line "-1".
std::string DemoOfBlocks(const std::vector<int32_t>& sizes) {
  std::string demo = "-1\n";
  for (const int32_t size : sizes) {
    for (int b = 0; b < 4; ++b) {
      demo.push_back(static_cast<char>(static_cast<uint32_t>(size) >> (8 * b)));
    }
    demo.append(12, '\0');
    if (size > 0) demo.append(static_cast<size_t>(size), '\x01');
  }
  return demo;
}

// A demo of `blocks` blocks of one-byte messages (id 1), of 1 to 300 messages each.
std::string OneByteDemo(std::mt19937& random, int blocks) {
  std::vector<int32_t> sizes;
  for (int i = 0; i < blocks; ++i) sizes.push_back(static_cast<int32_t>(1 + random() % 300));
  return DemoOfBlocks(sizes);
}

// Tables that pass over the messages of those demos.
SkipTables OneByteTables() {
  SkipTables tables;
  tables.skipBase[1] = 1;
  tables.skipsAny = true;
  return tables;
}

constexpr PrefetchSettings kSmallWindows{3, kChunkSize, 4, 0};

std::string AllChunks(DemoPrefetch& prefetch, int64_t size) {
  std::string bytes;
  while (static_cast<int64_t>(bytes.size()) < size) {
    const ChunkFeed::Chunk chunk = prefetch.NextChunk();
    EXPECT_EQ(chunk.error, 0);
    if (chunk.error != 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk.data), static_cast<size_t>(chunk.size));
  }
  return bytes;
}

TEST(DemoPrefetchTest, TheWindowsAreTheFileInOrder) {
  std::mt19937 random(7);
  const std::string demo = OneByteDemo(random, 3000);
  ASSERT_GT(demo.size(), 10u * kChunkSize);
  MemorySource atOffsets(demo);
  DemoPrefetch fromMemory(atOffsets, static_cast<int64_t>(demo.size()), kSmallWindows);
  EXPECT_TRUE(AllChunks(fromMemory, static_cast<int64_t>(demo.size())) == demo);
  OrderedSource inOrder(demo);
  DemoPrefetch fromStream(inOrder, static_cast<int64_t>(demo.size()), kSmallWindows);
  EXPECT_TRUE(AllChunks(fromStream, static_cast<int64_t>(demo.size())) == demo);
}

TEST(DemoPrefetchTest, AFailedReadEndsTheWindowsAtItsChunk) {
  std::mt19937 random(8);
  const std::string demo = OneByteDemo(random, 2000);
  const auto size = static_cast<int64_t>(demo.size());
  const int64_t at = 3 * kChunkSize + 100;  // in the fourth chunk, so the fourth window
  for (const auto fault : {OrderedSource::Fault::kShort, OrderedSource::Fault::kError,
                           OrderedSource::Fault::kThrow}) {
    SCOPED_TRACE(static_cast<int>(fault));
    OrderedSource source(demo, fault, at);
    DemoPrefetch prefetch(source, size, kSmallWindows);
    for (int i = 0; i < 3; ++i) {
      const ChunkFeed::Chunk chunk = prefetch.NextChunk();
      ASSERT_EQ(chunk.error, 0);
      EXPECT_EQ(chunk.size, kChunkSize);
    }
    if (fault == OrderedSource::Fault::kThrow) {
      EXPECT_THROW(prefetch.NextChunk(), Interrupted);
    } else {
      EXPECT_EQ(prefetch.NextChunk().error,
                fault == OrderedSource::Fault::kShort ? ChunkFeed::kShortRead : EIO);
    }
  }
}

TEST(DemoPrefetchTest, EveryBlockLyingWholeInAWindowIsMeasuredWithTheTablesTakenLast) {
  std::mt19937 random(9);
  const std::string demo = OneByteDemo(random, 1500);
  MemorySource source(demo);
  DemoPrefetch prefetch(source, static_cast<int64_t>(demo.size()), kSmallWindows);
  SkipTables tables = OneByteTables();
  const uint32_t generation = prefetch.TakeTables(tables);
  EXPECT_EQ(prefetch.TakeTables(tables), generation);  // the same tables
  int64_t windowStart = 0;
  int64_t windowEnd = 0;
  int64_t measured = 0;
  int64_t blocks = 0;
  MeasuredChunk chunk;
  for (size_t header = demo.find('\n') + 1; header < demo.size(); ++blocks) {
    const auto size = static_cast<int64_t>(DecodeSigned32(
        reinterpret_cast<const uint8_t*>(demo.data() + header)));
    const auto messages = static_cast<int64_t>(header) + 16;
    while (messages >= windowEnd) {
      windowStart = windowEnd;
      windowEnd += prefetch.NextChunk().size;
      chunk = prefetch.Measured(generation);
      EXPECT_EQ(chunk.offset, windowStart);
      EXPECT_EQ(prefetch.Measured(generation + 1).count, 0u);  // other tables
    }
    const BlockPrefix* prefix = nullptr;
    for (size_t i = 0; i < chunk.count; ++i) {
      if (chunk.blocks[i].messages == static_cast<uint64_t>(messages - windowStart)) {
        prefix = &chunk.blocks[i];
      }
    }
    const bool whole = static_cast<int64_t>(header) >= windowStart && messages + size <= windowEnd;
    ASSERT_EQ(prefix != nullptr, whole) << "block " << blocks;
    if (prefix != nullptr) {
      ++measured;
      // Each message is measured with the longest message's bytes loaded from it.
      const int64_t loaded = windowEnd - message_lengths::kLongestSkippedMessage + 1 - messages;
      EXPECT_EQ(prefix->consumed, static_cast<uint32_t>(std::min(size, loaded)));
      EXPECT_EQ(prefix->wholeBlocks >= 1, size <= loaded);
    }
    header = static_cast<size_t>(messages + size);
  }
  EXPECT_GT(measured, blocks * 9 / 10);
  // Tables that differ are a new generation.
  tables.skipBase[1] = 0;
  EXPECT_EQ(prefetch.TakeTables(tables), generation + 1);
}

// The file offsets of the first message byte of the blocks lying whole in a window of
// `windowBytes`, header included, as the chain of sizes finds them from the header line on.
std::vector<int64_t> WholeBlocksOf(const std::string& demo, int64_t windowBytes) {
  std::vector<int64_t> whole;
  const auto size = static_cast<int64_t>(demo.size());
  for (auto header = static_cast<int64_t>(demo.find('\n')) + 1; header + 4 <= size;) {
    const int32_t blockSize =
        DecodeSigned32(reinterpret_cast<const uint8_t*>(demo.data() + header));
    if (blockSize <= 0) break;
    const int64_t end = header + 16 + blockSize;
    if (header / windowBytes == (end - 1) / windowBytes && end <= size) {
      whole.push_back(header + 16);
    }
    header = end;
  }
  return whole;
}

// The file offsets of the first message byte of every block the prefetch measured.
std::vector<int64_t> MeasuredBlocksOf(const std::string& demo, const PrefetchSettings& settings) {
  MemorySource source(demo);
  DemoPrefetch prefetch(source, static_cast<int64_t>(demo.size()), settings);
  const uint32_t generation = prefetch.TakeTables(OneByteTables());
  std::vector<int64_t> measured;
  for (int64_t at = 0; at < static_cast<int64_t>(demo.size());) {
    const ChunkFeed::Chunk chunk = prefetch.NextChunk();
    EXPECT_EQ(chunk.error, 0);
    if (chunk.error != 0) break;
    const MeasuredChunk blocks = prefetch.Measured(generation);
    for (size_t i = 0; i < blocks.count; ++i) {
      measured.push_back(blocks.offset + blocks.blocks[i].messages);
    }
    at += chunk.size;
  }
  return measured;
}

TEST(DemoPrefetchTest, TheChainOfBlocksIsFollowedAcrossTheWindowsEnds) {
  // The first block ends `before` bytes before the first window's end, so that the second
  // block's header, whose size is `second`, is cut there (its size when `before` is 1 to 3);
  // then blocks of 1 to 300 bytes, a block longer than a window, and `last` as the last size.
  // A size of 0 or less ends the chain.
  constexpr auto kWindow = static_cast<int32_t>(kChunkSize);
  struct Case {
    int32_t before;
    int32_t second;
    int32_t last;
  };
  const Case cases[] = {{0, 7, 5},  {1, 7, 5},  {2, 7, 5},  {3, 7, 5},  {4, 7, 5},
                        {15, 7, 5}, {16, 7, 5}, {17, 7, 5}, {1, 7, 0},  {2, 7, -7},
                        {3, 7, 0},  {0, 7, -1}, {40, 7, 0}, {2, 0, 5},  {3, -5, 5}};
  std::mt19937 random(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cut " << c.before << " before, sizes " << c.second
                                      << " and " << c.last);
    std::vector<int32_t> sizes{kWindow - 3 - 16 - c.before, c.second};
    for (int i = 0; i < 400; ++i) sizes.push_back(static_cast<int32_t>(1 + random() % 300));
    sizes.push_back(3 * kWindow);
    for (int i = 0; i < 400; ++i) sizes.push_back(static_cast<int32_t>(1 + random() % 300));
    sizes.push_back(c.last);
    sizes.push_back(9);  // not reached when the last size ends the chain
    const std::string demo = DemoOfBlocks(sizes);
    EXPECT_EQ(MeasuredBlocksOf(demo, kSmallWindows), WholeBlocksOf(demo, kChunkSize));
    EXPECT_EQ(MeasuredBlocksOf(demo, {1, 2 * kChunkSize, 2, 0}),
              WholeBlocksOf(demo, 2 * kChunkSize));
  }
}

}  // namespace
}  // namespace demotools
