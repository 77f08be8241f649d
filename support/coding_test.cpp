/*
 * Decodes a table of byte patterns with the four fixed-width readers, covering zero, byte order
 * and the sign limits, each from two adjacent addresses.
 */
#include "support/coding.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace demotools {
namespace {

TEST(CodingTest, ReadsLowByteFirstAtAnyOffset) {
  struct Case {
    uint8_t bytes[4];
    // The 16-bit results depend on the first two bytes only: fe ff 00 00 is -2 as signed16 but
    // 65534 as signed32.
    uint16_t fixed16;
    int16_t signed16;
    uint32_t fixed32;
    int32_t signed32;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0},
      {{0x01, 0x02, 0x03, 0x04}, 0x0201, 0x0201, 0x04030201u, 0x04030201},
      {{0xff, 0x7f, 0xff, 0x7f}, 0x7fff, 32767, 0x7fff7fffu, 0x7fff7fff},
      {{0x00, 0x80, 0x00, 0x80}, 0x8000, -32768, 0x80008000u, INT32_MIN + 0x8000},
      {{0xff, 0xff, 0xff, 0xff}, 0xffff, -1, 0xffffffffu, -1},
      {{0xfe, 0xff, 0x00, 0x00}, 0xfffe, -2, 0x0000fffeu, 0xfffe},
  };
  for (const Case& c : cases) {
    // One byte before the value, so that it is read unaligned as well.
    uint8_t buffer[5] = {0xaa, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
    // The cast gives both list elements one pointer type, which the braced list needs for its
    // deduction.
    for (const uint8_t* p : {c.bytes, static_cast<const uint8_t*>(buffer + 1)}) {
      EXPECT_EQ(DecodeFixed16(p), c.fixed16);
      EXPECT_EQ(DecodeSigned16(p), c.signed16);
      EXPECT_EQ(DecodeFixed32(p), c.fixed32);
      EXPECT_EQ(DecodeSigned32(p), c.signed32);
    }
  }
}

}  // namespace
}  // namespace demotools
