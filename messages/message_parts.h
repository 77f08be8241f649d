// The message kinds whose fields depend on their own values, each described once: its parts in
// wire order, declared by one visit function over a visitor. The decoder's reader of the kind,
// its dump line and its JSON line (messages/part_messages.cpp) and the test demo writer
// (tests/demo_writer.cpp) are visitors of these functions; the lengths by which the block loop
// passes over SpawnStatic and SpawnDynamic are counted from them (messages/skip_lengths.h).
//
// PlaySound (id 6):
//   byte     mask: 0x01 a volume byte follows (/255), 0x02 an attenuation byte (/64)
//   FitzQuake with 0x08: the entity a short (unsigned) and the channel a byte;
//            else both in one short, entity << 3 | channel
//   FitzQuake with 0x10: the sound a short (unsigned), else a byte
//   3 coords the position
// TempEntity (id 23): a type byte, then by type
//   0..4, 7, 8, 10, 11   a point effect: its position (3 coords)
//   12                   an explosion in a range of the palette: position, first colour byte,
//                        the range's length byte
//   5, 6, 9, 13          a beam: its entity (short), start and end (3 coords each)
//   any other            nothing more
// SpawnStatic (id 20): model, frame, colormap and skin bytes, then three coord-angle pairs
//   (origin x with angle 1, y with 2, z with 3).
// SpawnDynamic (id 22, an entity's baseline): the entity (short), then as SpawnStatic.
// SpawnBaseline2 (id 42) and SpawnStatic2 (id 43), FitzQuake: the entity (short, 42 only), a
//   bits byte (0x01 the model a short, 0x02 the frame a short), model, frame, colormap byte,
//   skin byte, the three pairs, then the alpha byte under 0x04 and the scale byte under 0x08.
// ServerInfo (id 11): the version (long); for 999 a flags long, which sets the encodings from
//   there on; the most clients (byte), the game type (byte), the level's title (text), then the
//   model names and the sound names, each a list of texts ended by an empty one.
//
// The dump line of a kind is its opening, then every part shown (the text before it, its value,
// the text after it); the JSON line has every part shown under its key. A part's value is shown
// as the described kinds show theirs (messages/message_description.h); a triple of
// DumpStyle::Exponent in exponent notation; a part of DumpStyle::JsonOnly only in the JSON line.
//
// A visitor `v` of a visit function has:
//   v.format()                  the level's wire format
//   v.Part(value, field)        a part in its place on the wire and in the lines
//   v.WireOnly(value, field)    a part's bytes, shown later (or never) by
//   v.ShowOnly(value, field)    a part shown where the lines have it
//   v.Packed(high, low, p)      two integers in one short, as `p` packs them, both shown
//   v.Format(format)            the wire format of the rest of the message and of those after
// with `value` an int32_t (integer wires), a double (one real or scaled value), a Triple (three
// values) or a std::string_view (a text). Readers set the values, writers take them.
#pragma once

#include <cstdint>
#include <string_view>

#include "messages/message_description.h"
#include "messages/message_kind.h"
#include "messages/message_listener.h"
#include "messages/triple.h"
#include "messages/wire_format.h"

namespace demotools {

// Two integers packed in one unsigned short: `high` above the low `lowBits` bits, `low` in them.
struct PackedDescription {
  FieldDescription high;
  FieldDescription low;
  uint8_t lowBits;
};

// The dump line's opening of a kind described by parts.
struct PartsKind {
  MessageKind kind;
  std::string_view opening;
};

namespace message_parts {
using W = Wire;
inline constexpr FieldDescription kPosition{W::Coord, "position", "", 3, 0, 3};
// One value of a coord-angle pair.
inline constexpr FieldDescription kPairCoord{W::Coord, "", ""};
inline constexpr FieldDescription kPairAngle{W::Angle, "", ""};
}  // namespace message_parts

// PlaySound.
namespace play_sound {
using W = Wire;
inline constexpr PartsKind kKind{MessageKind::PlaySound, "06 - PlaySound: "};
inline constexpr uint8_t kVolumeBit = 0x01;
inline constexpr uint8_t kAttenuationBit = 0x02;
inline constexpr uint8_t kLongEntityBit = 0x08;  // FitzQuake
inline constexpr uint8_t kLongSoundBit = 0x10;   // FitzQuake
inline constexpr FieldDescription kMask{W::Byte, "mask", "", 1, 0, 0, "", DumpStyle::JsonOnly};
inline constexpr FieldDescription kVolume{W::Byte, "volume", "vol:", 1, 255.0, 3, " "};
inline constexpr FieldDescription kAttenuation{W::Byte, "attenuation", "atten:", 1, 64.0, 3, " "};
inline constexpr FieldDescription kLongEntity{W::Word, "entity", "ent:"};
inline constexpr FieldDescription kLongChannel{W::Byte, "channel", " chan:"};
inline constexpr PackedDescription kPackedEntity{
    {W::Word, "entity", "ent:"}, {W::Word, "channel", " chan:"}, 3};
inline constexpr FieldDescription kSound{W::Byte, "sound", " num:"};
inline constexpr FieldDescription kLongSound{W::Word, "sound", " num:"};
inline constexpr FieldDescription kPosition{W::Coord, "position", " coord:", 3, 0, 3};
}  // namespace play_sound

struct PlaySoundMessage {
  int32_t mask = 0;
  double volume = 0;       // 0..1, under kVolumeBit
  double attenuation = 0;  // under kAttenuationBit
  int32_t entity = 0;
  int32_t channel = 0;
  int32_t sound = 0;
  Triple position{};
};

template <class V>
[[gnu::always_inline]] constexpr void VisitParts(V& v, PlaySoundMessage& m) {
  using namespace play_sound;
  v.Part(m.mask, kMask);
  if (m.mask & kVolumeBit) v.Part(m.volume, kVolume);
  if (m.mask & kAttenuationBit) v.Part(m.attenuation, kAttenuation);
  const bool fitzQuake = v.format().fitzQuake;
  if (fitzQuake && (m.mask & kLongEntityBit)) {
    v.Part(m.entity, kLongEntity);
    v.Part(m.channel, kLongChannel);
  } else {
    v.Packed(m.entity, m.channel, kPackedEntity);
  }
  v.Part(m.sound, fitzQuake && (m.mask & kLongSoundBit) ? kLongSound : kSound);
  v.Part(m.position, kPosition);
}

// TempEntity.
namespace temp_entity {
using W = Wire;
inline constexpr PartsKind kKind{MessageKind::TempEntity, "23 - TempEntity: "};
inline constexpr FieldDescription kType{W::Byte, "type", "type:", 1, 0, 0, " "};
inline constexpr FieldDescription kColorStart{W::Byte, "color_start", " cstart:"};
inline constexpr FieldDescription kColorLength{W::Byte, "color_length", " clen:"};
inline constexpr FieldDescription kEntity{W::Short, "entity", "ent:", 1, 0, 0, " "};
inline constexpr FieldDescription kStart{W::Coord, "start", "", 3, 0, 3, " "};
inline constexpr FieldDescription kEnd{W::Coord, "end", "", 3, 0, 3, " "};

// What follows the type byte.
enum class Shape : uint8_t { None, Point, PaletteExplosion, Beam };
constexpr Shape ShapeOf(int32_t type) {
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 10: case 11: return Shape::Point;
    case 12: return Shape::PaletteExplosion;
    case 5: case 6: case 9: case 13: return Shape::Beam;
    default: return Shape::None;
  }
}
}  // namespace temp_entity

struct TempEntityMessage {
  int32_t type = 0;
  Triple position{};  // a point effect or a palette explosion
  int32_t colorStart = 0;
  int32_t colorLength = 0;
  int32_t entity = 0;  // a beam's
  Triple start{};
  Triple end{};
};

template <class V>
[[gnu::always_inline]] constexpr void VisitParts(V& v, TempEntityMessage& m) {
  using namespace temp_entity;
  v.Part(m.type, kType);
  switch (ShapeOf(m.type)) {
    case Shape::Point: v.Part(m.position, message_parts::kPosition); break;
    case Shape::PaletteExplosion:
      v.Part(m.position, message_parts::kPosition);
      v.Part(m.colorStart, kColorStart);
      v.Part(m.colorLength, kColorLength);
      break;
    case Shape::Beam:
      v.Part(m.entity, kEntity);
      v.Part(m.start, kStart);
      v.Part(m.end, kEnd);
      break;
    case Shape::None: break;
  }
}

// SpawnStatic, SpawnDynamic, SpawnBaseline2 and SpawnStatic2: an entity's model and placement.
namespace placement {
using W = Wire;
inline constexpr PartsKind kStatic{MessageKind::SpawnStatic, "20 - SpawnStatic: "};
inline constexpr PartsKind kDynamic{MessageKind::SpawnDynamic, "22 - SpawnDynamic: "};
inline constexpr PartsKind kBaseline2{MessageKind::SpawnBaseline2, "42 - SpawnBaseline2: "};
inline constexpr PartsKind kStatic2{MessageKind::SpawnStatic2, "43 - SpawnStatic2: "};
// The bits byte of SpawnBaseline2 and SpawnStatic2.
inline constexpr uint8_t kLongModelBit = 0x01;
inline constexpr uint8_t kLongFrameBit = 0x02;
inline constexpr uint8_t kAlphaBit = 0x04;
inline constexpr uint8_t kScaleBit = 0x08;

inline constexpr FieldDescription kEntity{W::Short, "entity", "ent:", 1, 0, 0, " "};
inline constexpr FieldDescription kModel{W::Byte, "model", "mdlndx:"};
inline constexpr FieldDescription kFrame{W::Byte, "frame", " frame:"};
inline constexpr FieldDescription kColormap{W::Byte, "colormap", " cmap:"};
inline constexpr FieldDescription kSkin{W::Byte, "skin", " skin:", 1, 0, 0, " "};
// The origin and angles of the static kinds in exponent notation, of the baselines in fixed-3.
inline constexpr FieldDescription kOrigin{W::Coord, "origin", "", 3, 0, 3};
inline constexpr FieldDescription kAngles{W::Angle, "angles", " ", 3, 0, 3};
inline constexpr FieldDescription kStaticOrigin{W::Coord, "origin", "", 3, 0, 0, "",
                                                DumpStyle::Exponent};
inline constexpr FieldDescription kStaticAngles{W::Angle, "angles", " ", 3, 0, 0, "",
                                                DumpStyle::Exponent};
// SpawnBaseline2 and SpawnStatic2.
inline constexpr FieldDescription kBits{W::Byte, "bits", "bits:"};
inline constexpr FieldDescription kBitsEntity{W::Short, "entity", " ent:"};
inline constexpr FieldDescription kBitsModel{W::Byte, "model", " mdlndx:"};
inline constexpr FieldDescription kLongModel{W::Short, "model", " mdlndx:"};
inline constexpr FieldDescription kLongFrame{W::Short, "frame", " frame:"};
inline constexpr FieldDescription kAlpha{W::Byte, "alpha", " alpha:"};
inline constexpr FieldDescription kScale{W::Byte, "scale", " scale:"};
}  // namespace placement

struct PlacementMessage {
  MessageKind kind = MessageKind::SpawnStatic;  // which of the four
  int32_t entity = 0;                           // not in the static kinds
  int32_t bits = 0;                             // SpawnBaseline2 and SpawnStatic2
  int32_t model = 0;
  int32_t frame = 0;
  int32_t colormap = 0;
  int32_t skin = 0;
  Triple origin{};
  Triple angles{};
  int32_t alpha = 0;  // under kAlphaBit
  int32_t scale = 0;  // under kScaleBit

  // True for the kinds of an entity's baseline, which have its number.
  constexpr bool baseline() const {
    return kind == MessageKind::SpawnDynamic || kind == MessageKind::SpawnBaseline2;
  }
  // True for the FitzQuake kinds with a bits byte.
  constexpr bool hasBits() const {
    return kind == MessageKind::SpawnBaseline2 || kind == MessageKind::SpawnStatic2;
  }
};

// The dump line's opening of the kind of `m`.
constexpr const PartsKind& PartsKindOf(const PlacementMessage& m) {
  switch (m.kind) {
    case MessageKind::SpawnDynamic: return placement::kDynamic;
    case MessageKind::SpawnBaseline2: return placement::kBaseline2;
    case MessageKind::SpawnStatic2: return placement::kStatic2;
    default: return placement::kStatic;
  }
}

template <class V>
[[gnu::always_inline]] constexpr void VisitParts(V& v, PlacementMessage& m) {
  using namespace placement;
  const bool baseline = m.baseline();
  if (m.hasBits()) {
    // The entity comes before the bits on the wire and after them in the lines.
    if (baseline) v.WireOnly(m.entity, kBitsEntity);
    v.Part(m.bits, kBits);
    if (baseline) v.ShowOnly(m.entity, kBitsEntity);
    v.Part(m.model, (m.bits & kLongModelBit) ? kLongModel : kBitsModel);
    v.Part(m.frame, (m.bits & kLongFrameBit) ? kLongFrame : kFrame);
  } else {
    if (baseline) v.Part(m.entity, kEntity);
    v.Part(m.model, kModel);
    v.Part(m.frame, kFrame);
  }
  v.Part(m.colormap, kColormap);
  v.Part(m.skin, kSkin);
  // Three coord-angle pairs on the wire; the origin, then the angles, in the lines.
  v.WireOnly(m.origin.x, message_parts::kPairCoord);
  v.WireOnly(m.angles.x, message_parts::kPairAngle);
  v.WireOnly(m.origin.y, message_parts::kPairCoord);
  v.WireOnly(m.angles.y, message_parts::kPairAngle);
  v.WireOnly(m.origin.z, message_parts::kPairCoord);
  v.WireOnly(m.angles.z, message_parts::kPairAngle);
  // The baselines show them in fixed-3, the static kinds in exponent notation.
  const bool fixed = m.kind == MessageKind::SpawnDynamic || m.kind == MessageKind::SpawnBaseline2;
  v.ShowOnly(m.origin, fixed ? kOrigin : kStaticOrigin);
  v.ShowOnly(m.angles, fixed ? kAngles : kStaticAngles);
  if (m.bits & kAlphaBit) v.Part(m.alpha, kAlpha);
  if (m.bits & kScaleBit) v.Part(m.scale, kScale);
}

// ServerInfo.
namespace server_info {
using W = Wire;
inline constexpr PartsKind kKind{MessageKind::ServerInfo, "11 - ServerInfo: "};
inline constexpr FieldDescription kVersion{W::Long, "version", "Ver:"};
inline constexpr FieldDescription kFlags{W::Long, "flags", " Flags:"};
inline constexpr FieldDescription kMaxClients{W::Byte, "max_clients", " MaxCl:"};
inline constexpr FieldDescription kGameType{W::Byte, "game_type", " multi:"};
inline constexpr FieldDescription kTitle{W::Text, "title", " map:\"", 1, 0, 0, "\""};

// One list of names after the head: its JSON key and which list the listener hears of.
struct ListDescription {
  std::string_view key;
  ServerList list;
};
// In wire order: the model names (the map file first), the sound names.
inline constexpr ListDescription kLists[] = {{"models", ServerList::Models},
                                             {"sounds", ServerList::Sounds}};
}  // namespace server_info

// The head of a ServerInfo, before its lists (which the decoder reads as it writes them, for a
// list has no length limit).
struct ServerInfoHead {
  int32_t version = kProtocolQuake;
  int32_t flags = 0;  // 999 only
  int32_t maxClients = 0;
  int32_t gameType = 0;
  std::string_view title{};
};

template <class V>
[[gnu::always_inline]] constexpr void VisitParts(V& v, ServerInfoHead& m) {
  using namespace server_info;
  v.Part(m.version, kVersion);
  if (m.version == kProtocolRmq) v.Part(m.flags, kFlags);
  // The level's protocol holds from here on, for the rest of this message too.
  v.Format(WireFormat::Of(m.version, m.flags));
  v.Part(m.maxClients, kMaxClients);
  v.Part(m.gameType, kGameType);
  v.Part(m.title, kTitle);
}

}  // namespace demotools
