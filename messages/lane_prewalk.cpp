#include "messages/lane_prewalk.h"

#include <algorithm>

namespace demotools {

namespace {

constexpr int kLanes = 2;

struct Lane {
  BlockPrefix* block = nullptr;  // null: the lane has no block
  const uint8_t* messages = nullptr;
  const uint8_t* p = nullptr;     // the next message
  const uint8_t* stop = nullptr;  // messages are passed over while they start before this
};

}  // namespace

void MeasureBlockPrefixesInLanes(const SkipTables& skip, const uint8_t* base, const uint8_t* end,
                                 BlockPrefix* blocks, size_t count, std::vector<HeardEvent>& events,
                                 std::vector<char>& texts) {
  // The last byte a message may start at with the longest one's bytes loaded, plus one.
  const int64_t loaded = end - base - message_lengths::kLongestSkippedMessage + 1;
  size_t next = 0;
  // Gives the lane the next block; false when there is none.
  const auto take = [&](Lane& lane) {
    if (next == count) {
      lane.block = nullptr;
      return false;
    }
    BlockPrefix& block = blocks[next++];
    lane.block = &block;
    lane.messages = lane.p = base + block.messages;
    const int64_t stop =
        std::min(int64_t{block.messages} + block.blockSize, std::max(loaded, int64_t{0}));
    lane.stop = base + std::max(stop, int64_t{block.messages});
    return true;
  };
  // Where the lane's block stopped, kept in its record until the blocks are finished in order.
  const auto stopped = [](const Lane& lane) {
    lane.block->consumed = static_cast<uint32_t>(lane.p - lane.messages);
  };
  Lane lanes[kLanes];
  bool all = true;  // every lane has a block
  for (Lane& lane : lanes) all = take(lane) && all;
  while (all) {
    for (Lane& lane : lanes) {
      const int64_t length = lane.p < lane.stop ? skip.SkippableLength(lane.p) : 0;
      if (length != 0) {
        lane.p += length;
      } else {
        stopped(lane);
        if (!take(lane)) all = false;
      }
    }
  }
  for (Lane& lane : lanes) {
    if (lane.block != nullptr) stopped(lane);
  }
  // Each block finished from where its lane stopped, in file order, so that its events come
  // in the order of the blocks.
  for (size_t i = 0; i < count; ++i) {
    BlockPrefix& block = blocks[i];
    const uint8_t* const messages = base + block.messages;
    MeasureBlockPrefixFrom(skip, messages, messages + block.consumed, block.blockSize, end, block,
                           events, texts);
  }
}

}  // namespace demotools
