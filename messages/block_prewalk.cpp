#include "messages/block_prewalk.h"

#include <algorithm>
#include <cstring>

#include "demo/reader.h"
#include "support/coding.h"

namespace demotools {

void MeasureBlockPrefix(const SkipTables& skip, const uint8_t* messages, int32_t blockSize,
                        const uint8_t* end, BlockPrefix& prefix, std::vector<HeardEvent>& events,
                        std::vector<char>& texts) {
  MeasureBlockPrefixFrom(skip, messages, messages, blockSize, end, prefix, events, texts);
}

void MeasureBlockPrefixFrom(const SkipTables& skip, const uint8_t* messages, const uint8_t* from,
                            int32_t blockSize, const uint8_t* end, BlockPrefix& prefix,
                            std::vector<HeardEvent>& events, std::vector<char>& texts) {
  const uint8_t* p = from;
  int64_t left = blockSize - (from - messages);
  const size_t firstEvent = events.size();
  if (skip.printHeard) events.push_back({0, 0, HeardEvent::kBlock});
  const size_t firstHeard = events.size();
  // Room for one more Time or print.
  auto room = [&] { return events.size() - firstHeard < kMostPrefixEvents; };
  // The first message is taken whatever the size says; the others while they start before the
  // block's end.
  bool more = p == messages || left > 0;
  while (more) {
    if (end - p < message_lengths::kLongestSkippedMessage) break;
    int64_t length = skip.SkippableLength(p);
    if (length == 0) {
      if (p[0] == static_cast<uint8_t>(MessageKind::Time) && skip.timeOnlyHeard && room()) {
        events.push_back({DecodeFixed32(p + 1), 0, HeardEvent::kTime});
        length = 5;
      } else if (p[0] == static_cast<uint8_t>(MessageKind::Message) && skip.printUndumped &&
                 (!skip.printHeard || room())) {
        const uint8_t* text = p + 1;
        const auto* zero =
            static_cast<const uint8_t*>(std::memchr(text, 0, static_cast<size_t>(end - text)));
        if (zero == nullptr) break;
        if (skip.printHeard) {
          // Copied while the bytes are in this processor's cache: the scan's thread then reads
          // the texts one after the other, not a line of the window each.
          const auto shown = std::min(static_cast<size_t>(zero - text), kMaxTextLength);
          events.push_back({static_cast<uint32_t>(texts.size()), static_cast<uint16_t>(shown),
                            HeardEvent::kPrint});
          texts.insert(texts.end(), text, text + shown);
        }
        length = zero + 1 - p;
      } else {
        break;
      }
    }
    p += length;
    left -= length;
    more = left > 0;
  }
  prefix.blockSize = blockSize;
  prefix.consumed = static_cast<uint32_t>(p - messages);
  prefix.firstEvent = static_cast<uint32_t>(firstEvent);
  prefix.events = static_cast<uint8_t>(events.size() - firstEvent);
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
