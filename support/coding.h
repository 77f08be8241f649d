// Fixed-width little-endian integers in bytes: the one place where two or four bytes of a demo
// become a number, for the demo reader, the loaded bytes and every path that reads messages where
// they lie. Each reads exactly its width from `p`; no alignment is needed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace demotools {

// The 16-bit value of the two bytes at `p`, low byte first.
inline uint16_t DecodeFixed16(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
}

// The 32-bit value of the four bytes at `p`, lowest byte first.
inline uint32_t DecodeFixed32(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
           (uint32_t{p[3]} << 24);
  }
}

// The signed readings of the same bytes, in two's complement.
inline int16_t DecodeSigned16(const uint8_t* p) { return static_cast<int16_t>(DecodeFixed16(p)); }
inline int32_t DecodeSigned32(const uint8_t* p) { return static_cast<int32_t>(DecodeFixed32(p)); }

}  // namespace demotools
