// The SHA-256 of a demo taken from the very chunks its analysis reads, by whichever thread comes
// to them: the worker's companion, a piece at a time, while the worker analyzes the demo; the
// worker, for a chunk whose room it needs again, and once its analysis is done, for what is left.
// The chunks go through a ring of kHashRingChunks rooms that the worker keeps from one demo to the
// next, in the demo reader's own requests, so that the analysis reads the file as a plain run
// does and no byte is copied again.
//
// One thread's import spent a third of its time on the hash, at the SHA instructions' own pace
// (two forms interleaved gain nothing on this AMD EPYC: its SHA unit takes one block at a time).
// Reading each demo whole first, for another thread to hash, cost the worker a copy into cold
// memory (2.8 GB/s against 4 to 5 for the plain reads into a chunk that stays in the cache) and a
// second copy for the reader. With the ring, `-j 1` over bench/season.sh's 100 demos took 3.54 ms
// a demo (3.11 to 4.06) where the whole reads took 3.92 (3.26 to 4.90), and `-j 8` 0.94 against
// 0.99: medians of nine runs of the two trees in turn, load average 6 to 8, plain morvane 2.64
// and 2.67. The import's writer hashed the pieces first, whenever it had nothing to commit, and
// a worker hashed its demo itself while the writer had another one's unfinished. With a companion
// beside each worker instead, the writer only commits and every demo is hashed beside its
// analysis: `-j 4` took 81 to 88 ms for the 100 demos where it took 103 to 115, `-j 8` 61.8 where
// it took 67.3 and `-j 1` 245 where it took 254 (medians of nine runs of the trees in turn, load
// average 4 to 6). With companions for only some of the workers, so that workers, companions and
// the writer are no more threads than the processor has (6 of 8 here), `-j 8` took no less.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "demo/reader.h"
#include "support/sha256.h"

namespace season {

// Chunks of the demo reader (kChunkSize bytes each) that the ring holds: the companion may fall
// this far behind the analysis (1 MiB, the worker's reads of about 1 ms) before the worker hashes
// a chunk itself.
inline constexpr int64_t kHashRingChunks = 32;
inline constexpr size_t kHashRingBytes = static_cast<size_t>(kHashRingChunks * demotools::kChunkSize);
// Chunks the companion hashes at one go (some 50 microseconds), so that a worker waits at most for
// such a piece.
inline constexpr int64_t kHashPieceChunks = 2;

// The rooms of a ring, kept by a worker from one demo to the next. They begin half a page past a
// page's start: the kernel's copy of the file's cached pages into memory at the same offset of a
// page (where a large allocation begins) ran at 2.8 to 3.4 GB/s here, against 3.5 to 4.9 at
// other offsets, such as the plain reader's chunk of the heap happens to have; one thread's
// import took 3.3 to 5.8 ms a demo with rooms at a page's start, 3.3 to 4.2 half a page past it.
class HashRing {
 public:
  HashRing();
  uint8_t* rooms() const { return rooms_; }

 private:
  static constexpr size_t kPage = 4096;
  std::unique_ptr<uint8_t[]> memory_;
  uint8_t* rooms_;
};

// The hash of one demo file's bytes as its analysis reads them; every chunk is hashed once, in
// order, by one thread or piece by piece by two.
class PendingHash final : public demotools::ChunkFeed {
 public:
  // `ring` must stay until Finish or Settle has returned; `path` names the file, which Finish
  // reads anew when the analysis did not read it to its end.
  PendingHash(const HashRing& ring, std::string path) : ring_(ring.rooms()), path_(std::move(path)) {}
  PendingHash(const PendingHash&) = delete;
  PendingHash& operator=(const PendingHash&) = delete;

  // The analysis: the chunks are read from `source`, the demo of `size` bytes, from its start, in
  // the requests DemoReader would make of it. Once, before the first NextChunk; none (and no
  // feed) for a source of unknown size.
  demotools::ChunkFeed* Attach(demotools::ByteSource& source, int64_t size);
  // ChunkFeed, on the analysis' thread: reads the next chunk into its room of the ring, once the
  // chunk that room held is hashed (by this thread if need be). A failed or short read is handed
  // on as DemoReader would report it.
  Chunk NextChunk() override;

  // Hashes the next chunks read and not yet hashed unless another thread is hashing or the hash
  // is settled; true when it hashed any (the companion).
  bool HashPiece();
  // On the analysis' thread, after its last NextChunk: hashes what is left (waiting only for a
  // piece another thread is hashing) and returns the digest of the file in 64 lower-case hex
  // digits: of the chunks read when they reached the file's size, else of the file read anew
  // (a run-time error 100 when that fails). Afterwards no other thread reads the ring.
  const std::string& Finish();
  // Waits for the piece another thread is hashing and lets no thread read the ring again; for a
  // demo whose digest is not wanted. Never throws.
  void Settle() noexcept;
  // True once no thread hashes any more (finished or settled).
  bool finished() const { return state_.load(std::memory_order_acquire) == kDone; }

 private:
  enum State : int { kFree, kBusy, kDone };
  // Hashes the read chunks up to `until` (at most those read), the state kBusy.
  void HashChunks(int64_t until);
  // Takes the state from kFree to kBusy, waiting while another thread is hashing; false when the
  // hash is done.
  bool Claim();
  void Free();

  std::atomic<int> state_{kFree};
  uint8_t* const ring_;
  const std::string path_;
  // The analysis' thread alone: the source, the size and the bytes read of it.
  demotools::ByteSource* source_ = nullptr;
  int64_t size_ = 0;
  int64_t bytesRead_ = 0;
  // Chunks read into the ring (written by the analysis' thread) and hashed (by the kBusy thread);
  // a chunk's length is written before it counts as read.
  std::atomic<int64_t> chunksRead_{0};
  std::atomic<int64_t> chunksHashed_{0};
  std::array<int64_t, kHashRingChunks> lengths_{};
  demotools::Sha256 sha_;  // this and digest_ only by the kBusy thread
  std::string digest_;     // set before kDone by Finish
};

// The digest of the file's bytes, read in the demo reader's chunks; a failed read is the run-time
// error 100.
std::string FileSha256(const std::string& path);

// A thread beside one worker that hashes the chunks of the worker's demos as its analysis reads
// them, a piece at a time, so that the worker hashes only a chunk whose room it needs again and
// what is left once its analysis is done.
class HashCompanion {
 public:
  HashCompanion();
  // Waits for the hash it follows to be finished or settled, and stops the thread.
  ~HashCompanion();
  HashCompanion(const HashCompanion&) = delete;
  HashCompanion& operator=(const HashCompanion&) = delete;

  // Hashes the chunks of `hash` as they are read, until it is finished or settled (the worker,
  // before the analysis that feeds it; the one before it finished or settled).
  void Follow(std::shared_ptr<PendingHash> hash);

  // How long the thread pauses once it has hashed every chunk read: the analysis reads a piece
  // (kHashPieceChunks) in some 60 microseconds, and the ring holds a millisecond of its reads.
  static constexpr int kPauseMicroseconds = 30;

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<PendingHash> next_;  // guarded by mutex_
  bool stop_ = false;                  // guarded by mutex_
  std::thread thread_;
};

}  // namespace season
