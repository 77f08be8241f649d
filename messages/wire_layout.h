// The wire layouts of the two mask-driven kinds, UpdateEntity and ClientData: how the mask is
// framed (its first bits, the bytes that extend it and the bits that announce them, the entity
// number it widens) and every field with the mask bit that brings it, its encoding and its dump
// label, in wire order (which is also dump order). The decoder's readers, its dump lines, the
// fast dump from the loaded bytes, the lengths its fast path passes over and the test encoders
// all derive from kEntityFraming and kClientDataFraming below.
//
// UpdateEntity (ids 128..255): the id is the low mask byte (bit 0x80 is not part of the mask);
//   0x0001     a byte with mask bits 8..15 follows
//   0x8000     FitzQuake only: a byte with bits 16..23 follows the second mask byte
//   0x800000   FitzQuake only, after the byte of bits 16..23: a byte with bits 24..31
//   0x4000     the entity number is a short, else a byte
//   0x0020     no field; the entity is new (" new" at the end of the line)
//   then the fields of kEntityFields whose bit is set.
//
// ClientData (id 15): a mask short;
//   0x8000     FitzQuake only: a byte with mask bits 16..23 follows
//   0x800000   FitzQuake only, after it: a byte with bits 24..31
//   then the fields of kClientDataFields whose bit is set or that are always there. The items
//   long is always there, whatever bit 0x0200 says, as the game's client reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "messages/wire_format.h"

namespace demotools {

// The encoding of one field. Coord and Angle take the width of the level's format.
enum class FieldWire : uint8_t {
  Byte,   // unsigned 8 bits
  Short,  // signed 16 bits
  Long,   // signed 32 bits
  Coord,  // a coordinate
  Angle,  // an angle
};

// One field of a mask-driven kind. `bit` 0 marks a field that is always there. The label is
// padded with blanks to 16 bytes, so that it is copied as two words; `labelLength` counts its
// own characters.
struct LayoutField {
  uint32_t bit;
  FieldWire wire;
  char label[17];
  uint8_t labelLength;
};

inline constexpr uint32_t kEntityMoreBits = 0x0001;
inline constexpr uint32_t kEntityNew = 0x0020;
inline constexpr uint32_t kEntityLongNumber = 0x4000;
inline constexpr uint32_t kEntityExtend1 = 0x8000;
inline constexpr uint32_t kEntityExtend2 = 0x800000;

// The UpdateEntity fields after the entity number, dumped as label + value (coords and angles
// in fixed-0).
inline constexpr LayoutField kEntityFields[] = {
    {0x0400, FieldWire::Byte, " mdlndx:        ", 8},
    {0x0040, FieldWire::Byte, " fram:          ", 6},
    {0x0800, FieldWire::Byte, " cmap:          ", 6},
    {0x1000, FieldWire::Byte, " skin:          ", 6},
    {0x2000, FieldWire::Byte, " efx:           ", 5},
    {0x0002, FieldWire::Coord, " org0:          ", 6},
    {0x0100, FieldWire::Angle, " ang0:          ", 6},
    {0x0004, FieldWire::Coord, " org1:          ", 6},
    {0x0010, FieldWire::Angle, " ang1:          ", 6},
    {0x0008, FieldWire::Coord, " org2:          ", 6},
    {0x0200, FieldWire::Angle, " ang2:          ", 6},
    // FitzQuake: alpha, scale, the high bytes of frame and model, the lerp finish time.
    {0x010000, FieldWire::Byte, " alpha:         ", 7},
    {0x100000, FieldWire::Byte, " scale:         ", 7},
    {0x020000, FieldWire::Byte, " fram2:         ", 7},
    {0x040000, FieldWire::Byte, " mdlndx2:       ", 9},
    {0x080000, FieldWire::Byte, " lerp:          ", 6},
};

inline constexpr uint32_t kClientDataExtend1 = 0x8000;
inline constexpr uint32_t kClientDataExtend2 = 0x800000;

// The ClientData fields after the mask, dumped as label + value + blank. Each axis's angle byte
// comes just before its velocity byte.
inline constexpr LayoutField kClientDataFields[] = {
    {0x0001, FieldWire::Byte, "ofsz:           ", 5},
    {0x0002, FieldWire::Byte, "ofsa:           ", 5},
    {0x0004, FieldWire::Byte, "ang0:           ", 5},
    {0x0020, FieldWire::Byte, "vel0:           ", 5},
    {0x0008, FieldWire::Byte, "ang1:           ", 5},
    {0x0040, FieldWire::Byte, "vel1:           ", 5},
    {0x0010, FieldWire::Byte, "ang2:           ", 5},
    {0x0080, FieldWire::Byte, "vel2:           ", 5},
    {0, FieldWire::Long, "item:           ", 5},
    {0x1000, FieldWire::Byte, "wfrm:           ", 5},
    {0x2000, FieldWire::Byte, "armr:           ", 5},
    {0x4000, FieldWire::Byte, "wmdl:           ", 5},
    {0, FieldWire::Short, "hlth:           ", 5},
    {0, FieldWire::Byte, "ammo:           ", 5},
    {0, FieldWire::Byte, "shell:          ", 6},
    {0, FieldWire::Byte, "nail:           ", 5},
    {0, FieldWire::Byte, "rckt:           ", 5},
    {0, FieldWire::Byte, "cell:           ", 5},
    {0, FieldWire::Byte, "weap:           ", 5},
    // FitzQuake: the high bytes of weapon model, armor and ammunition, weapon frame, alpha.
    {0x010000, FieldWire::Byte, "wmdl2:          ", 6},
    {0x020000, FieldWire::Byte, "armr2:          ", 6},
    {0x040000, FieldWire::Byte, "ammo2:          ", 6},
    {0x080000, FieldWire::Byte, "shell2:         ", 7},
    {0x100000, FieldWire::Byte, "nail2:          ", 6},
    {0x200000, FieldWire::Byte, "rckt2:          ", 6},
    {0x400000, FieldWire::Byte, "cell2:          ", 6},
    {0x01000000, FieldWire::Byte, "wfrm2:          ", 6},
    {0x02000000, FieldWire::Byte, "walpha:         ", 7},
};

inline constexpr size_t kEntityFieldCount = std::size(kEntityFields);
inline constexpr size_t kClientDataFieldCount = std::size(kClientDataFields);

// True when a message whose mask is `mask` has the field.
constexpr bool Brings(const LayoutField& field, uint32_t mask) {
  return field.bit == 0 || (mask & field.bit) != 0;
}

// Bytes of one field on the wire, given the widths of a coord and an angle.
constexpr int FieldBytes(FieldWire wire, int coordBytes, int angleBytes) {
  switch (wire) {
    case FieldWire::Byte: return 1;
    case FieldWire::Short: return 2;
    case FieldWire::Long: return 4;
    case FieldWire::Coord: return coordBytes;
    case FieldWire::Angle: return angleBytes;
  }
  return 0;
}

// A mask byte after the message's first mask bits: it carries bits `shift`..`shift`+7 and
// follows the mask bytes before it when the mask read so far has `announcedBy`; with
// `fitzQuakeOnly`, only in the FitzQuake layouts.
struct MaskExtension {
  uint8_t shift;
  uint32_t announcedBy;
  bool fitzQuakeOnly;
};

inline constexpr size_t kMostMaskExtensions = 3;

// The framing of a mask-driven kind: where its mask comes from, the bytes that extend it, the
// entity number after it and the fields it chooses.
struct MaskFraming {
  uint32_t firstBits;   // the mask bits that the id or the bytes right after it carry
  uint8_t firstBytes;   // bytes after the id that carry them (a short); 0: the id carries them
  MaskExtension extensions[kMostMaskExtensions];  // in wire order
  uint8_t extensionCount;
  uint32_t longNumberBit;  // an entity number follows the mask: a short under this bit, else a
                           // byte; 0 when the kind has none
  const LayoutField* fields;
  size_t fieldCount;
};

inline constexpr MaskFraming kEntityFraming = {
    0x7F, 0,
    {{8, kEntityMoreBits, false}, {16, kEntityExtend1, true}, {24, kEntityExtend2, true}}, 3,
    kEntityLongNumber, kEntityFields, kEntityFieldCount};

inline constexpr MaskFraming kClientDataFraming = {
    0xFFFF, 2, {{16, kClientDataExtend1, true}, {24, kClientDataExtend2, true}}, 2, 0,
    kClientDataFields, kClientDataFieldCount};

// True when the layouts of the level (FitzQuake's or not) have the extension.
constexpr bool HasExtension(const MaskExtension& extension, bool fitzQuake) {
  return fitzQuake || !extension.fitzQuakeOnly;
}

// Reads the mask bytes that extend `mask` (the first bits, already read) from `in`, which has
// ReadByte, as far as the mask announces them in the level's layouts; returns the whole mask.
template <class Source>
constexpr uint32_t ReadMaskExtensions(Source& in, const MaskFraming& framing, uint32_t mask,
                                      bool fitzQuake) {
  for (size_t i = 0; i < framing.extensionCount; ++i) {
    const MaskExtension& extension = framing.extensions[i];
    if (!HasExtension(extension, fitzQuake) || (mask & extension.announcedBy) == 0) break;
    mask |= uint32_t{in.ReadByte()} << extension.shift;
  }
  return mask;
}

// Reads the entity number that follows the mask (the kind has one): a short or a byte.
template <class Source>
constexpr int32_t ReadEntityNumber(Source& in, const MaskFraming& framing, uint32_t mask) {
  return (mask & framing.longNumberBit) ? int32_t{in.ReadShort()} : int32_t{in.ReadByte()};
}

// `mask` as it can be sent in the level's layouts: the bits that the layouts cannot carry
// dropped, and the bits that announce every mask byte holding a bit set.
constexpr uint32_t AnnouncedMask(const MaskFraming& framing, uint32_t mask, bool fitzQuake) {
  size_t carried = 0;  // the extensions the layouts have, which come first
  while (carried < framing.extensionCount &&
         HasExtension(framing.extensions[carried], fitzQuake)) {
    ++carried;
  }
  if (carried < framing.extensionCount) {
    mask &= (uint32_t{1} << framing.extensions[carried].shift) - 1;
  }
  for (size_t i = carried; i-- > 0;) {
    const MaskExtension& extension = framing.extensions[i];
    if ((mask >> extension.shift) != 0) mask |= extension.announcedBy;
  }
  return mask;
}

// The bytes that mask byte `index` (0 for bits 0..7) brings after the mask when it holds `byte`,
// in `format`: the fields of its bits, the second byte of an entity number one of its bits
// widens and, when `announced`, the mask bytes its bits announce (each counted once); 0 for a
// byte that the format's layouts do not have.
constexpr unsigned BytesOfMaskByte(const MaskFraming& framing, unsigned index, unsigned byte,
                                   const WireFormat& format, bool announced = true) {
  const uint32_t bits = uint32_t{byte & 0xFF} << (8 * index);
  for (size_t i = 0; i < framing.extensionCount; ++i) {
    const MaskExtension& extension = framing.extensions[i];
    if (extension.shift <= 8 * index && !HasExtension(extension, format.fitzQuake)) return 0;
  }
  unsigned n = 0;
  for (size_t i = 0; i < framing.fieldCount; ++i) {
    const LayoutField& field = framing.fields[i];
    if (field.bit != 0 && (bits & field.bit) != 0) {
      n += static_cast<unsigned>(FieldBytes(field.wire, format.coordBytes(), format.angleBytes()));
    }
  }
  if (bits & framing.longNumberBit) ++n;
  for (size_t i = 0; announced && i < framing.extensionCount; ++i) {
    const MaskExtension& extension = framing.extensions[i];
    if ((bits & extension.announcedBy) && HasExtension(extension, format.fitzQuake)) ++n;
  }
  return n;
}

// The bytes of the fields that are always there, and of an entity number's first byte.
constexpr unsigned FixedBytes(const MaskFraming& framing, const WireFormat& format) {
  unsigned n = framing.longNumberBit != 0 ? 1 : 0;
  for (size_t i = 0; i < framing.fieldCount; ++i) {
    const LayoutField& field = framing.fields[i];
    if (field.bit == 0) {
      n += static_cast<unsigned>(FieldBytes(field.wire, format.coordBytes(), format.angleBytes()));
    }
  }
  return n;
}

// The bytes of all the kind's fields in `format`, as when every bit is set.
constexpr unsigned LongestFields(const MaskFraming& framing, const WireFormat& format) {
  unsigned n = 0;
  for (size_t i = 0; i < framing.fieldCount; ++i) {
    n += static_cast<unsigned>(
        FieldBytes(framing.fields[i].wire, format.coordBytes(), format.angleBytes()));
  }
  return n;
}

// The longest message of the kind after its id in `format`: every mask byte, a long entity
// number and every field.
constexpr unsigned LongestBody(const MaskFraming& framing, const WireFormat& format) {
  unsigned n = framing.firstBytes;
  for (size_t i = 0; i < framing.extensionCount; ++i) {
    if (HasExtension(framing.extensions[i], format.fitzQuake)) ++n;
  }
  if (framing.longNumberBit != 0) n += 2;
  return n + LongestFields(framing, format);
}

}  // namespace demotools
