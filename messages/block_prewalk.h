// The walk of blocks ahead, on other threads (frontend/demo_prefetch.h): for each block lying
// whole in a loaded window, the run of messages from its first on that the block loop would pass
// over unread (and the Time values and prints a listener hears among them), measured with a copy of the
// loop's tables. The loop takes such a run in one step when it was measured on the same bytes
// with tables byte for byte its own; else it walks the block itself.
//
// What it is worth (bench/run.sh -s 256 -r 3, idle machine, medians x floor): see
// frontend/demo_prefetch.h, which runs it.
#pragma once

#include <cstdint>
#include <vector>

#include "messages/heard_run.h"
#include "messages/skip_tables.h"

namespace demotools {

// Time values and prints of one run; the run ends before one more.
inline constexpr int kMostPrefixEvents = 32;

// What the walk ahead found of one block; kept small, for the many blocks of a window (a record
// of 56 bytes, with every block's file offset and room for four Time values, cost msgdump a
// sixth of the walk's time).
struct BlockPrefix {
  uint32_t messages = 0;  // the block's first message byte, from the window's start
  int32_t blockSize = 0;  // as its header says
  uint32_t consumed = 0;  // bytes of the run, from the first message byte on
  uint32_t firstEvent = 0;  // its events in the window's array of them
  // Whole blocks from this one on: each one's run reaches exactly its end, and the next one's
  // messages start 16 bytes after that (0 when this block is not whole).
  uint16_t wholeBlocks = 0;
  // What the listener hears of the run: with a listener, a kBlock event first, then its Time
  // values and prints.
  uint8_t events = 0;
};

// Measures the run of the block whose messages start at `messages`, `blockSize` of them by its
// header, with the loaded bytes ending at `end`, as the block loop's own walk takes them:
// messages are taken while one starts before the block's end (the first one always) with
// message_lengths::kLongestSkippedMessage bytes loaded from it, and SkippableLength gives its
// length, or it is a Time or a print without a dump line (a print's zero byte loaded), up to
// kMostPrefixEvents of those that the listener hears. With a listener (skip.printHeard) a kBlock
// event and then what it hears are appended to `events`, the texts heard to `texts` (where the
// events' values point), so that the scan's thread reads them one after the other.
void MeasureBlockPrefix(const SkipTables& skip, const uint8_t* messages, int32_t blockSize,
                        const uint8_t* end, BlockPrefix& prefix, std::vector<HeardEvent>& events,
                        std::vector<char>& texts);

// The same, with the messages before `from` (which lies at or after `messages`) already taken
// from the block's run by SkippableLength alone.
void MeasureBlockPrefixFrom(const SkipTables& skip, const uint8_t* messages, const uint8_t* from,
                            int32_t blockSize, const uint8_t* end, BlockPrefix& prefix,
                            std::vector<HeardEvent>& events, std::vector<char>& texts);

// Sets the wholeBlocks of `blocks`, the measured blocks of one window in file order (at most
// 65535 of them).
void CountWholeBlocks(BlockPrefix* blocks, size_t count);

// The runs measured in one chunk: its whole blocks in file order, and their events and texts.
struct MeasuredChunk {
  const BlockPrefix* blocks = nullptr;
  size_t count = 0;
  const HeardEvent* events = nullptr;
  const char* texts = nullptr;
  int64_t offset = 0;  // the file offset of the chunk's first byte
};

// The runs measured ahead, as the block loop asks for them.
class BlockPrefixes {
 public:
  virtual ~BlockPrefixes() = default;
  // The loop passes messages over with `tables` from now on; returns their generation, the one
  // of the last tables when these are byte for byte the same.
  virtual uint32_t TakeTables(const SkipTables& tables) = 0;
  // The runs measured in the chunk the reader holds, with the tables of generation `tables`
  // (none when it was walked with others).
  virtual MeasuredChunk Measured(uint32_t tables) = 0;
};

}  // namespace demotools
