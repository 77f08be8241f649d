// Counter arithmetic of the statistics. Counters are never checked for overflow; they wrap around
// in 32 bits instead of invoking undefined behaviour.
#pragma once

#include <cstdint>

namespace analyzer {

// a + b, wrapping around in 32 bits.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// a - b, wrapping around in 32 bits.
inline int32_t WrappingSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Adds 1 to the counter.
inline void Increment(int32_t& counter) { counter = WrappingAdd(counter, 1); }

}  // namespace analyzer
