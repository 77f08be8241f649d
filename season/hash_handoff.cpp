/*
 * Hashes a demo's chunks where they lie in the ring, with the work split between the thread that
 * reads them and a companion thread. NextChunk fills a room and publishes it through chunksRead_;
 * HashChunks takes published rooms in order and reports through chunksHashed_, which tells
 * NextChunk when a room may be overwritten. HashChunks runs only while its caller holds state_ at
 * kBusy, and kDone is final. HashCompanion's thread calls HashPiece on one PendingHash until that
 * state is reached, then waits for the next.
 */
#include "season/hash_handoff.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "support/run_end.h"

namespace season {

std::string FileSha256(const std::string& path) {
  demotools::FileSource file(path);
  demotools::Sha256 hash;
  std::vector<uint8_t> chunk(static_cast<size_t>(demotools::kChunkSize));
  for (;;) {
    const int64_t got = file.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
    if (got < 0) demotools::FailRunBecause(demotools::kDiskReadError, "read " + path, errno);
    // Only a read of zero bytes ends the file; a shorter read than asked is hashed by its length
    // and the loop goes on.
    if (got == 0) break;
    hash.Update(chunk.data(), static_cast<size_t>(got));
  }
  file.Close();
  return hash.HexDigest();
}

HashRing::HashRing() : memory_(std::make_unique<uint8_t[]>(kHashRingBytes + 2 * kPage)) {
  const auto at = reinterpret_cast<uintptr_t>(memory_.get());
  // With an address 16 bytes into a page this skips 4080 bytes to the next page, then 2048 more.
  // The shift is at most 4095 + 2048 = 6143 bytes, which the two spare pages cover.
  rooms_ = memory_.get() + ((kPage - at % kPage) % kPage) + kPage / 2;
}

demotools::ChunkFeed* PendingHash::Attach(demotools::ByteSource& source, int64_t size) {
  if (size < 0) return nullptr;  // read plainly; Finish reads the file anew
  source_ = &source;
  size_ = size;
  return this;
}

demotools::ChunkFeed::Chunk PendingHash::NextChunk() {
  const int64_t chunk = chunksRead_.load(std::memory_order_relaxed);
  // The room's former chunk is hashed before it is read over: by the companion, or here.
  while (chunksHashed_.load(std::memory_order_acquire) + kHashRingChunks <= chunk) {
    if (!Claim()) break;  // settled: nothing reads the ring any more
    // Chunk 32 needs room 0 again, so this hashes up to 1, that is chunk 0 alone.
    HashChunks(chunk + 1 - kHashRingChunks);
    Free();
  }
  const size_t room = static_cast<size_t>(chunk % kHashRingChunks);
  uint8_t* const into = ring_ + room * static_cast<size_t>(demotools::kChunkSize);
  const int64_t wanted = std::min(demotools::kChunkSize, size_ - bytesRead_);
  const int64_t got = wanted > 0 ? source_->Read(into, wanted) : 0;
  if (got < 0) return {nullptr, 0, errno != 0 ? errno : EIO};
  lengths_[room] = got;
  bytesRead_ += got;
  // The release makes the room's bytes and length visible to the thread that loads this count with
  // acquire, so it must come after both are written.
  chunksRead_.store(chunk + 1, std::memory_order_release);
  if (got != wanted) return {nullptr, 0, kShortRead};
  return {into, got, 0};
}

void PendingHash::HashChunks(int64_t until) {
  int64_t chunk = chunksHashed_.load(std::memory_order_relaxed);
  const int64_t end = std::min(until, chunksRead_.load(std::memory_order_acquire));
  for (; chunk < end; ++chunk) {
    const size_t room = static_cast<size_t>(chunk % kHashRingChunks);
    sha_.Update(ring_ + room * static_cast<size_t>(demotools::kChunkSize),
                static_cast<size_t>(lengths_[room]));
  }
  chunksHashed_.store(std::max(chunk, chunksHashed_.load(std::memory_order_relaxed)),
                      std::memory_order_release);
}

bool PendingHash::Claim() {
  for (;;) {
    // A failed exchange overwrites this with the state it found, so it is set anew on each pass.
    int expected = kFree;
    if (state_.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) return true;
    if (expected == kDone) return false;
    state_.wait(kBusy, std::memory_order_acquire);
  }
}

void PendingHash::Free() {
  state_.store(kFree, std::memory_order_release);
  state_.notify_all();
}

bool PendingHash::HashPiece() {
  int expected = kFree;
  // Unlike Claim this never waits, so the companion does not queue up behind a worker that is
  // hashing.
  if (!state_.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) return false;
  const int64_t before = chunksHashed_.load(std::memory_order_relaxed);
  HashChunks(before + kHashPieceChunks);
  const bool hashed = chunksHashed_.load(std::memory_order_relaxed) > before;
  Free();
  return hashed;
}

const std::string& PendingHash::Finish() {
  if (Claim()) {
    HashChunks(chunksRead_.load(std::memory_order_relaxed));
    // The analysis read the file to the size it had when opened; else (a read that failed or
    // came short, an analysis that stopped early) the digest is of the file as it is now.
    digest_ = source_ != nullptr && bytesRead_ == size_ ? sha_.HexDigest() : std::string();
    state_.store(kDone, std::memory_order_release);
    state_.notify_all();
  }
  // A repeated Finish keeps the first digest; after Settle the digest is still empty, so the file
  // is read here.
  if (digest_.empty()) digest_ = FileSha256(path_);
  return digest_;
}

void PendingHash::Settle() noexcept {
  // After Finish this returns at once, so a scope guard may call it on every path.
  if (!Claim()) return;
  state_.store(kDone, std::memory_order_release);
  state_.notify_all();
}

HashCompanion::HashCompanion() : thread_([this] { Run(); }) {}

HashCompanion::~HashCompanion() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HashCompanion::Follow(std::shared_ptr<PendingHash> hash) {
  {
    std::lock_guard lock(mutex_);
    next_ = std::move(hash);
  }
  wake_.notify_one();
}

void HashCompanion::Run() {
  for (;;) {
    std::shared_ptr<PendingHash> hash;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return next_ != nullptr || stop_; });
      // Testing next_ rather than stop_ means a hash handed over just before the stop is still
      // followed to its end.
      if (next_ == nullptr) return;
      hash = std::move(next_);
    }
    while (!hash->finished()) {
      if (!hash->HashPiece()) std::this_thread::sleep_for(std::chrono::microseconds(kPauseMicroseconds));
    }
  }
}

}  // namespace season
