#include "messages/block_loop.h"

namespace demotools {

BlockLoop::BlockLoop(MessageDecoder& decoder)
    : decoder_(decoder),
      reader_(decoder.reader_),
      reference_(ReferenceMode()),
      skipUpdateEntity_(!decoder.switches_[kUpdateEntitySwitch]),
      // ClientData is read only for a listener that hears it: reading every one cost morvane
      // 0.58 of its speed on the dense demo and 0.51 on the 666 bot games (bench/run.sh -c,
      // against the tree without the hook), for figures that only the JSON report and the page
      // show.
      skipClientData_(!decoder.Dumps(MessageKind::ClientData) &&
                      decoder.followedListener_ == nullptr),
      timeOnlyHeard_(!decoder.Dumps(MessageKind::Time) && decoder.listener_ != nullptr),
      dumpMessage_(decoder.Dumps(MessageKind::Message)) {
  TakeFormat();
}

void BlockLoop::TakeFormat() {
  const WireFormat& format = decoder_.format();
  SkipTables& skip = skip_;
  if (format.plainNumbers()) {
    skip.lengths =
        format.fitzQuake ? message_lengths::kFitzQuakeLengths : message_lengths::kQuakeLengths;
  } else {
    skip.lengths = message_lengths::MakeLengthTables(format);
  }
  // The kinds the listener hears are read, whatever the switches say.
  const bool heard = decoder_.listener_ != nullptr;
  const bool items = decoder_.itemListener_ != nullptr;
  const bool followed = decoder_.followedListener_ != nullptr;
  skip.skipBase.fill(0);
  skip.skipMore.fill(0);
  // A kind passes over unread when it has no dump line and no listener hears it.
  const auto unread = [&](MessageKind kind) {
    return !decoder_.Dumps(kind) && !(heard && ListenerHears(kind, items, followed));
  };
  const auto take = [&](MessageKind kind, unsigned length) {
    if (length == 0 || !IsKindOf(static_cast<uint8_t>(kind), format.fitzQuake)) return;
    if (unread(kind)) skip.skipBase[static_cast<size_t>(kind)] = static_cast<uint8_t>(length);
  };
  for (const KindDescription& kind : kKindDescriptions) {
    take(kind.kind, DescribedLength(kind, format));
  }
  for (const message_lengths::FixedPayload& payload : message_lengths::kPartsPayloads) {
    take(payload.kind, message_lengths::FixedLength(payload, format));
  }
  if (!decoder_.switches_[kInvalidIdSwitch]) {
    for (unsigned id = 0; id < kFirstUpdateEntityId; ++id) {
      if (!IsKindOf(static_cast<uint8_t>(id), format.fitzQuake)) skip.skipBase[id] = 1;
    }
  }
  if (skipUpdateEntity_) {
    for (unsigned id = kFirstUpdateEntityId; id < 256; ++id) {
      skip.skipBase[id] = static_cast<uint8_t>(1 + skip.lengths.entityLow[id]);
      skip.skipMore[id] = (id & kEntityMoreBits) ? 0xff : 0;
    }
  }
  skip.soundLength = unread(MessageKind::PlaySound) ? message_lengths::MakeSoundLengths(format)
                                                    : std::array<uint8_t, 256>{};
  skip.tempEntityLength = unread(MessageKind::TempEntity)
                              ? message_lengths::MakeTempEntityLengths(format)
                              : std::array<uint8_t, 256>{};
  skip.skipClientData = skipClientData_;
  skip.timeOnlyHeard = timeOnlyHeard_;
  skip.printUndumped = !dumpMessage_;
  skip.printHeard = heard;
  skip.skipsAny = skipClientData_;
  for (const auto* table : {&skip.skipBase, &skip.soundLength, &skip.tempEntityLength}) {
    for (const uint8_t length : *table) skip.skipsAny = skip.skipsAny || length != 0;
  }
  tablesFormatChanges_ = decoder_.formatChanges();
  if (prefixes_ != nullptr) prefixTables_ = prefixes_->TakeTables(skip_);
  measuredChunk_ = -1;
}

int64_t BlockLoop::PassWholeBlocks(int64_t firstNumber, int64_t maxBlocks, int64_t until) {
  if (prefixes_ == nullptr || decoder_.formatChanges_ != tablesFormatChanges_) return 0;
  const int64_t header = reader_.totalConsumed();
  const BlockPrefix* first = FindPrefix(header + 16);
  if (first == nullptr) return 0;
  const int64_t count = std::min<int64_t>(first->wholeBlocks, maxBlocks);
  // The blocks of the run lie one after the other from `header` on.
  const int64_t firstMessages = first->messages;
  MessageListener* const listener = decoder_.listener_;
  // What the listener hears of them, in one call for the blocks whose events follow one another
  // in the window's array (each block's start with its kBlock), from block `from` to `to`.
  const auto hear = [&](int64_t from, int64_t to) {
    if (listener == nullptr || from == to) return;
    const BlockPrefix& last = first[to - 1];
    listener->OnHeardRun({firstNumber + from, measured_.events + first[from].firstEvent,
                          last.firstEvent + last.events - first[from].firstEvent,
                          measured_.texts});
  };
  int64_t n = 0;
  int64_t heard = 0;  // the blocks heard so far
  int64_t end = header;
  for (; n < count; ++n) {
    const BlockPrefix& block = first[n];
    const int64_t blockEnd = header + 16 + (block.messages - firstMessages) + block.blockSize;
    if (blockEnd >= until) break;
    end = blockEnd;
    if (n > heard && block.firstEvent != first[n - 1].firstEvent + first[n - 1].events) {
      hear(heard, n);
      heard = n;
    }
  }
  hear(heard, n);
  reader_.AdvanceTo(reader_.cursor() + (end - header));
  measuredNext_ += static_cast<size_t>(n);
  return n;
}

void BlockLoop::HearPrefix(const BlockPrefix& block) {
  // The block's start is heard already: its events after the kBlock.
  const HeardEvent* events = measured_.events + block.firstEvent;
  size_t count = block.events;
  if (count > 0 && events->kind == HeardEvent::kBlock) {
    ++events;
    --count;
  }
  if (count > 0) decoder_.listener_->OnHeardRun({0, events, count, measured_.texts});
}

void BlockLoop::TakePrefixes(BlockPrefixes* prefixes) {
  prefixes_ = reference_ ? nullptr : prefixes;
  if (prefixes_ != nullptr) prefixTables_ = prefixes_->TakeTables(skip_);
  measured_ = MeasuredChunk{};
  measuredChunk_ = -1;
}

}  // namespace demotools
