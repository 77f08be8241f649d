// The kinds whose fields depend on a mask or a type byte, and the entity, sound and effect kinds
// that carry positions and angles.
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "messages/decoder.h"
#include "messages/dump_line.h"
#include "messages/dump_text.h"

namespace demotools {
namespace {

// How an optional field is read and dumped.
enum class Encoding : uint8_t {
  Byte,   // unsigned byte, integer
  Short,  // signed 16 bits, integer
  Long,   // signed 32 bits, integer
};

// One ClientData field that a mask bit brings; bit 0 marks a field that is always present. The
// label is padded to 8 bytes so that it is copied as one word.
struct MaskedField {
  uint32_t bit;
  char label[9];
  uint8_t labelLength;
  Encoding encoding;
};

// ClientData fields in wire order, which is also their dump order: each axis's angle byte comes
// just before its velocity byte.
constexpr MaskedField kClientDataFields[] = {
    {0x0001, "ofsz:", 5, Encoding::Byte},   {0x0002, "ofsa:", 5, Encoding::Byte},
    {0x0004, "ang0:", 5, Encoding::Byte},   {0x0020, "vel0:", 5, Encoding::Byte},
    {0x0008, "ang1:", 5, Encoding::Byte},   {0x0040, "vel1:", 5, Encoding::Byte},
    {0x0010, "ang2:", 5, Encoding::Byte},   {0x0080, "vel2:", 5, Encoding::Byte},
    {0x0200, "item:", 5, Encoding::Long},   {0x1000, "wfrm:", 5, Encoding::Byte},
    {0x2000, "armr:", 5, Encoding::Byte},   {0x4000, "wmdl:", 5, Encoding::Byte},
    {0, "hlth:", 5, Encoding::Short},       {0, "ammo:", 5, Encoding::Byte},
    {0, "shell:", 6, Encoding::Byte},       {0, "nail:", 5, Encoding::Byte},
    {0, "rckt:", 5, Encoding::Byte},        {0, "cell:", 5, Encoding::Byte},
    {0, "weap:", 5, Encoding::Byte},
};

constexpr uint32_t kUpdateEntityMoreBits = 0x0001;
constexpr uint32_t kUpdateEntityLongEntity = 0x4000;
constexpr uint32_t kUpdateEntityNew = 0x0020;

// The longest ClientData after its mask: eight bytes, the items long, three bytes, health and six
// bytes.
constexpr int64_t kLongestClientDataFields = 8 + 4 + 3 + 2 + 6;

// Reads the ClientData fields that `mask` calls for; with a line, appends label + value + blank.
template <class Source>
void ReadClientDataFields(Source& reader, uint32_t mask, LineText* line) {
  for (const MaskedField& field : kClientDataFields) {
    if (field.bit != 0 && (mask & field.bit) == 0) continue;
    int32_t value = 0;
    switch (field.encoding) {
      case Encoding::Byte: value = reader.ReadByte(); break;
      case Encoding::Short: value = reader.ReadShort(); break;
      case Encoding::Long: value = reader.ReadLong(); break;
    }
    if (line == nullptr) continue;
    line->PaddedText(field.label, field.labelLength);
    line->Integer(value);
    line->Char(' ');
  }
}

// Reads the UpdateEntity fields after the entity number that `mask` calls for, in wire order;
// with a line, appends each as label + value. Written out field by field, for this is the most
// frequent message of every demo.
void ReadUpdateEntityFields(DemoReader& reader, uint32_t mask, LineText* line) {
  auto byteField = [&](uint32_t bit, std::string_view label) {
    if ((mask & bit) == 0) return;
    uint8_t value = reader.ReadByte();
    if (line) {
      line->Text(label);
      line->Integer(value);
    }
  };
  // Coords and angles are taken raw: ReadCoord and ReadAngle of the same bytes, dumped whole.
  auto coordField = [&](uint32_t bit, std::string_view label) {
    if ((mask & bit) == 0) return;
    int16_t raw = reader.ReadShort();
    if (line) {
      line->Text(label);
      line->WholeCoord(raw);
    }
  };
  auto angleField = [&](uint32_t bit, std::string_view label) {
    if ((mask & bit) == 0) return;
    uint8_t raw = reader.ReadByte();
    if (line) {
      line->Text(label);
      line->WholeAngle(raw);
    }
  };
  byteField(0x0400, " mdlndx:");
  byteField(0x0040, " fram:");
  byteField(0x0800, " cmap:");
  byteField(0x1000, " skin:");
  byteField(0x2000, " efx:");
  coordField(0x0002, " org0:");
  angleField(0x0100, " ang0:");
  coordField(0x0004, " org1:");
  angleField(0x0010, " ang1:");
  coordField(0x0008, " org2:");
  angleField(0x0200, " ang2:");
}

// Appends the three values in exponent-17, comma-separated.
void AppendExponentTriple(LineText& line, const Triple& t) {
  line.Exponent(t.x);
  line.Char(',');
  line.Exponent(t.y);
  line.Char(',');
  line.Exponent(t.z);
}

// What SpawnStatic and SpawnDynamic share: the model's four bytes, then origin and angles, read
// as coord-angle pairs.
struct Placement {
  uint8_t model = 0;
  uint8_t frame = 0;
  uint8_t colormap = 0;
  uint8_t skin = 0;
  Triple origin;
  Triple angles;
};

Placement ReadPlacement(DemoReader& reader) {
  Placement p;
  p.model = reader.ReadByte();
  p.frame = reader.ReadByte();
  p.colormap = reader.ReadByte();
  p.skin = reader.ReadByte();
  p.origin.x = reader.ReadCoord();
  p.angles.x = reader.ReadAngle();
  p.origin.y = reader.ReadCoord();
  p.angles.y = reader.ReadAngle();
  p.origin.z = reader.ReadCoord();
  p.angles.z = reader.ReadAngle();
  return p;
}

// The model's four bytes after the " mdlndx:" label, each with its own label, and a blank.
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

}  // namespace

void MessageDecoder::DecodePlaySound() {
  uint8_t mask = reader_.ReadByte();
  double volume = 0;
  double attenuation = 0;
  if (mask & 0x01) volume = reader_.ReadByte() / 255.0;
  if (mask & 0x02) attenuation = reader_.ReadByte() / 64.0;
  uint16_t packed = static_cast<uint16_t>(reader_.ReadShort());
  uint8_t sound = reader_.ReadByte();
  Triple position = ReadPosition(reader_);
  if (!Dumps(MessageKind::PlaySound)) return;
  LineText line = line_.Start("06 - PlaySound: ");
  if (mask & 0x01) {
    line.Text("vol:");
    line.Fixed(volume, 3);
    line.Char(' ');
  }
  if (mask & 0x02) {
    line.Text("atten:");
    line.Fixed(attenuation, 3);
    line.Char(' ');
  }
  line.Text("ent:");
  line.Integer((packed >> 3) & 0x1FFF);
  line.Text(" chan:");
  line.Integer(packed & 7);
  line.Text(" num:");
  line.Integer(sound);
  line.Text(" coord:");
  AppendTriple(line, position, 3);
  line_.Finish(line);
}

void MessageDecoder::DecodeClientData() {
  uint16_t mask = static_cast<uint16_t>(reader_.ReadShort());
  if (!Dumps(MessageKind::ClientData)) {
    ReadClientDataFields(reader_, mask, nullptr);
    return;
  }
  LineText line = line_.Start("15 - ClientData:");
  if (reader_.chunkEnd() - reader_.cursor() >= kLongestClientDataFields) {
    LoadedBytes bytes(reader_.cursor());
    ReadClientDataFields(bytes, mask, &line);
    reader_.AdvanceTo(bytes.position());
  } else {
    ReadClientDataFields(reader_, mask, &line);
  }
  line_.Finish(line);
}

void MessageDecoder::DecodeParticle() {
  Triple position = ReadPosition(reader_);
  Triple vector;
  vector.x = reader_.ReadByte() / 16.0;
  vector.y = reader_.ReadByte() / 16.0;
  vector.z = reader_.ReadByte() / 16.0;
  uint8_t color = reader_.ReadByte();
  uint8_t count = reader_.ReadByte();
  if (!Dumps(MessageKind::Particle)) return;
  LineText line = line_.Start("18 - Particle: ");
  AppendTriple(line, position, 3);
  line.Char(' ');
  AppendTriple(line, vector, 3);
  line.Text("  color:");
  line.Integer(color);
  line.Text(" ct:");
  line.Integer(count);
  line_.Finish(line);
}

void MessageDecoder::DecodeDamage() {
  uint8_t save = reader_.ReadByte();
  uint8_t take = reader_.ReadByte();
  Triple position = ReadPosition(reader_);
  if (!Dumps(MessageKind::Damage)) return;
  LineText line = line_.Start("19 - Damage: save:");
  line.Integer(save);
  line.Text(" take:");
  line.Integer(take);
  line.Char(' ');
  AppendTriple(line, position, 3);
  line_.Finish(line);
}

void MessageDecoder::DecodeSpawnStatic() {
  Placement placement = ReadPlacement(reader_);
  if (!Dumps(MessageKind::SpawnStatic)) return;
  LineText line = line_.Start("20 - SpawnStatic: mdlndx:");
  AppendModel(line, placement);
  AppendExponentTriple(line, placement.origin);
  line.Char(' ');
  AppendExponentTriple(line, placement.angles);
  line_.Finish(line);
}

void MessageDecoder::DecodeSpawnDynamic() {
  int16_t entity = reader_.ReadShort();
  Placement placement = ReadPlacement(reader_);
  if (!Dumps(MessageKind::SpawnDynamic)) return;
  LineText line = line_.Start("22 - SpawnDynamic: ent:");
  line.Integer(entity);
  line.Text(" mdlndx:");
  AppendModel(line, placement);
  AppendTriple(line, placement.origin, 3);
  line.Char(' ');
  AppendTriple(line, placement.angles, 3);
  line_.Finish(line);
}

void MessageDecoder::DecodeTempEntity() {
  uint8_t type = reader_.ReadByte();
  bool dump = Dumps(MessageKind::TempEntity);
  LineText line(nullptr);
  if (dump) {
    line = line_.Start("23 - TempEntity: type:");
    line.Integer(type);
    line.Char(' ');
  }
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 10: case 11: {
      // A point effect: explosion, spike or spark hit, and the like.
      Triple position = ReadPosition(reader_);
      if (dump) AppendTriple(line, position, 3);
      break;
    }
    case 5: case 6: case 9: {
      // A beam from one point to another, owned by an entity.
      int16_t entity = reader_.ReadShort();
      Triple start = ReadPosition(reader_);
      Triple end = ReadPosition(reader_);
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
  if (dump) line_.Finish(line);
}

void MessageDecoder::DecodeSpawnStaticSound() {
  Triple position = ReadPosition(reader_);
  uint8_t sound = reader_.ReadByte();
  double volume = reader_.ReadByte() / 255.0;
  double attenuation = reader_.ReadByte() / 64.0;
  if (!Dumps(MessageKind::SpawnStaticSound)) return;
  LineText line = line_.Start("29 - SpawnStaticSound: \r\n");
  AppendTriple(line, position, 3);
  line.Text(" num:");
  line.Integer(sound);
  line.Text(" vol:");
  line.Fixed(volume, 3);
  line.Text(" attn:");
  line.Fixed(attenuation, 3);
  line_.Finish(line);
}

namespace {

// Reads an UpdateEntity after its id from `reader` and, with a line, writes its line.
void DecodeUpdateEntityFrom(DemoReader& reader, uint8_t id, DumpLine* line) {
  uint32_t mask = id & 0x7Fu;
  if (mask & kUpdateEntityMoreBits) mask |= uint32_t{reader.ReadByte()} << 8;
  int32_t entity =
      (mask & kUpdateEntityLongEntity) ? int32_t{reader.ReadShort()} : int32_t{reader.ReadByte()};
  if (line == nullptr) {
    ReadUpdateEntityFields(reader, mask, nullptr);
    return;
  }
  LineText text = line->Start();
  text.Integer(id);
  text.Text(" - UpdateEntity: mask:");
  text.Integer(static_cast<int32_t>(mask));
  text.Text(" ent:");
  text.Integer(entity);
  ReadUpdateEntityFields(reader, mask, &text);
  if (mask & kUpdateEntityNew) text.Text(" new");
  line->Finish(text);
}

// The longest UpdateEntity after its id: second mask byte, long entity, five bytes, three coords
// and three angles.
constexpr int64_t kLongestUpdateEntityBody = 1 + 2 + 5 + 6 + 3;

// One UpdateEntity field after the entity number, in wire order: its label (padded to 8 bytes)
// and how its raw value becomes the dumped whole number, (|raw| x multiplier + addend) >> shift.
struct EntityField {
  char label[9];
  uint8_t labelLength;
  uint8_t width;  // bytes on the wire: 1, or 2 for a coord (signed)
  uint8_t multiplier;
  uint8_t addend;
  uint8_t shift;
  uint16_t maskBit;
};

// Bytes as they are; coords, raw eighths, rounded half up; angles, raw x 45/32, rounded half up:
// the whole-number texts of ReadCoord and ReadAngle (see LineText).
constexpr EntityField kEntityFields[] = {
    {" mdlndx:", 8, 1, 1, 0, 0, 0x0400}, {" fram:", 6, 1, 1, 0, 0, 0x0040},
    {" cmap:", 6, 1, 1, 0, 0, 0x0800},   {" skin:", 6, 1, 1, 0, 0, 0x1000},
    {" efx:", 5, 1, 1, 0, 0, 0x2000},    {" org0:", 6, 2, 1, 4, 3, 0x0002},
    {" ang0:", 6, 1, 45, 16, 5, 0x0100}, {" org1:", 6, 2, 1, 4, 3, 0x0004},
    {" ang1:", 6, 1, 45, 16, 5, 0x0010}, {" org2:", 6, 2, 1, 4, 3, 0x0008},
    {" ang2:", 6, 1, 45, 16, 5, 0x0200},
};

// For each value of one mask byte (`high` selects the second), the fields it brings as bits in
// wire order: bit i for kEntityFields[i].
constexpr std::array<uint16_t, 256> EntityFieldsOfMaskByte(bool high) {
  std::array<uint16_t, 256> fields{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned mask = high ? byte << 8 : byte;
    for (size_t i = 0; i < std::size(kEntityFields); ++i) {
      if (mask & kEntityFields[i].maskBit) fields[byte] |= static_cast<uint16_t>(1u << i);
    }
  }
  return fields;
}
constexpr std::array<uint16_t, 256> kEntityFieldsLow = EntityFieldsOfMaskByte(false);
constexpr std::array<uint16_t, 256> kEntityFieldsHigh = EntityFieldsOfMaskByte(true);

// The dump line of an UpdateEntity whose bytes after the id lie at `in`, with at least
// kLongestUpdateEntityBody + 1 bytes loaded from there; returns the end of the message. Reads
// the same bytes in the same order as DecodeUpdateEntityFrom and writes the same text, in one
// loop over the fields present that takes their labels and roundings from the table.
const uint8_t* WriteLoadedUpdateEntity(const uint8_t* in, uint8_t id, DumpLine& line) {
  const uint32_t more = id & kUpdateEntityMoreBits;
  const uint32_t mask = (id & 0x7Fu) | ((uint32_t{in[0]} << 8) & (0u - more));
  in += more;
  const uint32_t longEntity = (mask & kUpdateEntityLongEntity) ? 1 : 0;
  const uint32_t pair = uint32_t{in[0]} | (uint32_t{in[1]} << 8);
  const int32_t entity = longEntity ? int32_t{static_cast<int16_t>(pair)} : int32_t{in[0]};
  in += 1 + longEntity;

  LineText text = line.Start();
  text.Integer(id);
  text.Text(" - UpdateEntity: mask:");
  text.Integer(static_cast<int32_t>(mask));
  text.Text(" ent:");
  text.Integer(entity);
  uint32_t fields = kEntityFieldsLow[mask & 0xFF] | kEntityFieldsHigh[mask >> 8];
  while (fields != 0) {
    const EntityField& field = kEntityFields[std::countr_zero(fields)];
    fields &= fields - 1;
    const uint32_t word = uint32_t{in[0]} | (uint32_t{in[1]} << 8);
    const int32_t raw = field.width == 2 ? int32_t{static_cast<int16_t>(word)} : int32_t{in[0]};
    in += field.width;
    const uint32_t magnitude = static_cast<uint32_t>(raw < 0 ? -raw : raw);
    text.PaddedText(field.label, field.labelLength);
    text.OptionalChar('-', raw < 0);
    text.Unsigned((magnitude * field.multiplier + field.addend) >> field.shift);
  }
  text.PaddedText(" new    ", (mask & kUpdateEntityNew) ? 4 : 0);
  line.Finish(text);
  return in;
}

}  // namespace

const uint8_t* MessageDecoder::DumpLoadedUpdateEntity(const uint8_t* p) {
  const uint8_t* end = WriteLoadedUpdateEntity(p + 1, p[0], line_);
  reader_.AdvanceTo(end);
  return end;
}

void MessageDecoder::DecodeUpdateEntity(uint8_t id) {
  if (!switches_[kUpdateEntitySwitch]) {
    DecodeUpdateEntityFrom(reader_, id, nullptr);
  } else if (reader_.chunkEnd() - reader_.cursor() > kLongestUpdateEntityBody) {
    reader_.AdvanceTo(WriteLoadedUpdateEntity(reader_.cursor(), id, line_));
  } else {
    DecodeUpdateEntityFrom(reader_, id, &line_);
  }
}

}  // namespace demotools
