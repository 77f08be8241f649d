/*
 * Builds demo recordings as byte strings: messages are joined into blocks, and blocks are put
 * behind one header line. Mask-driven messages settle their mask first, then write the framing and
 * the fields that mask brings. Messages described by parts are walked by a writing visitor, and
 * described kinds follow a field table. These paths meet in shared appenders for values,
 * coordinates and angles, which take the wire format as an argument. Layout decisions are borrowed
 * from the decoder's own tables and readers, so a change there also changes the bytes produced
 * here.
 */
#include "tests/demo_writer.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "messages/message_description.h"
#include "messages/message_parts.h"

namespace demobytes {

// Compares neighbours only, so the events should come in time order: times 1, 1, 2 with endTime 5
// give three blocks (1, 2, 5), while 1, 2, 1 would open a second block for time 1. Without events
// only the closing block remains.
std::vector<Bytes> GameScriptBlocks(const std::vector<ScriptEvent>& events, float endTime) {
  std::vector<Bytes> blocks;
  for (size_t i = 0; i < events.size(); ++i) {
    // The i == 0 test comes first to keep events[i - 1] in range, and it guarantees a block exists
    // before blocks.back() is used below.
    if (i == 0 || events[i].time != events[i - 1].time) blocks.push_back(Time(events[i].time));
    blocks.back() += Prints(events[i].pieces);
  }
  blocks.push_back(Time(endTime));
  return blocks;
}

Bytes GameScriptDemo(const std::vector<ScriptEvent>& events, float endTime) {
  return DemoOfBlocks(GameScriptBlocks(events, endTime));
}

Bytes LevelsDemo(const std::vector<LevelScript>& levels) {
  std::vector<Bytes> blocks;
  for (const LevelScript& level : levels) {
    blocks.push_back(ServerInfo(15, 8, 1, level.title, {level.mapFile, "progs/player.mdl"},
                                {"weapons/r_exp3.wav"}) +
                     Signon(1));
    // The loop keeps the returned vector alive until it ends, so its blocks can be moved out
    // rather than copied.
    for (Bytes& block : GameScriptBlocks(level.events, level.endTime)) {
      blocks.push_back(std::move(block));
    }
  }
  return DemoOfBlocks(blocks);
}

Bytes DemoOfBlocks(const std::vector<Bytes>& blockMessages) {
  Bytes out(kHeaderLine);
  for (const Bytes& messages : blockMessages) out += Block(messages);
  return out;
}

namespace {

using demotools::AngleEncoding;
using demotools::CoordEncoding;
using demotools::FieldWire;
using demotools::LayoutField;
using demotools::WireFormat;

// Halves round away from zero: 127.5 becomes 128 and -0.5 becomes -1. The result must fit 32 bits;
// callers narrow it further themselves.
int32_t Nearest(double x) { return static_cast<int32_t>(std::lround(x)); }

// Sources for the decoder's own readers of a mask's framing (ReadMaskExtensions,
// ReadEntityNumber) that hand out the bytes of a mask known in full, or of an entity number, and
// append each: the encoder takes the path the reader takes.
class MaskBytes {
 public:
  MaskBytes(Bytes& out, const demotools::MaskFraming& framing, uint32_t mask)
      : out_(out), framing_(framing), mask_(mask) {}
  // The next extension's byte.
  uint8_t ReadByte() {
    // The cast keeps the eight bits that start at the extension's shift: with shift 16, mask
    // 0x00120000 yields 0x12. Each call moves one entry on, so the reader must ask for extensions
    // in table order without skipping one.
    const auto value = static_cast<uint8_t>(mask_ >> framing_.extensions[next_++].shift);
    AppendByte(out_, value);
    return value;
  }

 private:
  Bytes& out_;
  const demotools::MaskFraming& framing_;
  uint32_t mask_;
  size_t next_ = 0;
};

// The reader decides between byte and short, and the matching method writes that width. Only the
// low bits survive: 300 is 44 through ReadByte and 300 through ReadShort.
class NumberBytes {
 public:
  NumberBytes(Bytes& out, int32_t number) : out_(out), number_(number) {}
  uint8_t ReadByte() {
    AppendByte(out_, static_cast<uint8_t>(number_));
    return static_cast<uint8_t>(number_);
  }
  int16_t ReadShort() {
    AppendShort(out_, static_cast<int16_t>(number_));
    return static_cast<int16_t>(number_);
  }

 private:
  Bytes& out_;
  int32_t number_;
};

// Appends one field's value in its encoding.
void AppendField(Bytes& out, const WireFormat& format, FieldWire wire, double value) {
  switch (wire) {
    // The narrowing casts wrap instead of clamping, so -1 is written as byte 255.
    case FieldWire::Byte: AppendByte(out, static_cast<uint8_t>(Nearest(value))); break;
    case FieldWire::Short: AppendShort(out, static_cast<int16_t>(Nearest(value))); break;
    case FieldWire::Long: AppendLong(out, Nearest(value)); break;
    case FieldWire::Coord: AppendCoord(out, format, value); break;
    case FieldWire::Angle: AppendAngle(out, format, value); break;
  }
}

// Appends the fields of `fields` that `mask` brings, taking values in turn.
template <class Value, size_t N>
void AppendFields(Bytes& out, const WireFormat& format, const LayoutField (&fields)[N],
                  uint32_t mask, const std::vector<Value>& values) {
  // Counts the values used, not the fields passed: a field the mask leaves out consumes nothing,
  // so `values` is a dense list without gaps. It may run past the end, after which fields get 0;
  // surplus values are ignored.
  size_t next = 0;
  for (const LayoutField& field : fields) {
    if (!demotools::Brings(field, mask)) continue;
    const double value = next < values.size() ? static_cast<double>(values[next]) : 0.0;
    ++next;
    AppendField(out, format, field.wire, value);
  }
}

}  // namespace

void AppendCoord(Bytes& out, const WireFormat& format, double value) {
  switch (format.coord) {
    // Steps of 1/8 in a short: 100.3 becomes 802, which stands for 100.25. Values must stay within
    // about 4096 either side of zero to fit.
    case CoordEncoding::Eighths: AppendShort(out, static_cast<int16_t>(Nearest(value * 8))); break;
    case CoordEncoding::Float: AppendFloat(out, static_cast<float>(value)); break;
    case CoordEncoding::Sixteenths: AppendLong(out, Nearest(value * 16)); break;
    case CoordEncoding::ShortAndByte: {
      // Rounding down rather than toward zero keeps the fraction from 0 up to 1, so it fits an
      // unsigned byte: -1.25 splits into -2 and 0.75, written as 191.
      const double whole = std::floor(value);
      AppendShort(out, static_cast<int16_t>(whole));
      AppendByte(out, static_cast<uint8_t>(Nearest((value - whole) * 255)));
      break;
    }
  }
}

void AppendAngle(Bytes& out, const WireFormat& format, double value) {
  switch (format.angle) {
    case AngleEncoding::Byte:
      // The mask wraps whole turns and negative angles: 90 gives 64, -90 gives 192, and 360 gives
      // 256, which becomes 0.
      AppendByte(out, static_cast<uint8_t>(Nearest(value * 256 / 360) & 0xFF));
      break;
    case AngleEncoding::Short:
      // Going through uint16_t wraps in the same way: 90 gives 16384 and 360 gives 0.
      AppendShort(out, static_cast<int16_t>(static_cast<uint16_t>(Nearest(value * 65536 / 360))));
      break;
    case AngleEncoding::Float: AppendFloat(out, static_cast<float>(value)); break;
  }
}

// The order of the steps is the byte order on the wire. Callers must choose fields with the
// returned mask, not the one they passed in, or the fields could disagree with the bits announced.
uint32_t AppendFraming(Bytes& out, const demotools::MaskFraming& framing,
                       const WireFormat& format, uint32_t mask, int32_t entity) {
  mask = demotools::AnnouncedMask(framing, mask, format.fitzQuake);
  const uint32_t first = mask & framing.firstBits;
  // With any other firstBytes nothing is written here, and the caller has to place the first bits
  // itself, as UpdateEntity does in its id byte.
  if (framing.firstBytes == 2) AppendShort(out, static_cast<int16_t>(static_cast<uint16_t>(first)));
  MaskBytes extensions(out, framing, mask);
  // Called for the bytes it pulls through `extensions`, each of which is appended to `out`. It
  // starts from the first bits alone, as a decoder would, and its result is not needed.
  demotools::ReadMaskExtensions(extensions, framing, first, format.fitzQuake);
  NumberBytes number(out, entity);
  if (framing.longNumberBit != 0) demotools::ReadEntityNumber(number, framing, mask);
  return mask;
}

void AppendValue(Bytes& out, const WireFormat& format, const demotools::FieldDescription& field,
                 double value) {
  // A divisor of 0 means the value is not scaled. With a divisor of 255, 0.5 becomes 127.5 and is
  // written as 128.
  if (field.divisor != 0) value *= field.divisor;
  switch (field.wire) {
    case demotools::Wire::Byte: AppendByte(out, static_cast<uint8_t>(Nearest(value))); break;
    case demotools::Wire::Short:
    case demotools::Wire::Word:
      // Signed and unsigned shorts share this path because their bytes are the same: -1 and 65535
      // both end up as 0xFFFF.
      AppendShort(out, static_cast<int16_t>(static_cast<uint16_t>(Nearest(value))));
      break;
    case demotools::Wire::Long: AppendLong(out, Nearest(value)); break;
    case demotools::Wire::Float: AppendFloat(out, static_cast<float>(value)); break;
    case demotools::Wire::Coord: AppendCoord(out, format, value); break;
    case demotools::Wire::Angle: AppendAngle(out, format, value); break;
    // Text has no numeric value, so PartWriter and DescribedMessage append it themselves.
    case demotools::Wire::Text: break;
  }
}

Bytes UpdateEntity(const WireFormat& format, uint32_t mask, int32_t entity,
                   const std::vector<double>& values) {
  const demotools::MaskFraming& framing = demotools::kEntityFraming;
  // Bit 0x80 of the id is the kind's, not the mask's.
  mask = demotools::AnnouncedMask(framing, mask & ~(0xFFu & ~framing.firstBits), format.fitzQuake);
  Bytes out(1, static_cast<char>(0x80 | (mask & framing.firstBits)));
  mask = AppendFraming(out, framing, format, mask, entity);
  AppendFields(out, format, demotools::kEntityFields, mask, values);
  return out;
}

Bytes ClientData(const WireFormat& format, uint32_t mask, const std::vector<int32_t>& values) {
  Bytes out(1, '\x0F');
  // The 0 fills the entity argument, which is written only for a framing that has a longNumberBit.
  mask = AppendFraming(out, demotools::kClientDataFraming, format, mask, 0);
  AppendFields(out, format, demotools::kClientDataFields, mask, values);
  return out;
}

namespace {

// The visitor of a kind's parts that writes them: every value in its field's encoding, in the
// order the decoder reads them.
class PartWriter {
 public:
  PartWriter(Bytes& out, const WireFormat& format) : out_(out), format_(format) {}

  const WireFormat& format() const { return format_; }
  // Changes the encoding for the parts that follow; bytes already written stay as they are. The
  // writer holds its own copy, so the caller's format is untouched.
  void Format(const WireFormat& format) { format_ = format; }

  template <class T>
  void Part(const T& value, const demotools::FieldDescription& field) {
    // Overload resolution on the value's type picks the number, triple or text form below.
    WireOnly(value, field);
  }
  template <class T>
  void ShowOnly(const T& /*value*/, const demotools::FieldDescription& /*field*/) {}
  void WireOnly(double value, const demotools::FieldDescription& field) {
    AppendValue(out_, format_, field, value);
  }
  void WireOnly(const demotools::Triple& value, const demotools::FieldDescription& field) {
    for (double v : {value.x, value.y, value.z}) AppendValue(out_, format_, field, v);
  }
  void WireOnly(std::string_view text, const demotools::FieldDescription& /*field*/) {
    AppendText(out_, text);
  }
  void Packed(int32_t high, int32_t low, const demotools::PackedDescription& packing) {
    // With lowBits 3, high 5 and low 2 pack to 5 * 8 + 2 = 42. Masking `low` stops a negative or
    // oversized value from spilling into `high`; bits of the result above the 16th are dropped.
    const auto packed = (static_cast<uint32_t>(high) << packing.lowBits) |
                        (static_cast<uint32_t>(low) & ((1u << packing.lowBits) - 1));
    AppendShort(out_, static_cast<int16_t>(static_cast<uint16_t>(packed)));
  }

 private:
  Bytes& out_;
  WireFormat format_;
};

// The id, then the parts of `message`.
template <class Message>
Bytes Encode(const WireFormat& format, demotools::MessageKind kind, Message message) {
  Bytes out(1, static_cast<char>(kind));
  PartWriter writer(out, format);
  VisitParts(writer, message);
  return out;
}

}  // namespace

Bytes PartsMessage(const WireFormat& format, const demotools::PlaySoundMessage& message) {
  return Encode(format, demotools::MessageKind::PlaySound, message);
}

Bytes PartsMessage(const WireFormat& format, const demotools::TempEntityMessage& message) {
  return Encode(format, demotools::MessageKind::TempEntity, message);
}

Bytes PartsMessage(const WireFormat& format, const demotools::PlacementMessage& message) {
  // The id comes from the message itself, so `kind` must be set before encoding.
  return Encode(format, message.kind, message);
}

Bytes PartsMessage(const WireFormat& format, const demotools::ServerInfoHead& head,
                   const std::vector<std::string>& models,
                   const std::vector<std::string>& sounds) {
  Bytes out = Encode(format, demotools::MessageKind::ServerInfo, head);
  // Pointers avoid copying the two vectors into the braced list. Models must come before sounds,
  // and an empty list still writes its terminator; an empty name inside a list would end it early
  // for a reader.
  for (const std::vector<std::string>* list : {&models, &sounds}) {
    for (const std::string& name : *list) AppendText(out, name);
    AppendText(out, "");  // an empty name ends the list
  }
  return out;
}

Bytes PlaySound(const WireFormat& format, int32_t entity, int32_t channel, int32_t sound,
                double x, double y, double z) {
  using namespace demotools::play_sound;
  demotools::PlaySoundMessage m;
  // Past the packed entity's 13 bits or a byte's sounds, FitzQuake's long forms.
  if (format.fitzQuake && entity > 8191) m.mask |= kLongEntityBit;
  if (format.fitzQuake && sound > 255) m.mask |= kLongSoundBit;
  m.entity = entity;
  m.channel = channel;
  m.sound = sound;
  m.position = {x, y, z};
  return PartsMessage(format, m);
}

Bytes SpawnBaseline(const WireFormat& format, int32_t entity, int32_t model, int32_t skin,
                    double x, double y, double z) {
  demotools::PlacementMessage m;
  m.kind = demotools::MessageKind::SpawnDynamic;
  m.entity = entity;
  m.model = model;
  m.skin = skin;
  m.origin = {x, y, z};
  return PartsMessage(format, m);
}

Bytes DescribedMessage(const WireFormat& format, demotools::MessageKind kind,
                       const std::vector<double>& values, std::string_view text) {
  const demotools::KindDescription* description =
      demotools::kDescriptionById[static_cast<size_t>(kind)];
  Bytes out(1, static_cast<char>(kind));
  if (description == nullptr) return out;
  size_t next = 0;
  for (size_t i = 0; i < description->fieldCount; ++i) {
    const demotools::FieldDescription& field = description->fields[i];
    for (size_t n = 0; n < field.count; ++n) {
      if (field.wire == demotools::Wire::Text) {
        AppendText(out, text);
        // Skips the increment below, so a text between two numbers does not shift the values after
        // it.
        continue;
      }
      AppendValue(out, format, field, next < values.size() ? values[next] : 0.0);
      ++next;
    }
  }
  return out;
}

Bytes LevelInfo(int32_t version, int32_t flags, std::string_view title, std::string_view mapFile) {
  demotools::ServerInfoHead head;
  head.version = version;
  head.flags = flags;
  head.maxClients = 8;
  head.gameType = 1;
  head.title = title;
  return PartsMessage(WireFormat{}, head, {std::string(mapFile)}, {});
}

bool WriteDemoFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may only reach the disk at that point. A failure can leave a partial
  // file behind.
  return std::fclose(file) == 0 && written;
}

}  // namespace demobytes
