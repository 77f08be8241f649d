// The wire layouts of the two mask-driven kinds, UpdateEntity and ClientData: every field with the
// mask bit that brings it, its encoding and its dump label, in wire order (which is also dump
// order). The decoder's readers, its dump lines, the lengths its fast path passes over and the
// test encoders all derive from these tables.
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

}  // namespace demotools
