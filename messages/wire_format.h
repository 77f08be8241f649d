// The protocol of a level, as its ServerInfo names it, and the encodings of coordinates and angles
// it brings.
//
//   version 15     the original protocol: coordinates short/8, angles byte*360/256
//   version 666    FitzQuake: the same encodings, wider UpdateEntity, ClientData and PlaySound
//                  fields, and the kinds 37..44
//   version 999    RMQ: FitzQuake with a flags long after the version in ServerInfo; the flags
//                  choose the coordinate and angle encodings (below)
//   other          read as 15; the programs warn that the figures may be wrong
//
// Flags of 999: coordinates 0x10 a float, else 0x80 a long/16, else 0x08 a short + byte/255,
// else short/8; angles 0x04 a float, else 0x02 short*360/65536, else byte*360/256.
#pragma once

#include <cstdint>

namespace demotools {

inline constexpr int32_t kProtocolQuake = 15;
inline constexpr int32_t kProtocolFitzQuake = 666;
inline constexpr int32_t kProtocolRmq = 999;

// The flag bits of a 999 ServerInfo that change an encoding.
inline constexpr int32_t kFlagShortAngle = 0x02;
inline constexpr int32_t kFlagFloatAngle = 0x04;
inline constexpr int32_t kFlag24BitCoord = 0x08;
inline constexpr int32_t kFlagFloatCoord = 0x10;
inline constexpr int32_t kFlagInt32Coord = 0x80;

enum class CoordEncoding : uint8_t {
  Eighths,      // signed short / 8
  Float,        // IEEE single
  Sixteenths,   // signed long / 16
  ShortAndByte  // signed short + unsigned byte / 255
};

enum class AngleEncoding : uint8_t {
  Byte,   // unsigned byte * 360 / 256
  Short,  // signed short * 360 / 65536
  Float   // IEEE single
};

// How the messages of a level are laid out on the wire.
struct WireFormat {
  int32_t version = kProtocolQuake;
  int32_t flags = 0;      // the 999 flags; 0 for every other version
  bool fitzQuake = false;  // 666 and 999: the FitzQuake layouts
  CoordEncoding coord = CoordEncoding::Eighths;
  AngleEncoding angle = AngleEncoding::Byte;

  // The format of a ServerInfo's version and (for 999) flags.
  static constexpr WireFormat Of(int32_t version, int32_t flags) {
    WireFormat f;
    f.version = version;
    f.fitzQuake = version == kProtocolFitzQuake || version == kProtocolRmq;
    if (version != kProtocolRmq) return f;
    f.flags = flags;
    if (flags & kFlagFloatCoord) {
      f.coord = CoordEncoding::Float;
    } else if (flags & kFlagInt32Coord) {
      f.coord = CoordEncoding::Sixteenths;
    } else if (flags & kFlag24BitCoord) {
      f.coord = CoordEncoding::ShortAndByte;
    }
    if (flags & kFlagFloatAngle) {
      f.angle = AngleEncoding::Float;
    } else if (flags & kFlagShortAngle) {
      f.angle = AngleEncoding::Short;
    }
    return f;
  }

  // True for the versions whose layouts are decoded: 15, 666 and 999.
  constexpr bool known() const {
    return version == kProtocolQuake || version == kProtocolFitzQuake || version == kProtocolRmq;
  }
  // True when coordinates and angles are those of protocol 15.
  constexpr bool plainNumbers() const {
    return coord == CoordEncoding::Eighths && angle == AngleEncoding::Byte;
  }
  constexpr int coordBytes() const {
    switch (coord) {
      case CoordEncoding::Eighths: return 2;
      case CoordEncoding::ShortAndByte: return 3;
      case CoordEncoding::Float:
      case CoordEncoding::Sixteenths: return 4;
    }
    return 2;
  }
  constexpr int angleBytes() const {
    switch (angle) {
      case AngleEncoding::Byte: return 1;
      case AngleEncoding::Short: return 2;
      case AngleEncoding::Float: return 4;
    }
    return 1;
  }
};

}  // namespace demotools
