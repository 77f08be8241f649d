// The lengths of the messages that the block loop passes over without reading them: by the mask
// bytes of an UpdateEntity and of a ClientData, the bytes their fields take, for one wire format.
// Derived from the layouts of messages/wire_layout.h, as the plain readers are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "messages/wire_format.h"
#include "messages/wire_layout.h"

namespace demotools {

namespace message_lengths {

// Longest UpdateEntity and ClientData messages, id byte included (UpdateEntity in FitzQuake
// with float coordinates and angles: id, three mask bytes, a long entity number, five bytes,
// three coords and three angles of four bytes and five extension bytes). The block loop measures
// a message where it lies only with this many bytes loaded from its id on.
inline constexpr int64_t kLongestSkippedMessage = 40;

// Added to an entry of LengthTables::entityHigh or clientHigh whose mask byte announces a further
// byte; every length is below it.
inline constexpr uint32_t kExtendMark = 0x80;

// The bytes that the mask bytes of an UpdateEntity and a ClientData bring, for one wire format;
// derived from the layouts of messages/wire_layout.h.
struct LengthTables {
  // UpdateEntity, by the id (the low mask byte): the bytes after the id that it brings: the
  // second mask byte, the entity number's first byte and the fields of bits 0..7.
  std::array<uint8_t, 256> entityLow{};
  // By the second mask byte: its fields, the second byte of a long entity number and, in
  // FitzQuake, the byte of bits 16..23, marked by kExtendMark added.
  std::array<uint8_t, 256> entityHigh{};
  // By the byte of bits 16..23: its fields and the byte of bits 24..31; all 0 outside FitzQuake.
  std::array<uint8_t, 256> entityExtend{};
  // ClientData, by each of its mask bytes: the fields of bits 0..7, of 8..15 (and the byte of
  // 16..23, marked by kExtendMark added), of 16..23 (and the byte of 24..31), of 24..31.
  std::array<uint8_t, 256> clientLow{};
  std::array<uint8_t, 256> clientHigh{};
  std::array<uint8_t, 256> clientExtend{};
  std::array<uint8_t, 256> clientExtend2{};
  // The ClientData fields that are always there.
  uint8_t clientFixed = 0;
};

// The fields of `fields` that mask byte `index` (0 for bits 0..7) brings when it holds `byte`,
// in bytes.
template <size_t N>
constexpr unsigned FieldBytesOfMaskByte(const LayoutField (&fields)[N], unsigned index,
                                        unsigned byte, const WireFormat& format) {
  unsigned n = 0;
  for (const LayoutField& field : fields) {
    if (field.bit != 0 && ((byte << (8 * index)) & field.bit) != 0) {
      n += static_cast<unsigned>(
          FieldBytes(field.wire, format.coordBytes(), format.angleBytes()));
    }
  }
  return n;
}

// The tables of `format`.
constexpr LengthTables MakeLengthTables(const WireFormat& format) {
  LengthTables t;
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned more = b & kEntityMoreBits;
    t.entityLow[b] =
        static_cast<uint8_t>(1 + more + FieldBytesOfMaskByte(kEntityFields, 0, b, format));
    const bool extended = format.fitzQuake && ((b << 8) & kEntityExtend1);
    t.entityHigh[b] = static_cast<uint8_t>(
        FieldBytesOfMaskByte(kEntityFields, 1, b, format) + ((b << 8) & kEntityLongNumber ? 1 : 0) +
        (extended ? 1 + kExtendMark : 0));
    if (format.fitzQuake) {
      t.entityExtend[b] = static_cast<uint8_t>(FieldBytesOfMaskByte(kEntityFields, 2, b, format) +
                                               ((b << 16) & kEntityExtend2 ? 1 : 0));
    }
    t.clientLow[b] = static_cast<uint8_t>(FieldBytesOfMaskByte(kClientDataFields, 0, b, format));
    t.clientHigh[b] = static_cast<uint8_t>(
        FieldBytesOfMaskByte(kClientDataFields, 1, b, format) +
        (format.fitzQuake && ((b << 8) & kClientDataExtend1) ? 1 + kExtendMark : 0));
    t.clientExtend[b] = static_cast<uint8_t>(FieldBytesOfMaskByte(kClientDataFields, 2, b, format) +
                                             ((b << 16) & kClientDataExtend2 ? 1 : 0));
    t.clientExtend2[b] =
        static_cast<uint8_t>(FieldBytesOfMaskByte(kClientDataFields, 3, b, format));
  }
  unsigned fixed = 0;
  for (const LayoutField& field : kClientDataFields) {
    if (field.bit == 0) fixed += static_cast<unsigned>(FieldBytes(field.wire, 2, 1));
  }
  t.clientFixed = static_cast<uint8_t>(fixed);
  return t;
}

inline constexpr LengthTables kQuakeLengths = MakeLengthTables(WireFormat{});
inline constexpr LengthTables kFitzQuakeLengths =
    MakeLengthTables(WireFormat::Of(kProtocolFitzQuake, 0));

}  // namespace message_lengths

}  // namespace demotools
