// The kinds whose fields depend on a mask or a type byte, and the entity, sound and effect kinds
// that carry positions and angles.
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "support/numbers.h"

namespace demotools {
namespace {

// How an optional field is read and dumped.
enum class Encoding : uint8_t {
  Byte,   // unsigned byte, integer
  Short,  // signed 16 bits, integer
  Long,   // signed 32 bits, integer
};

// One ClientData field that a mask bit brings; bit 0 marks a field that is always present.
struct MaskedField {
  uint32_t bit;
  std::string_view label;
  Encoding encoding;
};

// ClientData fields in wire order, which is also their dump order: each axis's angle byte comes
// just before its velocity byte.
constexpr MaskedField kClientDataFields[] = {
    {0x0001, "ofsz:", Encoding::Byte},   {0x0002, "ofsa:", Encoding::Byte},
    {0x0004, "ang0:", Encoding::Byte},   {0x0020, "vel0:", Encoding::Byte},
    {0x0008, "ang1:", Encoding::Byte},   {0x0040, "vel1:", Encoding::Byte},
    {0x0010, "ang2:", Encoding::Byte},   {0x0080, "vel2:", Encoding::Byte},
    {0x0200, "item:", Encoding::Long},   {0x1000, "wfrm:", Encoding::Byte},
    {0x2000, "armr:", Encoding::Byte},   {0x4000, "wmdl:", Encoding::Byte},
    {0, "hlth:", Encoding::Short},       {0, "ammo:", Encoding::Byte},
    {0, "shell:", Encoding::Byte},       {0, "nail:", Encoding::Byte},
    {0, "rckt:", Encoding::Byte},        {0, "cell:", Encoding::Byte},
    {0, "weap:", Encoding::Byte},
};

constexpr uint32_t kUpdateEntityMoreBits = 0x0001;
constexpr uint32_t kUpdateEntityLongEntity = 0x4000;
constexpr uint32_t kUpdateEntityNew = 0x0020;

// Reads the ClientData fields that `mask` calls for; with a line, appends label + value + blank.
void ReadClientDataFields(DemoReader& reader, uint32_t mask, std::string* line) {
  for (const MaskedField& field : kClientDataFields) {
    if (field.bit != 0 && (mask & field.bit) == 0) continue;
    int32_t value = 0;
    switch (field.encoding) {
      case Encoding::Byte: value = reader.ReadByte(); break;
      case Encoding::Short: value = reader.ReadShort(); break;
      case Encoding::Long: value = reader.ReadLong(); break;
    }
    if (line == nullptr) continue;
    line->append(field.label);
    AppendInteger(*line, value);
    line->push_back(' ');
  }
}

// Reads the UpdateEntity fields after the entity number that `mask` calls for, in wire order;
// with kDump, appends each as label + value. Written out field by field, for this is the most
// frequent message of every demo.
template <bool kDump>
void ReadUpdateEntityFields(DemoReader& reader, uint32_t mask, std::string& line) {
  auto byteField = [&](uint32_t bit, std::string_view label) {
    if ((mask & bit) == 0) return;
    uint8_t value = reader.ReadByte();
    if constexpr (kDump) {
      line.append(label);
      AppendInteger(line, value);
    }
  };
  auto coordField = [&](uint32_t bit, std::string_view label) {
    if ((mask & bit) == 0) return;
    double value = reader.ReadCoord();
    if constexpr (kDump) {
      line.append(label);
      AppendFixed(line, value, 0);
    }
  };
  auto angleField = [&](uint32_t bit, std::string_view label) {
    if ((mask & bit) == 0) return;
    double value = reader.ReadAngle();
    if constexpr (kDump) {
      line.append(label);
      AppendFixed(line, value, 0);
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
void AppendExponentTriple(std::string& line, const Triple& t) {
  AppendExponent(line, t.x);
  line.push_back(',');
  AppendExponent(line, t.y);
  line.push_back(',');
  AppendExponent(line, t.z);
}

// The six reals of SpawnStatic and SpawnDynamic: origin and angles, read as coord-angle pairs.
struct Placement {
  Triple origin;
  Triple angles;
};

Placement ReadPlacement(DemoReader& reader) {
  Placement p;
  p.origin.x = reader.ReadCoord();
  p.angles.x = reader.ReadAngle();
  p.origin.y = reader.ReadCoord();
  p.angles.y = reader.ReadAngle();
  p.origin.z = reader.ReadCoord();
  p.angles.z = reader.ReadAngle();
  return p;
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
  StartLine("06 - PlaySound: ");
  if (mask & 0x01) {
    line_.append("vol:");
    AppendFixed(line_, volume, 3);
    line_.push_back(' ');
  }
  if (mask & 0x02) {
    line_.append("atten:");
    AppendFixed(line_, attenuation, 3);
    line_.push_back(' ');
  }
  line_.append("ent:");
  AppendInteger(line_, (packed >> 3) & 0x1FFF);
  line_.append(" chan:");
  AppendInteger(line_, packed & 7);
  line_.append(" num:");
  AppendInteger(line_, sound);
  line_.append(" coord:");
  AppendTriple(line_, position, 3);
  WriteLine();
}

void MessageDecoder::DecodeClientData() {
  uint16_t mask = static_cast<uint16_t>(reader_.ReadShort());
  bool dump = Dumps(MessageKind::ClientData);
  if (dump) StartLine("15 - ClientData:");
  ReadClientDataFields(reader_, mask, dump ? &line_ : nullptr);
  if (dump) WriteLine();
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
  StartLine("18 - Particle: ");
  AppendTriple(line_, position, 3);
  line_.push_back(' ');
  AppendTriple(line_, vector, 3);
  line_.append("  color:");
  AppendInteger(line_, color);
  line_.append(" ct:");
  AppendInteger(line_, count);
  WriteLine();
}

void MessageDecoder::DecodeDamage() {
  uint8_t save = reader_.ReadByte();
  uint8_t take = reader_.ReadByte();
  Triple position = ReadPosition(reader_);
  if (!Dumps(MessageKind::Damage)) return;
  StartLine("19 - Damage: save:");
  AppendInteger(line_, save);
  line_.append(" take:");
  AppendInteger(line_, take);
  line_.push_back(' ');
  AppendTriple(line_, position, 3);
  WriteLine();
}

void MessageDecoder::DecodeSpawnStatic() {
  uint8_t model = reader_.ReadByte();
  uint8_t frame = reader_.ReadByte();
  uint8_t colormap = reader_.ReadByte();
  uint8_t skin = reader_.ReadByte();
  Placement placement = ReadPlacement(reader_);
  if (!Dumps(MessageKind::SpawnStatic)) return;
  StartLine("20 - SpawnStatic: mdlndx:");
  AppendInteger(line_, model);
  line_.append(" frame:");
  AppendInteger(line_, frame);
  line_.append(" cmap:");
  AppendInteger(line_, colormap);
  line_.append(" skin:");
  AppendInteger(line_, skin);
  line_.push_back(' ');
  AppendExponentTriple(line_, placement.origin);
  line_.push_back(' ');
  AppendExponentTriple(line_, placement.angles);
  WriteLine();
}

void MessageDecoder::DecodeSpawnDynamic() {
  int16_t entity = reader_.ReadShort();
  uint8_t model = reader_.ReadByte();
  uint8_t frame = reader_.ReadByte();
  uint8_t colormap = reader_.ReadByte();
  uint8_t skin = reader_.ReadByte();
  Placement placement = ReadPlacement(reader_);
  if (!Dumps(MessageKind::SpawnDynamic)) return;
  StartLine("22 - SpawnDynamic: ent:");
  AppendInteger(line_, entity);
  line_.append(" mdlndx:");
  AppendInteger(line_, model);
  line_.append(" frame:");
  AppendInteger(line_, frame);
  line_.append(" cmap:");
  AppendInteger(line_, colormap);
  line_.append(" skin:");
  AppendInteger(line_, skin);
  line_.push_back(' ');
  AppendTriple(line_, placement.origin, 3);
  line_.push_back(' ');
  AppendTriple(line_, placement.angles, 3);
  WriteLine();
}

void MessageDecoder::DecodeTempEntity() {
  uint8_t type = reader_.ReadByte();
  bool dump = Dumps(MessageKind::TempEntity);
  if (dump) {
    StartLine("23 - TempEntity: type:");
    AppendInteger(line_, type);
    line_.push_back(' ');
  }
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 10: case 11: {
      // A point effect: explosion, spike or spark hit, and the like.
      Triple position = ReadPosition(reader_);
      if (dump) AppendTriple(line_, position, 3);
      break;
    }
    case 5: case 6: case 9: {
      // A beam from one point to another, owned by an entity.
      int16_t entity = reader_.ReadShort();
      Triple start = ReadPosition(reader_);
      Triple end = ReadPosition(reader_);
      if (dump) {
        line_.append("ent:");
        AppendInteger(line_, entity);
        line_.push_back(' ');
        AppendTriple(line_, start, 3);
        line_.push_back(' ');
        AppendTriple(line_, end, 3);
        line_.push_back(' ');
      }
      break;
    }
    default:
      break;  // no fields of its own
  }
  if (dump) WriteLine();
}

void MessageDecoder::DecodeSpawnStaticSound() {
  Triple position = ReadPosition(reader_);
  uint8_t sound = reader_.ReadByte();
  double volume = reader_.ReadByte() / 255.0;
  double attenuation = reader_.ReadByte() / 64.0;
  if (!Dumps(MessageKind::SpawnStaticSound)) return;
  StartLine("29 - SpawnStaticSound: \r\n");
  AppendTriple(line_, position, 3);
  line_.append(" num:");
  AppendInteger(line_, sound);
  line_.append(" vol:");
  AppendFixed(line_, volume, 3);
  line_.append(" attn:");
  AppendFixed(line_, attenuation, 3);
  WriteLine();
}

void MessageDecoder::DecodeUpdateEntity(uint8_t id) {
  uint32_t mask = id & 0x7Fu;
  if (mask & kUpdateEntityMoreBits) mask |= uint32_t{reader_.ReadByte()} << 8;
  int32_t entity =
      (mask & kUpdateEntityLongEntity) ? int32_t{reader_.ReadShort()} : int32_t{reader_.ReadByte()};
  if (!switches_[kUpdateEntitySwitch]) {
    ReadUpdateEntityFields<false>(reader_, mask, line_);
    return;
  }
  line_.clear();
  AppendInteger(line_, id);
  line_.append(" - UpdateEntity: mask:");
  AppendInteger(line_, static_cast<int32_t>(mask));
  line_.append(" ent:");
  AppendInteger(line_, entity);
  ReadUpdateEntityFields<true>(reader_, mask, line_);
  if (mask & kUpdateEntityNew) line_.append(" new");
  WriteLine();
}

}  // namespace demotools
