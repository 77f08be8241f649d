// The loop over the messages of one block, and the speed tricks it plays: messages that have
// neither a dump line nor a listener call are measured and passed over where they lie in the
// loaded chunk (UpdateEntity, ClientData and Time by the tables of messages/skip_lengths.h), a
// Time heard and a print without a dump line are handed out from the chunk, an UpdateEntity with
// its dump line is written from the loaded bytes, and the first such messages of the next block
// are passed over in step with this block's own. In the reference mode (support/reference_mode.h)
// none of that: every message goes through MessageDecoder::DispatchMessage and the reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "demo/reader.h"
#include "messages/decoder.h"
#include "messages/message_kind.h"
#include "messages/message_listener.h"
#include "messages/skip_lengths.h"
#include "support/reference_mode.h"

namespace demotools {

class BlockLoop {
 public:
  // Runs the blocks of `decoder`, which must outlive the loop. The speed tricks are off when the
  // reference mode is on as the loop is made.
  explicit BlockLoop(MessageDecoder& decoder);
  BlockLoop(const BlockLoop&) = delete;
  BlockLoop& operator=(const BlockLoop&) = delete;

  // The message loop of one block: repeats { poll(); read the id byte; DispatchMessage } until
  // the block's consumed bytes reach `blockSize`, testing after each whole message. Messages
  // without a dump line or a listener call, and lying whole in the loaded chunk, are measured
  // and passed over at once; so are the first such messages of the next block, in step with this
  // block's own, and the next call takes up from there after a single poll() for them all.
  template <class Poll>
  void DecodeBlockMessages(int32_t blockSize, Poll&& poll);

 private:
  using LengthTables = message_lengths::LengthTables;
  static constexpr int64_t kLongestSkippedMessage = message_lengths::kLongestSkippedMessage;
  static constexpr uint32_t kExtendMark = message_lengths::kExtendMark;

  // Takes the tables of the decoder's current format.
  void TakeFormat();
  // The length of the message at `p`, id byte included, when it may be passed over unread, else
  // 0; at least kLongestSkippedMessage bytes from `p` on are loaded.
  int64_t SkippableLength(const uint8_t* p) const;
  // Decodes the message at `p` when it is a Time or a print without a dump line and lies whole
  // before `end`: hands it out and tells the listener; returns the end of the message, else null.
  const uint8_t* DecodeLoadedUndumped(const uint8_t* p, const uint8_t* end);

  MessageDecoder& decoder_;
  DemoReader& reader_;
  const bool reference_;         // every message through DispatchMessage
  const bool skipUpdateEntity_;  // UpdateEntity has no dump line
  const bool skipClientData_;    // ClientData has no dump line
  const bool skipTime_;          // Time has neither a dump line nor a listener
  const bool timeOnlyHeard_;     // Time has no dump line but a listener
  const bool dumpMessage_;       // Message (print) has a dump line
  LengthTables lengths_ = message_lengths::kQuakeLengths;
  uint32_t tablesFormatChanges_ = 0;  // the decoder's formatChanges() when lengths_ were taken

  // How far a block's loop got with the next block's messages, passing them over between its
  // own: the two runs of messages are independent, so the processor overlaps them. Only messages
  // without effects are taken ahead, and at most one Time, heard when the block comes up.
  struct Lookahead {
    const uint8_t* start = nullptr;     // the next block's first message byte
    const uint8_t* position = nullptr;  // its messages are passed over up to here
    int64_t chunk = 0;                  // the chunk both lie in
    int64_t blockSize = 0;
    bool hasTime = false;
    double time = 0;
  };
  Lookahead ahead_;
};

inline int64_t BlockLoop::SkippableLength(const uint8_t* p) const {
  const uint8_t id = p[0];
  if (id >= kFirstUpdateEntityId) {
    if (!skipUpdateEntity_) return 0;
    // The second mask byte counts only when the first says it is there; no branch on it. Its
    // table entry carries kExtendMark when FitzQuake's byte of bits 16..23 follows: a test of a
    // value at hand that protocol 15 always passes (a test of the format here, or a branch-free
    // sum of the extension's table, cost protocol 15 some 5 % on bench/run.sh).
    const uint32_t high = lengths_.entityHigh[p[1]] & (0u - (id & kEntityMoreBits));
    int64_t length = 1 + lengths_.entityLow[id] + high;
    if (high & kExtendMark) {
      length += int64_t{lengths_.entityExtend[p[2]]} - int64_t{kExtendMark};
    }
    return length;
  }
  if (id == static_cast<uint8_t>(MessageKind::ClientData) && skipClientData_) {
    const uint32_t high = lengths_.clientHigh[p[2]];
    int64_t length = 3 + lengths_.clientFixed + lengths_.clientLow[p[1]] + high;
    if (high & kExtendMark) {  // FitzQuake's byte of bits 16..23
      length += int64_t{lengths_.clientExtend[p[3]]} - int64_t{kExtendMark};
      if (p[3] & (kClientDataExtend2 >> 16)) length += lengths_.clientExtend2[p[4]];
    }
    return length;
  }
  if (id == static_cast<uint8_t>(MessageKind::Time) && skipTime_) return 5;
  return 0;
}

inline const uint8_t* BlockLoop::DecodeLoadedUndumped(const uint8_t* p, const uint8_t* end) {
  const uint8_t id = p[0];
  if (id == static_cast<uint8_t>(MessageKind::Time) && timeOnlyHeard_) {
    const auto word = static_cast<uint32_t>(LoadedBytes(p + 1).ReadLong());
    reader_.AdvanceTo(p + 5);
    decoder_.listener_->OnTime(DecodeFloat(word));
    return p + 5;
  }
  if (id == static_cast<uint8_t>(MessageKind::Message) && !dumpMessage_) {
    const uint8_t* text = p + 1;
    const auto* zero =
        static_cast<const uint8_t*>(std::memchr(text, 0, static_cast<size_t>(end - text)));
    if (zero == nullptr) return nullptr;  // the text goes on in the next chunk
    reader_.AdvanceTo(zero + 1);
    if (decoder_.listener_) {
      // The text is handed over where it lies in the chunk: no copy.
      const auto length = std::min(static_cast<size_t>(zero - text), kMaxTextLength);
      decoder_.listener_->OnPrint(std::string_view(reinterpret_cast<const char*>(text), length));
    }
    return zero + 1;
  }
  return nullptr;
}

template <class Poll>
void BlockLoop::DecodeBlockMessages(int32_t blockSize, Poll&& poll) {
  if (reference_) {
    do {
      poll();
      decoder_.DispatchMessage(reader_.ReadChar());
    } while (reader_.blockConsumed() < blockSize);
    return;
  }
  if (decoder_.formatChanges_ != tablesFormatChanges_) TakeFormat();
  const uint8_t* p = reader_.cursor();
  const uint8_t* end = reader_.chunkEnd();
  const int64_t chunk = reader_.chunkCount();
  const bool atStart = reader_.blockConsumed() == 0;
  int64_t left = blockSize - reader_.blockConsumed();

  // Take up the messages that the last block's loop passed over ahead.
  const bool resume = atStart && p == ahead_.start && chunk == ahead_.chunk &&
                      blockSize == ahead_.blockSize;
  ahead_.start = nullptr;
  const uint8_t* const blockStart = p;
  if (resume) {
    poll();
    left -= ahead_.position - p;
    p = ahead_.position;
    reader_.AdvanceTo(p);
    if (ahead_.hasTime) decoder_.listener_->OnTime(ahead_.time);
  }

  // The next block, when its head and the start of its messages lie in the loaded chunk. Its
  // messages are passed over while they start before `qBound`: before the block's end and with
  // kLongestSkippedMessage bytes loaded.
  const uint8_t* q = nullptr;
  const uint8_t* qStart = nullptr;
  const uint8_t* qBound = nullptr;
  int32_t qSize = 0;
  bool qHasTime = false;
  double qTime = 0;
  const int64_t loadedAfterBlock = (end - blockStart) - blockSize - 16;
  if (atStart && blockSize > 0 && loadedAfterBlock >= kLongestSkippedMessage) {
    qSize = LoadedBytes(blockStart + blockSize).ReadLong();
    if (qSize > 0) {
      q = qStart = blockStart + blockSize + 16;
      qBound = q + std::min<int64_t>(qSize, loadedAfterBlock - kLongestSkippedMessage + 1);
    }
  }
  // One message of the next block passed over ahead, when it can be.
  auto stepAhead = [&] {
    if (q >= qBound) return;
    if (const int64_t length = SkippableLength(q)) {
      q += length;
    } else if (q[0] == static_cast<uint8_t>(MessageKind::Time) && timeOnlyHeard_ && !qHasTime) {
      qTime = DecodeFloat(static_cast<uint32_t>(LoadedBytes(q + 1).ReadLong()));
      qHasTime = true;
      q += 5;
    } else {
      qBound = q;  // no further
    }
  };

  if (!resume || left > 0) {
    do {
      poll();
      if (end - p >= kLongestSkippedMessage) {
        const int64_t length = SkippableLength(p);
        if (length > 0) {
          p += length;
          left -= length;
          reader_.AdvanceTo(p);
          stepAhead();
          continue;
        }
        if (const uint8_t* next = DecodeLoadedUndumped(p, end)) {
          left -= next - p;
          p = next;
          continue;
        }
        if (p[0] >= kFirstUpdateEntityId && decoder_.fastEntityDump_) {  // with its dump line, the most
                                                                 // frequent of all
          const uint8_t* next = decoder_.DumpLoadedUpdateEntity(p);
          left -= next - p;
          p = next;
          continue;
        }
      }
      decoder_.DispatchMessage(reader_.ReadChar());
      p = reader_.cursor();
      end = reader_.chunkEnd();
      left = blockSize - reader_.blockConsumed();
      // Messages of the next block passed over in another format, or in another chunk, are
      // given up.
      if (decoder_.formatChanges_ != tablesFormatChanges_) {
        TakeFormat();
        q = qBound = nullptr;
      }
      if (reader_.chunkCount() != chunk) q = qBound = nullptr;
    } while (left > 0);
  }
  if (q != nullptr && q != qStart && reader_.chunkCount() == chunk) {
    ahead_ = Lookahead{qStart, q, chunk, qSize, qHasTime, qTime};
  }
}

}  // namespace demotools
