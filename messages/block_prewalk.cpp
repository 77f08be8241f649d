#include "messages/block_prewalk.h"

#include "support/coding.h"

namespace demotools {

void MeasureBlockPrefix(const SkipTables& skip, const uint8_t* messages, int32_t blockSize,
                        const uint8_t* end, BlockPrefix& prefix) {
  const uint8_t* p = messages;
  int64_t left = blockSize;
  int times = 0;
  do {
    if (end - p < message_lengths::kLongestSkippedMessage) break;
    int64_t length = skip.SkippableLength(p);
    if (length == 0) {
      if (p[0] != static_cast<uint8_t>(MessageKind::Time) || !skip.timeOnlyHeard ||
          times == kMaxPrefixTimes) {
        break;
      }
      prefix.timeWord = DecodeFixed32(p + 1);
      ++times;
      length = 5;
    }
    p += length;
    left -= length;
  } while (left > 0);
  prefix.blockSize = blockSize;
  prefix.consumed = static_cast<uint32_t>(p - messages);
  prefix.times = static_cast<uint8_t>(times);
}

void CountWholeBlocks(BlockPrefix* blocks, size_t count) {
  uint16_t following = 0;  // whole blocks after the one at hand
  for (size_t i = count; i-- > 0;) {
    BlockPrefix& block = blocks[i];
    const bool whole = block.consumed == static_cast<uint32_t>(block.blockSize);
    const bool followed =
        i + 1 < count &&
        blocks[i + 1].messages == block.messages + static_cast<uint32_t>(block.blockSize) + 16;
    block.wholeBlocks = static_cast<uint16_t>(whole ? 1 + (followed ? following : 0) : 0);
    following = block.wholeBlocks;
  }
}

}  // namespace demotools
