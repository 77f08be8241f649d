// An open-addressing hash table of 32-bit values under 64-bit keys, for the lookups that every
// obituary makes: the roster by name and the kill matrices by cell. Entries sit in one array whose
// size is a power of two, at most half full, probed linearly from a position mixed out of the key;
// there is one memory access per lookup in the common case and no allocation per entry.
//
// Keys need not be unique: a lookup passes a test that tells the entry it wants from others under
// the same key, which lets the roster key names by their hash and confirm the name itself.
#pragma once

#include <cstdint>
#include <vector>

namespace analyzer {

class HashSlots {
 public:
  // The key that marks an empty entry; callers never use it.
  static constexpr uint64_t kNoKey = ~uint64_t{0};

  // The value of the first entry under `key` for which wanted(value) holds, or nullptr.
  template <typename Wanted>
  int32_t* Find(uint64_t key, Wanted wanted) {
    if (entries_.empty()) return nullptr;
    for (size_t at = Home(key);; at = (at + 1) & mask_) {
      Entry& e = entries_[at];
      if (e.key == kNoKey) return nullptr;
      if (e.key == key && wanted(e.value)) return &e.value;
    }
  }
  template <typename Wanted>
  const int32_t* Find(uint64_t key, Wanted wanted) const {
    return const_cast<HashSlots*>(this)->Find(key, wanted);
  }

  // Adds an entry under `key` beside any that are there, and returns its value.
  int32_t& Add(uint64_t key, int32_t value) {
    if (2 * (count_ + 1) > entries_.size()) Grow();
    ++count_;
    return Place(key, value);
  }

  // Removes every entry.
  void clear() {
    entries_.clear();
    mask_ = 0;
    count_ = 0;
  }

 private:
  struct Entry {
    uint64_t key = kNoKey;
    int32_t value = 0;
  };

  size_t Home(uint64_t key) const {
    // Fibonacci hashing: the top bits of the product depend on every bit of the key.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  int32_t& Place(uint64_t key, int32_t value) {
    size_t at = Home(key);
    while (entries_[at].key != kNoKey) at = (at + 1) & mask_;
    entries_[at] = Entry{key, value};
    return entries_[at].value;
  }

  void Grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    entries_.resize(old.empty() ? 16 : 2 * old.size());
    mask_ = entries_.size() - 1;
    for (const Entry& e : old) {
      if (e.key != kNoKey) Place(e.key, e.value);
    }
  }

  std::vector<Entry> entries_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace analyzer
