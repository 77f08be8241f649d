#include "season/hash_handoff.h"

#include <algorithm>

namespace season {

void PendingHash::Hash(size_t most) {
  const size_t n = std::min(most, bytes_.size() - hashedBytes_);
  sha_.Update(bytes_.substr(hashedBytes_, n));
  hashedBytes_ += n;
  if (hashedBytes_ == bytes_.size()) {
    digest_ = sha_.HexDigest();
    state_.store(kDone, std::memory_order_release);
  } else {
    state_.store(kFree, std::memory_order_release);
  }
  state_.notify_all();
}

bool PendingHash::HashPiece() {
  int expected = kFree;
  if (!state_.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) return false;
  Hash(kHashPieceBytes);
  return true;
}

const std::string& PendingHash::Finish() {
  for (;;) {
    int expected = kFree;
    if (state_.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
      Hash(bytes_.size());
      return digest_;
    }
    if (expected == kDone) return digest_;
    state_.wait(kBusy, std::memory_order_acquire);
  }
}

void HashHandOff::Offer(std::shared_ptr<PendingHash> hash) {
  std::lock_guard lock(mutex_);
  offered_.push_back(std::move(hash));
}

bool HashHandOff::HashPiece() {
  for (;;) {
    std::shared_ptr<PendingHash> oldest;
    {
      std::lock_guard lock(mutex_);
      if (offered_.empty()) return false;
      oldest = offered_.front();
    }
    // Hashed outside the lock, so that an offer never waits for a piece.
    const bool hashed = oldest->HashPiece();
    // A hash that is done, or that its worker is finishing, is no longer the writer's.
    if (!hashed || oldest->finished()) {
      std::lock_guard lock(mutex_);
      if (!offered_.empty() && offered_.front() == oldest) offered_.pop_front();
    }
    if (hashed) return true;
  }
}

bool HashHandOff::Waiting() {
  std::lock_guard lock(mutex_);
  while (!offered_.empty() && offered_.front()->finished()) offered_.pop_front();
  return !offered_.empty();
}

}  // namespace season
