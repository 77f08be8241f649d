// The kinds whose fields depend on a mask or a type byte, and the entity, sound and effect kinds
// that carry positions and angles. The layouts of UpdateEntity and ClientData are those of
// messages/wire_layout.h.
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "messages/decoder.h"
#include "messages/dump_line.h"
#include "messages/dump_text.h"
#include "messages/json_lines.h"
#include "messages/loaded_entity_dump.h"
#include "messages/wire_layout.h"

namespace demotools {
namespace {

// The longest ClientData after its mask bytes: eight bytes, the items long, three bytes, health,
// six bytes and nine FitzQuake bytes.
constexpr int64_t kLongestClientDataFields =
    LongestFields(kClientDataFraming, WireFormat::Of(kProtocolFitzQuake, 0));

// Reads the ClientData fields that `mask` calls for; with a line, appends label + value + blank,
// with JSON lines, the fields; with `values`, keeps each field's value at its place in
// kClientDataFields (fields left out keep theirs).
template <class Source>
void ReadClientDataFields(Source& reader, uint32_t mask, LineText* line,
                          JsonLines* json = nullptr, int32_t* values = nullptr) {
  for (size_t i = 0; i < kClientDataFieldCount; ++i) {
    const LayoutField& field = kClientDataFields[i];
    if (!Brings(field, mask)) continue;
    int32_t value = 0;
    switch (field.wire) {
      case FieldWire::Short: value = reader.ReadShort(); break;
      case FieldWire::Long: value = reader.ReadLong(); break;
      default: value = reader.ReadByte(); break;  // no coords or angles in ClientData
    }
    if (values) values[i] = value;
    if (json) json->Integer(JsonFieldKey(field), value);
    if (line == nullptr) continue;
    line->PaddedText(field.label, field.labelLength);
    line->Integer(value);
    line->Char(' ');
  }
}

// The place in kClientDataFields of the field with `label` (its characters before the padding).
constexpr size_t ClientDataField(std::string_view label) {
  for (size_t i = 0; i < kClientDataFieldCount; ++i) {
    const LayoutField& field = kClientDataFields[i];
    if (std::string_view(field.label, field.labelLength) == label) return i;
  }
  return kClientDataFieldCount;
}

// The places of the status fields, low and high byte where FitzQuake has one.
struct StatusField {
  size_t low;
  size_t high;  // kClientDataFieldCount: none
};
constexpr StatusField Field(std::string_view low, std::string_view high = {}) {
  return {ClientDataField(low), high.empty() ? kClientDataFieldCount : ClientDataField(high)};
}
constexpr StatusField kItemsField = Field("item:");
constexpr StatusField kHealthField = Field("hlth:");
constexpr StatusField kArmorField = Field("armr:", "armr2:");
constexpr StatusField kWeaponField = Field("weap:");
constexpr StatusField kAmmoFields[] = {Field("shell:", "shell2:"), Field("nail:", "nail2:"),
                                       Field("rckt:", "rckt2:"), Field("cell:", "cell2:")};

constexpr bool StatusFieldsFound() {
  for (const StatusField& f : {kItemsField, kHealthField, kArmorField, kWeaponField,
                               kAmmoFields[0], kAmmoFields[1], kAmmoFields[2], kAmmoFields[3]}) {
    if (f.low == kClientDataFieldCount) return false;
  }
  return kArmorField.high != kClientDataFieldCount;
}
static_assert(StatusFieldsFound(), "every status field is in the ClientData layout");

// The followed player's status from the fields of a ClientData message (an array one longer than
// the fields, its last entry 0); FitzQuake's high bytes add 256 times their value.
ClientStatus StatusOf(const int32_t (&values)[kClientDataFieldCount + 1]) {
  const auto value = [&](const StatusField& f) { return values[f.low] + 256 * values[f.high]; };
  ClientStatus status;
  status.items = value(kItemsField);
  status.health = value(kHealthField);
  status.armor = value(kArmorField);
  status.weapon = value(kWeaponField);
  for (size_t i = 0; i < status.ammo.size(); ++i) status.ammo[i] = value(kAmmoFields[i]);
  return status;
}

// Reads the ClientData fields after the mask into the message's object, which the caller
// finishes, keeping their values in `values` when given (out of line: see WriteJsonObject).
[[gnu::noinline]] void StartJsonClientData(DemoReader& reader, JsonLines& json, uint32_t mask,
                                           int32_t* values) {
  ReadClientDataFields(reader, mask, nullptr,
                       &json.Start(MessageKind::ClientData).Integer("mask", mask), values);
}

// Appends the three values in exponent-17, comma-separated.
void AppendExponentTriple(LineText& line, const Triple& t) {
  line.Exponent(t.x);
  line.Char(',');
  line.Exponent(t.y);
  line.Char(',');
  line.Exponent(t.z);
}

// What the static and baseline kinds share: the model's four values, then origin and angles, read
// as coord-angle pairs.
struct Placement {
  int32_t model = 0;
  int32_t frame = 0;
  uint8_t colormap = 0;
  uint8_t skin = 0;
  Triple origin;
  Triple angles;
};

// Reads origin and angles as three coord-angle pairs: x and angle 1, y and 2, z and 3.
template <class Coord, class Angle>
void ReadPairs(Placement& p, Coord&& coord, Angle&& angle) {
  p.origin.x = coord();
  p.angles.x = angle();
  p.origin.y = coord();
  p.angles.y = angle();
  p.origin.z = coord();
  p.angles.z = angle();
}

// The body of SpawnStatic and SpawnDynamic: the model's four values as bytes, then the pairs.
template <class Coord, class Angle>
Placement ReadByteBody(DemoReader& reader, Coord&& coord, Angle&& angle) {
  Placement p;
  p.model = reader.ReadByte();
  p.frame = reader.ReadByte();
  p.colormap = reader.ReadByte();
  p.skin = reader.ReadByte();
  ReadPairs(p, coord, angle);
  return p;
}

// The model's four values after the " mdlndx:" label, each with its own label, and a blank.
void AppendModel(LineText& line, const Placement& p) {
  line.Integer(p.model);
  line.Text(" frame:");
  line.Integer(p.frame);
  line.Text(" cmap:");
  line.Integer(p.colormap);
  line.Text(" skin:");
  line.Integer(p.skin);
  line.Char(' ');
}

// The bits byte of SpawnBaseline2 and SpawnStatic2: which fields are wide or there.
constexpr uint8_t kBodyLongModel = 0x01;
constexpr uint8_t kBodyLongFrame = 0x02;
constexpr uint8_t kBodyAlpha = 0x04;
constexpr uint8_t kBodyScale = 0x08;

// PlaySound mask bits.
constexpr uint8_t kSoundVolume = 0x01;
constexpr uint8_t kSoundAttenuation = 0x02;
constexpr uint8_t kSoundLongEntity = 0x08;  // FitzQuake
constexpr uint8_t kSoundLongNumber = 0x10;  // FitzQuake

}  // namespace

void MessageDecoder::DecodePlaySound() {
  uint8_t mask = reader_.ReadByte();
  double volume = 0;
  double attenuation = 0;
  if (mask & kSoundVolume) volume = reader_.ReadByte() / 255.0;
  if (mask & kSoundAttenuation) attenuation = reader_.ReadByte() / 64.0;
  uint32_t entity = 0;
  uint32_t channel = 0;
  if (format_.fitzQuake && (mask & kSoundLongEntity)) {
    entity = static_cast<uint16_t>(reader_.ReadShort());
    channel = reader_.ReadByte();
  } else {
    const auto packed = static_cast<uint16_t>(reader_.ReadShort());
    entity = (packed >> 3) & 0x1FFFu;
    channel = packed & 7u;
  }
  const uint32_t sound = format_.fitzQuake && (mask & kSoundLongNumber)
                             ? uint32_t{static_cast<uint16_t>(reader_.ReadShort())}
                             : uint32_t{reader_.ReadByte()};
  Triple position = ReadPosition();
  if (itemListener_) itemListener_->OnPlaySound(entity, channel, sound, position);
  if (!Dumps(MessageKind::PlaySound)) return;
  if (json_) {
    return WriteJsonObject(*json_, MessageKind::PlaySound, JsonOf("mask", mask),
                           JsonOf("volume", volume, (mask & kSoundVolume) != 0),
                           JsonOf("attenuation", attenuation, (mask & kSoundAttenuation) != 0),
                           JsonOf("entity", entity), JsonOf("channel", channel),
                           JsonOf("sound", sound), JsonOf("position", position));
  }
  LineText line = line_.Start("06 - PlaySound: ");
  if (mask & kSoundVolume) {
    line.Text("vol:");
    line.Fixed(volume, 3);
    line.Char(' ');
  }
  if (mask & kSoundAttenuation) {
    line.Text("atten:");
    line.Fixed(attenuation, 3);
    line.Char(' ');
  }
  line.Text("ent:");
  line.Unsigned32(entity);
  line.Text(" chan:");
  line.Unsigned32(channel);
  line.Text(" num:");
  line.Unsigned32(sound);
  line.Text(" coord:");
  AppendTriple(line, position, 3);
  line_.Finish(line);
}

void MessageDecoder::DecodeClientData() {
  static_assert(kClientDataFraming.firstBytes == 2, "a mask short");
  const uint32_t mask = ReadMaskExtensions(reader_, kClientDataFraming,
                                           static_cast<uint16_t>(reader_.ReadShort()),
                                           format_.fitzQuake);
  // The values are kept for the listener, which hears them before the dump line is written.
  MessageListener* const heard = itemListener_;
  int32_t values[kClientDataFieldCount + 1] = {};
  int32_t* const kept = heard ? values : nullptr;
  const bool loaded = reader_.chunkEnd() - reader_.cursor() >= kLongestClientDataFields;
  if (!Dumps(MessageKind::ClientData)) {
    if (heard == nullptr) {
      ReadClientDataFields(reader_, mask, nullptr);
      return;
    }
    if (loaded) {
      LoadedBytes bytes(reader_.cursor());
      ReadClientDataFields(bytes, mask, nullptr, nullptr, kept);
      reader_.AdvanceTo(bytes.position());
    } else {
      ReadClientDataFields(reader_, mask, nullptr, nullptr, kept);
    }
    heard->OnClientData(StatusOf(values));
    return;
  }
  if (json_) {
    StartJsonClientData(reader_, *json_, mask, kept);
    if (heard) heard->OnClientData(StatusOf(values));
    json_->Finish();
    return;
  }
  LineText line = line_.Start("15 - ClientData:");
  if (loaded) {
    LoadedBytes bytes(reader_.cursor());
    ReadClientDataFields(bytes, mask, &line, nullptr, kept);
    reader_.AdvanceTo(bytes.position());
  } else {
    ReadClientDataFields(reader_, mask, &line, nullptr, kept);
  }
  if (heard) heard->OnClientData(StatusOf(values));
  line_.Finish(line);
}

void MessageDecoder::DecodeSpawnStatic() {
  const Placement p =
      ReadByteBody(reader_, [this] { return ReadCoord(); }, [this] { return ReadAngle(); });
  if (!Dumps(MessageKind::SpawnStatic)) return;
  if (json_) {
    return WriteJsonObject(*json_, MessageKind::SpawnStatic, JsonOf("model", p.model),
                           JsonOf("frame", p.frame), JsonOf("colormap", p.colormap),
                           JsonOf("skin", p.skin), JsonOf("origin", p.origin),
                           JsonOf("angles", p.angles));
  }
  LineText line = line_.Start("20 - SpawnStatic: mdlndx:");
  AppendModel(line, p);
  AppendExponentTriple(line, p.origin);
  line.Char(' ');
  AppendExponentTriple(line, p.angles);
  line_.Finish(line);
}

void MessageDecoder::DecodeSpawnDynamic() {
  int16_t entity = reader_.ReadShort();
  const Placement p =
      ReadByteBody(reader_, [this] { return ReadCoord(); }, [this] { return ReadAngle(); });
  if (itemListener_) {
    itemListener_->OnBaseline(static_cast<uint16_t>(entity), p.model, p.skin, p.origin);
  }
  if (!Dumps(MessageKind::SpawnDynamic)) return;
  if (json_) {
    return WriteJsonObject(*json_, MessageKind::SpawnDynamic, JsonOf("entity", entity),
                           JsonOf("model", p.model), JsonOf("frame", p.frame),
                           JsonOf("colormap", p.colormap), JsonOf("skin", p.skin),
                           JsonOf("origin", p.origin), JsonOf("angles", p.angles));
  }
  LineText line = line_.Start("22 - SpawnDynamic: ent:");
  line.Integer(entity);
  line.Text(" mdlndx:");
  AppendModel(line, p);
  AppendTriple(line, p.origin, 3);
  line.Char(' ');
  AppendTriple(line, p.angles, 3);
  line_.Finish(line);
}

void MessageDecoder::DecodeSpawnBody(MessageKind kind) {
  const bool baseline = kind == MessageKind::SpawnBaseline2;
  const int16_t entity = baseline ? reader_.ReadShort() : int16_t{0};
  const uint8_t bits = reader_.ReadByte();
  Placement p;
  p.model = (bits & kBodyLongModel) ? int32_t{reader_.ReadShort()} : int32_t{reader_.ReadByte()};
  p.frame = (bits & kBodyLongFrame) ? int32_t{reader_.ReadShort()} : int32_t{reader_.ReadByte()};
  p.colormap = reader_.ReadByte();
  p.skin = reader_.ReadByte();
  ReadPairs(p, [this] { return ReadCoord(); }, [this] { return ReadAngle(); });
  const uint8_t alpha = (bits & kBodyAlpha) ? reader_.ReadByte() : uint8_t{0};
  const uint8_t scale = (bits & kBodyScale) ? reader_.ReadByte() : uint8_t{0};
  if (itemListener_ && baseline) {
    itemListener_->OnBaseline(static_cast<uint16_t>(entity), p.model, p.skin, p.origin);
  }
  if (!Dumps(kind)) return;
  if (json_) {
    return WriteJsonObject(*json_, kind, JsonOf("bits", bits), JsonOf("entity", entity, baseline),
                           JsonOf("model", p.model), JsonOf("frame", p.frame),
                           JsonOf("colormap", p.colormap), JsonOf("skin", p.skin),
                           JsonOf("origin", p.origin), JsonOf("angles", p.angles),
                           JsonOf("alpha", alpha, (bits & kBodyAlpha) != 0),
                           JsonOf("scale", scale, (bits & kBodyScale) != 0));
  }
  // Like SpawnDynamic (a baseline) and SpawnStatic, with the bits after the name.
  LineText line = line_.Start(baseline ? "42 - SpawnBaseline2: bits:" : "43 - SpawnStatic2: bits:");
  line.Integer(bits);
  if (baseline) {
    line.Text(" ent:");
    line.Integer(entity);
  }
  line.Text(" mdlndx:");
  AppendModel(line, p);
  if (baseline) {
    AppendTriple(line, p.origin, 3);
    line.Char(' ');
    AppendTriple(line, p.angles, 3);
  } else {
    AppendExponentTriple(line, p.origin);
    line.Char(' ');
    AppendExponentTriple(line, p.angles);
  }
  if (bits & kBodyAlpha) {
    line.Text(" alpha:");
    line.Integer(alpha);
  }
  if (bits & kBodyScale) {
    line.Text(" scale:");
    line.Integer(scale);
  }
  line_.Finish(line);
}

void MessageDecoder::DecodeTempEntity() {
  uint8_t type = reader_.ReadByte();
  JsonLines* json = Dumps(MessageKind::TempEntity) ? json_ : nullptr;
  bool dump = Dumps(MessageKind::TempEntity) && json == nullptr;
  constexpr MessageKind kTemp = MessageKind::TempEntity;
  LineText line(nullptr);
  if (dump) {
    line = line_.Start("23 - TempEntity: type:");
    line.Integer(type);
    line.Char(' ');
  }
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 10: case 11: {
      // A point effect: explosion, spike or spark hit, and the like.
      Triple position = ReadPosition();
      if (json) {
        return WriteJsonObject(*json, kTemp, JsonOf("type", type), JsonOf("position", position));
      }
      if (dump) AppendTriple(line, position, 3);
      break;
    }
    case 12: {
      // An explosion in a range of the palette: its first colour and the range's length.
      Triple position = ReadPosition();
      uint8_t colorStart = reader_.ReadByte();
      uint8_t colorLength = reader_.ReadByte();
      if (json) {
        return WriteJsonObject(*json, kTemp, JsonOf("type", type), JsonOf("position", position),
                               JsonOf("color_start", colorStart),
                               JsonOf("color_length", colorLength));
      }
      if (dump) {
        AppendTriple(line, position, 3);
        line.Text(" cstart:");
        line.Integer(colorStart);
        line.Text(" clen:");
        line.Integer(colorLength);
      }
      break;
    }
    case 5: case 6: case 9: case 13: {
      // A beam from one point to another, owned by an entity.
      int16_t entity = reader_.ReadShort();
      Triple start = ReadPosition();
      Triple end = ReadPosition();
      if (json) {
        return WriteJsonObject(*json, kTemp, JsonOf("type", type), JsonOf("entity", entity),
                               JsonOf("start", start), JsonOf("end", end));
      }
      if (dump) {
        line.Text("ent:");
        line.Integer(entity);
        line.Char(' ');
        AppendTriple(line, start, 3);
        line.Char(' ');
        AppendTriple(line, end, 3);
        line.Char(' ');
      }
      break;
    }
    default:
      break;  // no fields of its own
  }
  if (json) return WriteJsonObject(*json, kTemp, JsonOf("type", type));  // no fields of its own
  if (dump) line_.Finish(line);
}

void MessageDecoder::DecodeUpdateEntity(uint8_t id) {
  const bool dump = switches_[kUpdateEntitySwitch];
  if (dump && fastEntityDump_ && reader_.chunkEnd() - reader_.cursor() > kLongestUpdateEntityBody) {
    reader_.AdvanceTo(WriteLoadedUpdateEntity(reader_.cursor(), id, format_.fitzQuake, line_));
    return;
  }
  // The plain reader: every field through the reader, in the level's format.
  static_assert(kEntityFraming.firstBytes == 0, "the id is the first mask byte");
  const uint32_t mask =
      ReadMaskExtensions(reader_, kEntityFraming, id & kEntityFraming.firstBits, format_.fitzQuake);
  const int32_t entity = ReadEntityNumber(reader_, kEntityFraming, mask);
  if (dump && json_) return JsonUpdateEntity(id, mask, entity);
  LineText text(nullptr);
  if (dump) {
    text = line_.Start();
    text.Integer(id);
    text.Text(" - UpdateEntity: mask:");
    text.Unsigned32(mask);
    text.Text(" ent:");
    text.Integer(entity);
  }
  for (const LayoutField& field : kEntityFields) {
    if (!Brings(field, mask)) continue;
    if (field.wire == FieldWire::Byte) {
      const uint8_t value = reader_.ReadByte();
      if (dump) {
        text.PaddedText(field.label, field.labelLength);
        text.Integer(value);
      }
      continue;
    }
    const double value = field.wire == FieldWire::Coord ? ReadCoord() : ReadAngle();
    if (dump) {
      text.PaddedText(field.label, field.labelLength);
      text.Fixed(value, 0);
    }
  }
  if (dump) {
    if (mask & kEntityNew) text.Text(" new");
    line_.Finish(text);
  }
}

void MessageDecoder::JsonUpdateEntity(uint8_t id, uint32_t mask, int32_t entity) {
  json_->Start(MessageKind{}, id).Integer("mask", mask).Integer("entity", entity);
  for (const LayoutField& field : kEntityFields) {
    if (!Brings(field, mask)) continue;
    switch (field.wire) {
      case FieldWire::Coord: json_->Real(JsonFieldKey(field), ReadCoord()); break;
      case FieldWire::Angle: json_->Real(JsonFieldKey(field), ReadAngle()); break;
      default: json_->Integer(JsonFieldKey(field), reader_.ReadByte()); break;
    }
  }
  json_->Flag("new", (mask & kEntityNew) != 0).Finish();
}

}  // namespace demotools
