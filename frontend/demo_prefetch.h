// Reading a demo ahead on other threads, and walking its blocks there: the threads read the file
// into a few windows each, in the very requests the reader would make (kChunkSize bytes
// each; several windows at once where the source reads at offsets), follow the chain of block
// sizes through them in file order, and measure, for each
// block lying whole in a window, the run of messages from its first on that the block loop
// would pass over unread (messages/block_prewalk.h), with a copy of the loop's tables. The scan
// then takes the windows as its chunks, in file order, and its block loop takes a block's run
// in one step where it was measured with tables byte for byte its own; every other message goes
// through the plain loop on the scan's thread, which alone decides what is written, heard or
// reported. A ServerInfo that changes the tables has the windows walked but not yet taken walked
// again. Memory stays bounded: the windows are reused once the scan is past them.
//
// What it is worth (bench/run.sh -s 256 -r 3 -c, a Release build, on a machine with 15
// processors and a load of 9 to 12 from other work; speed of this tree over the same one with
// MORVANE_WALKERS=0): msgdump without switches 1.86 on BIG, 1.95 on P15, 1.78 on P666, 2.2 on
// P999; morvane 1.81 on OBITS. Parts of it, measured alone: the windows read at offsets by the
// threads themselves, not by one reading thread (whose copy and chain of blocks held the others
// up: P15 0.16 s to 0.14 s); the chain followed by the thread that read the window, while the
// bytes are in its cache (0.14 s to 0.12 s); records of 20 bytes a block, not 56 (0.12 s to
// 0.10 s; direct timings of msgdump P15.dem, medians of three).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "demo/reader.h"
#include "messages/block_prewalk.h"
#include "support/files.h"

namespace demotools {

struct PrefetchSettings {
  int walkers = 0;              // threads that read and walk; 0: demos are read plainly
  int64_t windowBytes = 0;      // bytes of a window, a multiple of kChunkSize
  int windows = 0;              // windows, shared out among the threads (at least 2 each)
  int64_t minimumDemoSize = 0;  // smaller demos are read plainly
};

// The settings of the scans started from now on: by default up to 8 threads (two fewer than the
// processors), twice as many windows as threads and four more (shared out among them), of 256
// KiB each, for demos of 8 MiB and more; MORVANE_WALKERS=N in the environment sets the threads (0
// turns the read-ahead off). Tests change them.
//
// A scan whose listener hears the messages takes as many threads as a dump: once its own thread
// heard a run of whole blocks in one call (messages/heard_run.h), four threads no longer kept up
// with it (bench/run.sh -s 256 -r 5 -c against the tree that took at most 4 for a listener, load
// 5 on 15 processors: morvane OBITS 1.30 times as fast, P15 1.27, P666 1.37, P999 1.25; peak
// memory 19 to 23 MiB on OBITS; interleaved direct runs of OBITS, medians of 21: 163 ms with 4
// threads, 164 ms with 8 while each block was heard alone, 123 ms with 8 and the runs).
PrefetchSettings& DemoPrefetchSettings();

class DemoPrefetch final : public ChunkFeed, public BlockPrefixes {
 public:
  // Starts reading `source`, which holds `fileSize` bytes, the file's first byte next; the
  // source is read only on the prefetch's threads until it is destroyed. Settings as above.
  // Throws std::system_error when the system starts no thread.
  DemoPrefetch(ByteSource& source, int64_t fileSize, const PrefetchSettings& settings);
  // Stops the threads and waits for them (a read under way ends first).
  ~DemoPrefetch() override;
  DemoPrefetch(const DemoPrefetch&) = delete;
  DemoPrefetch& operator=(const DemoPrefetch&) = delete;

  // ChunkFeed: the next window, once its blocks are walked.
  Chunk NextChunk() override;
  // BlockPrefixes, on the scan's thread.
  uint32_t TakeTables(const SkipTables& tables) override;
  MeasuredChunk Measured(uint32_t tables) override;

 private:
  enum class State { kFree, kReading, kRead, kFollowing, kFollowed, kWalking, kWalked, kTaken };
  struct Window {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t sequence = -1;  // the window's number in the file, 0 first
    int64_t offset = 0;     // the file offset of bytes[0]
    int64_t size = 0;
    State state = State::kFree;
    uint32_t tables = 0;  // the generation of the tables it was walked with
    // The file offset of the chain's first header from the window's start on (-1 or -2 as
    // nextBlock_ says when there is none).
    int64_t firstBlock = -1;
    // The blocks lying whole in the window, in file order, and what the walk found of them.
    std::vector<BlockPrefix> blocks;
    std::vector<HeardEvent> events;  // what the listener hears of their runs
    std::vector<char> texts;         // the texts of their prints heard
  };

  // Has the threads stop, and waits for them.
  void Stop();
  // The loop of each thread: reads windows, follows the chain of blocks through them in file
  // order, walks them, whichever is due first.
  void Work(int thread);
  // A free window of the thread's own, else null.
  Window* FreeWindowOf(int thread);
  // The window that holds the window `sequence` of the file, else null.
  Window* WindowOf(int64_t sequence);
  // Reads the window's bytes in requests of kChunkSize; false after a failed read, whose
  // outcome `failure` or `thrown` take.
  bool ReadWindow(Window& window, Chunk& failure, std::exception_ptr& thrown);
  // Follows the chain of block sizes through the window's bytes, noting where its first header
  // lies; the windows after it wait for this.
  void FollowBlocks(Window& window);
  // Lists the blocks lying whole in the window, from the header FollowBlocks found on. Apart
  // from the chain, which the windows follow one after the other, so that the next window's
  // chain need not wait for the records' writes (their memory last held by the scan's
  // processor): the chain of P15's 2.5 million blocks from 84 ms to 12.5 ms of its threads'
  // time; msgdump without switches 1.30 times as fast on P15, 1.40 on P999, 1.11 on BIG, 1.09
  // on P666 (bench/run.sh -s 256 -r 5 -c, against the tree with both in one step; load 7).
  static void ListBlocks(Window& window);
  // Walks the window (state kWalking) with the tables of the moment, `lock` let go meanwhile,
  // its blocks listed first when `list`.
  void WalkLocked(Window& window, std::unique_lock<std::mutex>& lock, bool list);
  // Measures the runs of the window's blocks.
  static void WalkWindow(Window& window, const SkipTables* tables, uint32_t generation);
  // The byte at file offset `at`, in `window` or in the last bytes of the one before it.
  uint8_t ByteAt(const Window& window, int64_t at) const;

  ByteSource& source_;
  const int64_t fileSize_;
  const int64_t windowBytes_;
  const int threadCount_;
  // Each thread reads into windows of its own, windowsOfThread_ of them from
  // windows_[thread * windowsOfThread_] on, so that the memory its reads write is the memory its
  // own processor wrote last, mostly still in its cache (a ring shared by all threads had each
  // window's memory come from the processor that read into it before: eight threads reading 256
  // MiB into such a ring took twice the time of eight reading into memory of their own).
  // msgdump without switches 1.36 times as fast on P15, 1.37 on P666, 1.39 on P999, 1.38 on
  // BIG (bench/run.sh -s 256 -r 9 -c, against the tree with the ring shared; load 9 on 15
  // processors); peak memory 11 to 12 MiB instead of 10.
  const int windowsOfThread_;
  std::vector<Window> windows_;
  bool readsAtOnce_ = false;  // the source reads at offsets: several windows are read at once

  // The chain of blocks, followed by one thread at a time: the file offset of the next block's
  // header, -1 before the header line's end is seen, -2 once a size is not that of a block.
  int64_t nextBlock_ = -1;
  uint8_t tail_[16] = {};  // the last bytes of the window before
  int64_t tailEnd_ = 0;    // the file offset after tail_

  std::mutex mutex_;
  std::condition_variable work_;    // the threads wait for something to do
  std::condition_variable followed_;  // for the chain of blocks to reach a window
  std::condition_variable walked_;    // the scan waits for its next window
  bool stop_ = false;
  int64_t nextRead_ = 0;       // the next window to read
  bool reading_ = false;       // a window is being read (sources that read in order only)
  int64_t nextFollowed_ = 0;   // the next window whose blocks are followed
  int64_t readEnd_ = 0;        // the first window that will not come
  Chunk failure_{};            // the read that ended the windows early, when one did
  std::exception_ptr thrown_;  // or what that read threw
  std::shared_ptr<const SkipTables> tables_;
  uint32_t generation_ = 0;
  int64_t current_ = -1;  // the window the scan holds
  Window* currentWindow_ = nullptr;

  std::vector<std::thread> threads_;
};

}  // namespace demotools
