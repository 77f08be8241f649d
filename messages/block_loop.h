// The loop over the messages of one block, and the speed tricks it plays: messages that have
// neither a dump line nor a listener call are measured and passed over where they lie in the
// loaded chunk (UpdateEntity, ClientData and Time by the tables of messages/skip_lengths.h), a
// Time heard and a print without a dump line are handed out from the chunk, an UpdateEntity with
// its dump line is written from the loaded bytes, and the first such messages of the next block
// are passed over in step with this block's own. In the reference mode (support/reference_mode.h)
// none of that: every message goes through MessageDecoder::DispatchMessage and the reader.
//
// What each trick is worth (Release build; instructions counted by callgrind, times the medians
// of interleaved runs on a busy machine, against the floor of bench/run.sh's demos of 256 MiB):
// - passing messages over: msgdump dm_lqdm2_bots.dem without switches runs 11.4 million
//   instructions, 57.0 million in the reference mode;
// - the fixed-length kinds and the ids that name no kind in the table of passed-over lengths
//   (beside UpdateEntity, ClientData and Time): P15 without switches in 0.32 s instead of 0.40 s;
// - the next block's messages taken ahead: P15 without switches about 10 % and morvane OBITS
//   about 20 % less time than the same loop without it;
// - the UpdateEntity line written from the loaded bytes: msgdump qfm_demo2.dem all runs 134
//   million instructions, 172 million in the reference mode;
// - a block's run of passed-over messages measured ahead on other threads and taken in one step,
//   and whole blocks passed in one step by the scan (PassWholeBlocks), for large demos read ahead
//   (frontend/demo_prefetch.h, where the figures are); the prints a listener hears handed over
//   from the walk ahead: morvane OBITS, the scan's own walk from 9.5 % of the samples to 2.4 %;
//   the runs of a chunk looked through in order without a call for each block: P15, 6.5 % of the
//   samples (the lookups) gone; both together, bench/run.sh -c against the tree without them
//   (load 20 on 15 processors): morvane OBITS 1.10 times as fast, msgdump P15 1.05.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "demo/reader.h"
#include "messages/block_prewalk.h"
#include "messages/decoder.h"
#include "messages/message_kind.h"
#include "messages/message_listener.h"
#include "messages/skip_lengths.h"
#include "messages/skip_tables.h"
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

  // Passes over whole blocks measured ahead, from the block whose header is next on, as the
  // scan's loop would read them without writing their headers: up to `maxBlocks` of them, each
  // ending before the file offset `until`; the listener hears of each (StartBlock with
  // `firstNumber`, then `firstNumber` + 1, ...) and of its Time messages. Returns how many.
  int64_t PassWholeBlocks(int64_t firstNumber, int64_t maxBlocks, int64_t until);

  // True when some message may be passed over unread in the current format: only then is
  // there a run to measure ahead.
  bool PassesOverAny() const { return !reference_ && (skip_.skipsAny || timeOnlyHeard_); }

  // Takes the runs of messages that `prefixes` measured ahead (null: none from now on), which
  // must outlive the loop or be taken back; gives it the loop's tables. Not in the reference
  // mode.
  void TakePrefixes(BlockPrefixes* prefixes);

 private:
  static constexpr int64_t kLongestSkippedMessage = message_lengths::kLongestSkippedMessage;

  // Takes the tables of the decoder's current format.
  void TakeFormat();
  // The length of the message at `p`, id byte included, when it may be passed over unread, else
  // 0; at least kLongestSkippedMessage bytes from `p` on are loaded.
  int64_t SkippableLength(const uint8_t* p) const { return skip_.SkippableLength(p); }
  // The run measured ahead of the block whose messages start at file offset `messages`, in the
  // reader's chunk; null when there is none. Asked in file order.
  const BlockPrefix* FindPrefix(int64_t messages);
  // Tells the listener what it hears of the run measured ahead of a block of measured_ whose
  // start it has heard.
  void HearPrefix(const BlockPrefix& block);
  // Decodes the message at `p` when it is a Time or a print without a dump line and lies whole
  // before `end`: hands it out and tells the listener; returns the end of the message, else null.
  const uint8_t* DecodeLoadedUndumped(const uint8_t* p, const uint8_t* end);

  MessageDecoder& decoder_;
  DemoReader& reader_;
  const bool reference_;         // every message through DispatchMessage
  const bool skipUpdateEntity_;  // UpdateEntity has no dump line
  const bool skipClientData_;    // ClientData has neither a dump line nor a listener that hears it
  const bool timeOnlyHeard_;     // Time has no dump line but a listener
  const bool dumpMessage_;       // Message (print) has a dump line
  // What may be passed over in the current format. With every kind dumped (msgdump all) nothing
  // is (skip_.skipsAny false), and the loop does not measure a single message (7 % of the loop's
  // instructions on dm_lqdm2_bots.dem all).
  SkipTables skip_;
  BlockPrefixes* prefixes_ = nullptr;
  uint32_t prefixTables_ = 0;  // the generation of skip_ in prefixes_
  // The runs of the reader's chunk (its chunkCount() measuredChunk_), looked through in file
  // order from measuredNext_ on, without a call into prefixes_ for each block (such a call and
  // its walk through the runs of the blocks passed over cost msgdump's scan a quarter of its time).
  MeasuredChunk measured_;
  int64_t measuredChunk_ = -1;
  size_t measuredNext_ = 0;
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

inline const BlockPrefix* BlockLoop::FindPrefix(int64_t messages) {
  if (reader_.chunkCount() != measuredChunk_) {
    measured_ = prefixes_->Measured(prefixTables_);
    measuredChunk_ = reader_.chunkCount();
    measuredNext_ = 0;
  }
  if (messages < measured_.offset) return nullptr;
  const auto at = static_cast<uint64_t>(messages - measured_.offset);
  while (measuredNext_ < measured_.count && measured_.blocks[measuredNext_].messages < at) {
    ++measuredNext_;
  }
  if (measuredNext_ < measured_.count && measured_.blocks[measuredNext_].messages == at) {
    return &measured_.blocks[measuredNext_];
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
  // The run of passed-over messages measured ahead, taken in one step.
  if (prefixes_ != nullptr && reader_.blockConsumed() == 0) {
    const BlockPrefix* walked = FindPrefix(reader_.totalConsumed());
    if (walked != nullptr && walked->blockSize == blockSize && walked->consumed > 0) {
      poll();
      if (walked->events != 0) HearPrefix(*walked);
      reader_.AdvanceTo(reader_.cursor() + walked->consumed);
      ahead_.start = nullptr;
      if (int64_t{walked->consumed} >= blockSize) return;
    }
  }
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

  // UpdateEntity lines written from the loaded bytes; a ServerInfo may change that.
  bool fastEntityLines = !skipUpdateEntity_ && decoder_.fastEntityDump_;
  bool measure = skip_.skipsAny;
  if (!resume || left > 0) {
    do {
      poll();
      if (end - p >= kLongestSkippedMessage) {
        const int64_t length = measure ? SkippableLength(p) : 0;
        if (length > 0) {
          p += length;
          left -= length;
          reader_.AdvanceTo(p);
          stepAhead();
          continue;
        }
        // An UpdateEntity with its dump line, the most frequent of all.
        if (fastEntityLines && p[0] >= kFirstUpdateEntityId) {
          const uint8_t* next = decoder_.DumpLoadedUpdateEntity(p);
          left -= next - p;
          p = next;
          continue;
        }
        if (const uint8_t* next = DecodeLoadedUndumped(p, end)) {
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
        fastEntityLines = !skipUpdateEntity_ && decoder_.fastEntityDump_;
        measure = skip_.skipsAny;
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
