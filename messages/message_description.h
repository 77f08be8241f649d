// One description per message kind of fixed layout: its fields in wire order, each with its
// encoding, its JSON key and how the dump line shows it. The decoder's reader of these kinds, their
// dump lines, their JSON lines and the lengths by which the block loop passes them over are all
// derived from this table (messages/described_messages.cpp, messages/skip_lengths.h).
//
// A dump line is the kind's opening, then for every field the text before it and its value
// (integers as FormatInteger, reals in fixed-point with the field's decimals, three values of a
// triple comma-separated, a demo text as the dump's view shows it), then the closing. A JSON line
// has every field under its key: integers as integers, reals and scaled values as reals, a
// triple as an array of three reals, a text readable and raw (see messages/json_lines.h).
//
// UpdateEntity and ClientData are described by their layouts (messages/wire_layout.h); the kinds
// of lists, types and bit-chosen fields (ServerInfo, PlaySound, TempEntity, the static and
// baseline kinds) by their parts (messages/message_parts.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "messages/message_kind.h"
#include "messages/wire_format.h"

namespace demotools {

// The encoding of a described field.
enum class Wire : uint8_t {
  Byte,   // unsigned 8 bits
  Short,  // signed 16 bits
  Word,   // unsigned 16 bits
  Long,   // signed 32 bits
  Float,  // IEEE single
  Coord,  // a coordinate in the level's encoding
  Angle,  // an angle in the level's encoding
  Text,   // bytes up to a zero byte
};

// How the dump line shows a field.
enum class DumpStyle : uint8_t {
  Value,     // as its kind of value says (below)
  Exponent,  // a real or triple in exponent notation
  JsonOnly,  // not at all: the field is only in the JSON line
};

// One field: `count` values (1, or 3 for a triple) of `wire`, each divided by `divisor` when it
// is not 0 (a byte of sixteenths, a short of hundredths), shown with `decimals` decimals when it
// is a real.
struct FieldDescription {
  Wire wire;
  std::string_view key;     // the JSON key
  std::string_view before;  // the dump line's text before the value
  uint8_t count = 1;
  double divisor = 0;
  uint8_t decimals = 0;
  std::string_view after = {};  // the dump line's text after the value
  DumpStyle style = DumpStyle::Value;
};

// True when the field's values are reals: read as such, or scaled.
constexpr bool IsReal(const FieldDescription& field) {
  return field.divisor != 0 || field.wire == Wire::Float || field.wire == Wire::Coord ||
         field.wire == Wire::Angle;
}

inline constexpr size_t kMostDescribedFields = 5;

struct KindDescription {
  MessageKind kind;
  std::string_view opening;  // the dump line's text before the fields
  FieldDescription fields[kMostDescribedFields];
  uint8_t fieldCount;
  std::string_view closing = {};  // after them
};

// Bytes of one value of `wire` in `format`; 0 for a text, whose length is its own.
constexpr unsigned WireBytes(Wire wire, const WireFormat& format) {
  switch (wire) {
    case Wire::Byte: return 1;
    case Wire::Short:
    case Wire::Word: return 2;
    case Wire::Long:
    case Wire::Float: return 4;
    case Wire::Coord: return static_cast<unsigned>(format.coordBytes());
    case Wire::Angle: return static_cast<unsigned>(format.angleBytes());
    case Wire::Text: return 0;
  }
  return 0;
}

// The length of a message of the kind, id byte included, in `format`; 0 when it holds a text.
constexpr unsigned DescribedLength(const KindDescription& kind, const WireFormat& format) {
  unsigned length = 1;
  for (size_t i = 0; i < kind.fieldCount; ++i) {
    const FieldDescription& field = kind.fields[i];
    if (field.wire == Wire::Text) return 0;
    length += field.count * WireBytes(field.wire, format);
  }
  return length;
}

namespace description_parts {
using W = Wire;
inline constexpr double kSixteenths = 16.0;
inline constexpr double kHundredths = 100.0;
inline constexpr double kVolume = 255.0;
inline constexpr double kAttenuation = 64.0;
}  // namespace description_parts

// Every described kind. Which of them protocol 15 has follows from MessageKind (the FitzQuake ids
// 37 and 40..44 only in 666 and 999).
inline constexpr KindDescription kKindDescriptions[] = {
    {MessageKind::NoOperation, "01 - No Operation", {}, 0},
    {MessageKind::Disconnect, "02 - Disconnect", {}, 0},
    {MessageKind::UpdateStats, "03 - Update Stats: ",
     {{Wire::Byte, "stat", ""}, {Wire::Long, "value", " "}}, 2},
    {MessageKind::Version, "04 - Version: ", {{Wire::Long, "version", ""}}, 1},
    {MessageKind::SetView, "05 - SetView: ", {{Wire::Short, "entity", ""}}, 1},
    {MessageKind::Time, "07 - Time: ", {{Wire::Float, "time", "", 1, 0, 5}}, 1},
    {MessageKind::Message, "08 - Message: \"", {{Wire::Text, "text", ""}}, 1, "\""},
    {MessageKind::StuffText, "09 - StuffText: \"", {{Wire::Text, "text", ""}}, 1, "\""},
    {MessageKind::SetAngle, "10 - SetAngle: ", {{Wire::Angle, "angles", "", 3, 0, 3}}, 1},
    {MessageKind::LightStyle, "12 - LightStyle: ",
     {{Wire::Byte, "index", ""}, {Wire::Text, "style", "= \""}}, 2, "\""},
    {MessageKind::UpdateName, "13 - UpdateName: ",
     {{Wire::Byte, "slot", ""}, {Wire::Text, "name", "= \""}}, 2, "\""},
    {MessageKind::UpdateFrags, "14 - UpdateFrags: ",
     {{Wire::Byte, "slot", ""}, {Wire::Short, "frags", "="}}, 2},
    // The packed entity and channel.
    {MessageKind::StopSound, "16 - StopSound: ", {{Wire::Short, "sound", ""}}, 1},
    {MessageKind::UpdateColors, "17 - UpdateColors: ",
     {{Wire::Byte, "slot", ""}, {Wire::Byte, "colors", "="}}, 2},
    {MessageKind::Particle, "18 - Particle: ",
     {{Wire::Coord, "position", "", 3, 0, 3},
      {Wire::Byte, "direction", " ", 3, description_parts::kSixteenths, 3},
      {Wire::Byte, "color", "  color:"},
      {Wire::Byte, "count", " ct:"}},
     4},
    {MessageKind::Damage, "19 - Damage: save:",
     {{Wire::Byte, "save", ""}, {Wire::Byte, "take", " take:"},
      {Wire::Coord, "position", " ", 3, 0, 3}},
     3},
    {MessageKind::Pause, "24 - Pause: ", {{Wire::Byte, "paused", ""}}, 1},
    {MessageKind::Signon, "25 - Signon: ", {{Wire::Byte, "stage", ""}}, 1},
    {MessageKind::CenterPrint, "26 - CenterPrint: \"", {{Wire::Text, "text", ""}}, 1, "\""},
    {MessageKind::KilledMonster, "27 - KilledMonster", {}, 0},
    {MessageKind::FoundSecret, "28 - FoundSecret", {}, 0},
    // The line break after the name is part of the dump line.
    {MessageKind::SpawnStaticSound, "29 - SpawnStaticSound: \r\n",
     {{Wire::Coord, "position", "", 3, 0, 3},
      {Wire::Byte, "sound", " num:"},
      {Wire::Byte, "volume", " vol:", 1, description_parts::kVolume, 3},
      {Wire::Byte, "attenuation", " attn:", 1, description_parts::kAttenuation, 3}},
     4},
    {MessageKind::Intermission, "30 - Intermission", {}, 0},
    {MessageKind::Finale, "31 - Finale: \"", {{Wire::Text, "text", ""}}, 1, "\""},
    {MessageKind::CDTrack, "32 - CDTrack: from:",
     {{Wire::Byte, "from", ""}, {Wire::Byte, "to", " to:"}}, 2},
    {MessageKind::SellScreen, "33 - SellScreen", {}, 0},
    {MessageKind::CutScene, "34 - CutScene: \"", {{Wire::Text, "text", ""}}, 1, "\""},
    {MessageKind::SkyBox, "37 - SkyBox: \"", {{Wire::Text, "text", ""}}, 1, "\""},
    {MessageKind::BonusFlash, "40 - BonusFlash", {}, 0},
    {MessageKind::Fog, "41 - Fog: dens:",
     {{Wire::Byte, "density", ""},
      {Wire::Byte, "red", " rgb:"},
      {Wire::Byte, "green", ","},
      {Wire::Byte, "blue", ","},
      {Wire::Short, "time", " time:", 1, description_parts::kHundredths, 3}},
     5},
    {MessageKind::SpawnStaticSound2, "44 - SpawnStaticSound2: \r\n",
     {{Wire::Coord, "position", "", 3, 0, 3},
      {Wire::Short, "sound", " num:"},
      {Wire::Byte, "volume", " vol:", 1, description_parts::kVolume, 3},
      {Wire::Byte, "attenuation", " attn:", 1, description_parts::kAttenuation, 3}},
     4},
};

// The descriptions by id below 128; null for an id whose kind is not described here.
inline constexpr std::array<const KindDescription*, kFirstUpdateEntityId> kDescriptionById = [] {
  std::array<const KindDescription*, kFirstUpdateEntityId> byId{};
  for (const KindDescription& kind : kKindDescriptions) byId[static_cast<size_t>(kind.kind)] = &kind;
  return byId;
}();

}  // namespace demotools
