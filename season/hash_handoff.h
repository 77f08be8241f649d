// The SHA-256 of a demo read whole, taken piece by piece by whichever thread comes to it: the
// import's writer, a piece at a time whenever it has nothing to commit, while a worker analyzes
// the same bytes; the worker, once its analysis is done, hashes what is left. A piece is small
// (kHashPieceBytes, some 50 microseconds), so that a commit never waits long for the writer, and
// a worker waits at most for the piece the writer is hashing. One thread's import spent a third
// of its time on the hash, at the SHA instructions' own pace; with the writer hashing beside the
// analysis, -j 1 took 4.1 to 4.7 ms a demo against 5.4 to 5.7 (bench/season.sh -r 5, the two
// trees in turn, three times each, load average 5), and -j 8 1.05 to 1.16 against 0.98 to 1.14:
// a worker hands its hash over only while the writer has none unfinished, so that with many
// workers the most take their own hashes as they read, as before.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "support/sha256.h"

namespace season {

// The bytes the writer hashes at one go: a whole number of SHA-256 blocks.
inline constexpr size_t kHashPieceBytes = 64 * 1024;

// The hash of one demo's bytes; every byte is hashed once, by one thread or piece by piece by two.
class PendingHash {
 public:
  // The bytes must stay as they are until Finish has returned.
  explicit PendingHash(std::string_view bytes) : bytes_(bytes) {}
  PendingHash(const PendingHash&) = delete;
  PendingHash& operator=(const PendingHash&) = delete;

  // Hashes the next piece unless another thread is hashing or all is hashed; true when it did.
  bool HashPiece();
  // Hashes what is left (waiting only for a piece another thread is hashing) and returns the
  // digest in 64 lower-case hex digits; afterwards no thread reads the bytes.
  const std::string& Finish();
  // True once every byte is hashed.
  bool finished() const { return state_.load(std::memory_order_acquire) == kDone; }

 private:
  enum State : int { kFree, kBusy, kDone };
  // Hashes up to `most` bytes, the state kBusy; then frees it or marks it done.
  void Hash(size_t most);

  std::atomic<int> state_{kFree};
  const std::string_view bytes_;  // read only by the kBusy thread
  size_t hashedBytes_ = 0;        // this, sha_ and digest_ only by the kBusy thread
  demotools::Sha256 sha_;
  std::string digest_;  // set before kDone
};

// The hashes the workers offer to the writer, oldest first.
class HashHandOff {
 public:
  // Offers a demo's hash (a worker, before its analysis).
  void Offer(std::shared_ptr<PendingHash> hash);
  // Hashes a piece of the oldest offered hash that no worker is finishing (the writer, idle);
  // false when none was left.
  bool HashPiece();
  // True when an offered hash is not finished yet (the finished ones are let go).
  bool Waiting();

 private:
  std::mutex mutex_;
  std::deque<std::shared_ptr<PendingHash>> offered_;
};

}  // namespace season
