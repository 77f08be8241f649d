/*
 * Builds a random demo as bytes and, alongside, the JSON objects that describe the same blocks and
 * messages, so that a reader's output can be compared with them. Demo writes a text line and then
 * the blocks; for a block it gathers messages from Message, which picks a kind and draws its
 * fields. A drawn value goes into the bytes and into the object in one step, so the two sides
 * agree. ServerInfo has to come before other messages, since it sets the format by which they
 * choose encodings and optional fields. Randomness comes from one shared generator, so the order
 * of the draws is part of the result.
 */
#include "tests/random_demo.h"

#include <bit>
#include <cmath>
#include <string_view>

#include "examples/demo_bytes.h"
#include "messages/wire_format.h"
#include "messages/wire_layout.h"

namespace demobytes {
namespace {

using demotools::AngleEncoding;
using demotools::CoordEncoding;
using demotools::FieldWire;
using demotools::LayoutField;
using demotools::WireFormat;
using nlohmann::json;

// The JSON key of a layout field: its label without blanks and colon.
std::string KeyOf(const LayoutField& field) {
  std::string key;
  // Goes by labelLength and looks for no terminator. A label "Origin X:" would give the key
  // "OriginX".
  for (size_t i = 0; i < field.labelLength; ++i) {
    if (field.label[i] != ' ' && field.label[i] != ':') key += field.label[i];
  }
  return key;
}

class Writer {
 public:
  // Keeps a reference to the generator, so the generator must outlive the writer, and the caller
  // sees it advanced afterwards.
  Writer(std::mt19937& random, int32_t protocol) : random_(random), protocol_(protocol) {}

  RandomDemo Demo(int blocks) {
    RandomDemo demo;
    demo.bytes = "-1\n";
    for (int b = 1; b <= blocks; ++b) {
      block_ = b;
      std::string messages;
      // The first block opens with a ServerInfo because format_ has to be set before other
      // messages are written. Later blocks get one about once in 40, which can change the
      // encodings in the middle of a demo. The short circuit means that block 1 takes no draw
      // here.
      if (b == 1 || Draw(40) == 0) messages += ServerInfo();
      const int count = 1 + static_cast<int>(Draw(40));
      for (int i = 0; i < count; ++i) messages += Message();
      Bytes head;
      // The size counts the message bytes alone, not itself or the angles after it. It is known
      // only once the messages are built, which is why they are gathered in a string of their own
      // first.
      AppendLong(head, static_cast<int32_t>(messages.size()));
      // Steps of a quarter are exact in a float: the first angle runs from -90 to 89.75, the
      // second from 0 to 359.75. A braced list is evaluated left to right, so the order of the two
      // draws is fixed.
      const float angles[3] = {static_cast<float>(Draw(720)) / 4 - 90, static_cast<float>(Draw(1440)) / 4, 0};
      for (float a : angles) AppendFloat(head, a);
      demo.bytes += head + messages;
      demo.objects.push_back(json{{"block", b},
                                  {"kind", "BlockHeader"},
                                  {"size", static_cast<int32_t>(messages.size())},
                                  {"angles", {angles[0], angles[1], angles[2]}}});
      // The message objects wait in pending_ until the header's object is in place, so the list
      // follows the order of the bytes. Clearing afterwards keeps moved-from objects out of the
      // next block.
      for (json& object : pending_) demo.objects.push_back(std::move(object));
      pending_.clear();
    }
    return demo;
  }

 private:
  // Gives 0 to below - 1 and takes one number from the generator; below must not be zero. Draw(4)
  // == 0 thus holds about once in four.
  uint32_t Draw(uint32_t below) { return static_cast<uint32_t>(random_()) % below; }
  uint32_t Word() { return static_cast<uint32_t>(random_()); }

  // The object of the message being written; its fields are set after the bytes that carry them
  // (an assignment's right side is evaluated first).
  json& Object(std::string_view kind, int id) {
    // The returned reference points into the vector, and a later push_back may move the elements.
    // A message therefore calls this once and finishes with its object before the next message
    // starts.
    pending_.push_back(json{{"block", block_}, {"kind", kind}, {"id", id}});
    return pending_.back();
  }

  // A text of letters, digits and blanks, which the JSON lines write as they are.
  std::string Text(size_t longest) {
    static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
    // The length is 0 to longest inclusive, hence the + 1, so empty texts do occur.
    std::string text(Draw(static_cast<uint32_t>(longest) + 1), ' ');
    for (char& c : text) c = kChars[Draw(static_cast<uint32_t>(kChars.size()))];
    return text;
  }
  void PutText(Bytes& out, json& object, const std::string& key, const std::string& text) {
    AppendText(out, text);
    object[key] = text;
    // The plain and the raw entry can be equal because Text draws no character that would need
    // escaping.
    object[key + "_raw"] = text;
  }

  uint8_t Byte(Bytes& out) {
    const auto v = static_cast<uint8_t>(Word());
    AppendByte(out, v);
    return v;
  }
  int16_t Short(Bytes& out) {
    // Keeps the low 16 bits as a signed number, so 0xFFFF is written and returned as -1. Callers
    // that need the unsigned value cast the result back to uint16_t.
    const auto v = static_cast<int16_t>(Word());
    AppendShort(out, v);
    return v;
  }
  int32_t Long(Bytes& out) {
    const auto v = static_cast<int32_t>(Word());
    AppendLong(out, v);
    return v;
  }
  // A float of quarters, exact in a single and in its JSON text.
  double Float(Bytes& out, int range) {
    // The range counts quarters, not units: 16000 draws -16000 to 15999 and gives -4000 to
    // 3999.75.
    const float v = static_cast<float>(static_cast<int>(Draw(2 * static_cast<uint32_t>(range))) - range) / 4;
    AppendFloat(out, v);
    return v;
  }

  // A coordinate and an angle in the level's encoding, with the value its reader gives.
  double Coord(Bytes& out) {
    switch (format_.coord) {
      // A short of -1 stands for -0.125 here.
      case CoordEncoding::Eighths: return Short(out) * 0.125;
      case CoordEncoding::Float: return Float(out, 16000);
      case CoordEncoding::Sixteenths: {
        // Draws -524288 to 524287, which after the division gives -32768 to 32767.9375.
        const auto raw = static_cast<int32_t>(Draw(1 << 20)) - (1 << 19);
        AppendLong(out, raw);
        return raw / 16.0;
      }
      case CoordEncoding::ShortAndByte: {
        // The short is read into a variable first because the operands of + have no fixed order;
        // in a single expression the byte could land before it.
        const int16_t whole = Short(out);
        return whole + Byte(out) / 255.0;
      }
    }
    return 0;
  }
  double Angle(Bytes& out) {
    switch (format_.angle) {
      // A byte of 64 gives 90 degrees, as does a short of 16384 in the next case.
      case AngleEncoding::Byte: return Byte(out) / 256.0 * 360.0;
      case AngleEncoding::Short: return Short(out) * 360.0 / 65536.0;
      case AngleEncoding::Float: return Float(out, 1440);
    }
    return 0;
  }
  json Position(Bytes& out) {
    const double x = Coord(out);
    const double y = Coord(out);
    const double z = Coord(out);
    return {x, y, z};
  }

  std::string ServerInfo() {
    // The flags stay 0 for other protocols, which also write no flags field below.
    int32_t flags = 0;
    if (protocol_ == demotools::kProtocolRmq) {
      // Each of the encodings of coordinates and angles, now and then a flag of none.
      static constexpr int32_t kCoordFlags[] = {0, 0x08, 0x10, 0x80};
      static constexpr int32_t kAngleFlags[] = {0, 0x02, 0x04};
      flags = kCoordFlags[Draw(4)] | kAngleFlags[Draw(3)] | (Draw(4) == 0 ? 0x01 : 0);
    }
    // From here on the coordinates, angles and optional fields of the messages follow this format,
    // until another ServerInfo replaces it.
    format_ = WireFormat::Of(protocol_, flags);
    Bytes out(1, '\x0B');
    json& o = Object("ServerInfo", 11);
    AppendLong(out, protocol_);
    o["version"] = protocol_;
    if (protocol_ == demotools::kProtocolRmq) {
      AppendLong(out, flags);
      o["flags"] = flags;
    }
    o["max_clients"] = Byte(out);
    o["game_type"] = Byte(out);
    PutText(out, o, "title", Text(30));
    for (const char* list : {"models", "sounds"}) {
      json entries = json::array();
      // Zero to four names per list.
      for (uint32_t n = Draw(5); n > 0; --n) {
        const std::string name = "x" + Text(20);  // never empty: an empty name ends the list
        AppendText(out, name);
        entries.push_back(json{{"name", name}, {"name_raw", name}});
      }
      // The empty name closes the list, also when no entry came before it.
      AppendText(out, "");
      o[list] = entries;
    }
    return out;
  }

  // The fields of a mask-driven layout that `mask` brings, in wire order.
  template <size_t N>
  void Fields(Bytes& out, json& o, const LayoutField (&fields)[N], uint32_t mask) {
    for (const LayoutField& field : fields) {
      // A field whose bit is 0 has no condition and is written whatever the mask says. A skipped
      // field leaves neither bytes nor a key.
      if (field.bit != 0 && (mask & field.bit) == 0) continue;
      const std::string key = KeyOf(field);
      switch (field.wire) {
        case FieldWire::Byte: o[key] = Byte(out); break;
        case FieldWire::Short: o[key] = Short(out); break;
        case FieldWire::Long: o[key] = Long(out); break;
        case FieldWire::Coord: o[key] = Coord(out); break;
        case FieldWire::Angle: o[key] = Angle(out); break;
      }
    }
  }

  std::string UpdateEntity() {
    // Bit 0 is left out of the draw, and the higher bytes join only some of the time, so that
    // short and long masks both turn up.
    uint32_t mask = Word() & 0x7E;
    if (Draw(2)) mask |= Word() & 0xFF00;
    if (format_.fitzQuake && Draw(4) == 0) mask |= Word() & 0xFFFF0000u;
    if (format_.fitzQuake) {
      // The flags are set from the highest byte down, because a later test has to see a flag that
      // an earlier one put into its byte. In the other order a mask byte could be needed without
      // being announced.
      if (mask & 0xFF000000u) mask |= demotools::kEntityExtend2;
      if (mask & 0x00FF0000u) mask |= demotools::kEntityExtend1;
    } else {
      mask &= 0x7FFF;  // bit 0x8000 announces nothing outside FitzQuake, and brings no field
    }
    if (mask & 0xFF00u) mask |= demotools::kEntityMoreBits;
    // The low seven mask bits travel in the message id itself, whose top bit marks the kind. A
    // final mask of 0x0143 gives the id 0xC3, and the byte after it is 0x01.
    const int id = static_cast<int>(0x80 | (mask & 0x7F));
    Bytes out(1, static_cast<char>(id));
    if (mask & demotools::kEntityMoreBits) AppendByte(out, static_cast<uint8_t>(mask >> 8));
    if (format_.fitzQuake && (mask & demotools::kEntityExtend1)) {
      AppendByte(out, static_cast<uint8_t>(mask >> 16));
      // Nested on purpose: the fourth mask byte can follow only when the third is there.
      if (mask & demotools::kEntityExtend2) AppendByte(out, static_cast<uint8_t>(mask >> 24));
    }
    json& o = Object("UpdateEntity", id);
    o["mask"] = mask;
    // Only the chosen branch runs, so one number is written, as a short or a byte. The common type
    // int32_t keeps the short's sign.
    o["entity"] = (mask & demotools::kEntityLongNumber) ? int32_t{Short(out)} : int32_t{Byte(out)};
    Fields(out, o, demotools::kEntityFields, mask);
    // This is a flag of the mask alone and takes no bytes of its own.
    o["new"] = (mask & demotools::kEntityNew) != 0;
    return out;
  }

  std::string ClientData() {
    uint32_t mask = Word() & 0xFFFF;
    if (format_.fitzQuake) {
      // The top bit of the short starts clear, and the extension flags are added for high bytes
      // that are not zero, again from the highest down.
      mask &= 0x7FFF;
      if (Draw(3) == 0) mask |= Word() & 0xFFFF0000u;
      if (mask & 0xFF000000u) mask |= demotools::kClientDataExtend2;
      if (mask & 0x00FF0000u) mask |= demotools::kClientDataExtend1;
    }
    Bytes out(1, '\x0F');
    // The short carries the low 16 bits; higher ones follow as single bytes, while the JSON mask
    // holds the whole value.
    AppendShort(out, static_cast<int16_t>(static_cast<uint16_t>(mask)));
    if (format_.fitzQuake && (mask & demotools::kClientDataExtend1)) {
      AppendByte(out, static_cast<uint8_t>(mask >> 16));
      if (mask & demotools::kClientDataExtend2) AppendByte(out, static_cast<uint8_t>(mask >> 24));
    }
    json& o = Object("ClientData", 15);
    o["mask"] = mask;
    Fields(out, o, demotools::kClientDataFields, mask);
    return out;
  }

  std::string PlaySound() {
    // Outside FitzQuake only the volume and attenuation bits are drawn. With it, bit 0x04 may be
    // set too, but it adds no field below.
    const uint8_t mask = static_cast<uint8_t>(Word() & (format_.fitzQuake ? 0x1F : 0x03));
    Bytes out(1, '\x06');
    AppendByte(out, mask);
    json& o = Object("PlaySound", 6);
    o["mask"] = mask;
    // Without its bit the value has no key at all, rather than a default.
    if (mask & 0x01) o["volume"] = Byte(out) / 255.0;
    if (mask & 0x02) o["attenuation"] = Byte(out) / 64.0;
    if (format_.fitzQuake && (mask & 0x08)) {
      o["entity"] = static_cast<uint16_t>(Short(out));
      o["channel"] = Byte(out);
    } else {
      // Entity and channel share 16 bits, the channel in the low three: 25 gives entity 3 and
      // channel 1. The cast to unsigned comes before the shift so that a set top bit does not make
      // the entity negative.
      const auto packed = static_cast<uint16_t>(Short(out));
      o["entity"] = packed >> 3;
      o["channel"] = packed & 7;
    }
    o["sound"] = format_.fitzQuake && (mask & 0x10) ? uint32_t{static_cast<uint16_t>(Short(out))}
                                                    : uint32_t{Byte(out)};
    o["position"] = Position(out);
    return out;
  }

  // The model's values and the coord-angle pairs of the static and baseline kinds.
  void Placement(Bytes& out, json& o, bool longModel, bool longFrame) {
    o["model"] = longModel ? int32_t{Short(out)} : int32_t{Byte(out)};
    o["frame"] = longFrame ? int32_t{Short(out)} : int32_t{Byte(out)};
    o["colormap"] = Byte(out);
    o["skin"] = Byte(out);
    // On the wire a coordinate and an angle alternate axis by axis, while the JSON has two
    // separate arrays, so the values are collected first.
    double origin[3];
    double angles[3];
    for (int i = 0; i < 3; ++i) {
      origin[i] = Coord(out);
      angles[i] = Angle(out);
    }
    o["origin"] = {origin[0], origin[1], origin[2]};
    o["angles"] = {angles[0], angles[1], angles[2]};
  }

  std::string TempEntity() {
    // Types 14, 17 and 200 reach the default below and carry nothing after the type byte.
    static constexpr uint8_t kTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 200};
    // sizeof equals the number of entries only because an entry is one byte; with a wider type the
    // draw would run past the table.
    const uint8_t type = kTypes[Draw(sizeof kTypes)];
    Bytes out(1, '\x17');
    AppendByte(out, type);
    json& o = Object("TempEntity", 23);
    o["type"] = type;
    switch (type) {
      case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 10: case 11:
        o["position"] = Position(out);
        break;
      case 12:
        o["position"] = Position(out);
        o["color_start"] = Byte(out);
        o["color_length"] = Byte(out);
        break;
      case 5: case 6: case 9: case 13:
        o["entity"] = Short(out);
        o["start"] = Position(out);
        o["end"] = Position(out);
        break;
      default: break;
    }
    return out;
  }

  // A message of a kind drawn with about the frequencies of real demos: mostly UpdateEntity,
  // ClientData and Time, now and then any other.
  std::string Message() {
    // Out of 100 draws about 40 are UpdateEntity, 10 ClientData, 8 Time, 4 Message and the
    // remaining 38 go to Other.
    const uint32_t pick = Draw(100);
    if (pick < 40) return UpdateEntity();
    if (pick < 50) return ClientData();
    if (pick < 58) {
      Bytes out(1, '\x07');
      Object("Time", 7)["time"] = Float(out, 40000);
      return out;
    }
    if (pick < 62) {
      Bytes out(1, '\x08');
      // Now and then an obituary, so that the report has players.
      static constexpr std::string_view kLines[] = {"A was nailed by B\n", "B rides A's rocket\n",
                                                    "C died\n", "A chewed on C's boomstick\n"};
      std::string text = Draw(2) ? std::string(kLines[Draw(4)]) : Text(20);
      if (Draw(4) == 0) text += "\n";
      AppendText(out, text);
      json& o = Object("Message", 8);
      // A line feed is escaped in the JSON text, which the parsed object holds as it is.
      o["text"] = text;
      o["text_raw"] = text;
      return out;
    }
    return Other();
  }

  std::string Other() {
    const bool fitz = format_.fitzQuake;
    // Picks 34 to 39 are the kinds written only under FitzQuake, so the smaller bound keeps them
    // out of other demos.
    const uint32_t pick = Draw(fitz ? 40 : 34);
    Bytes out;
    // Writes the id byte and opens the object in one step, so that both carry the same id. It has
    // to run before any payload is appended.
    auto start = [&](std::string_view kind, int id) -> json& {
      out.push_back(static_cast<char>(id));
      return Object(kind, id);
    };
    switch (pick) {
      case 0: start("NoOperation", 1); break;
      case 1: start("Disconnect", 2); break;
      case 2: {
        json& o = start("UpdateStats", 3);
        o["stat"] = Byte(out);
        o["value"] = Long(out);
        break;
      }
      case 3: {
        json& o = start("Version", 4);
        o["version"] = Long(out);
        break;
      }
      case 4: {
        json& o = start("SetView", 5);
        o["entity"] = Short(out);
        break;
      }
      // PlaySound writes its own id and object, so start is not called and the empty out is
      // dropped. TempEntity below works the same way.
      case 5: return PlaySound();
      case 6: {
        json& o = start("StuffText", 9);
        PutText(out, o, "text", Text(30));
        break;
      }
      case 7: {
        json& o = start("SetAngle", 10);
        const double x = Angle(out);
        const double y = Angle(out);
        const double z = Angle(out);
        o["angles"] = {x, y, z};
        break;
      }
      case 8: {
        json& o = start("LightStyle", 12);
        o["index"] = Byte(out);
        PutText(out, o, "style", Text(12));
        break;
      }
      case 9: {
        json& o = start("UpdateName", 13);
        o["slot"] = Byte(out);
        PutText(out, o, "name", Text(12));
        break;
      }
      case 10: {
        json& o = start("UpdateFrags", 14);
        o["slot"] = Byte(out);
        o["frags"] = Short(out);
        break;
      }
      case 11: {
        json& o = start("StopSound", 16);
        o["sound"] = Short(out);
        break;
      }
      case 12: {
        json& o = start("UpdateColors", 17);
        o["slot"] = Byte(out);
        o["colors"] = Byte(out);
        break;
      }
      case 13: {
        json& o = start("Particle", 18);
        o["position"] = Position(out);
        const double x = Byte(out) / 16.0;
        const double y = Byte(out) / 16.0;
        const double z = Byte(out) / 16.0;
        o["direction"] = {x, y, z};
        o["color"] = Byte(out);
        o["count"] = Byte(out);
        break;
      }
      case 14: {
        json& o = start("Damage", 19);
        o["save"] = Byte(out);
        o["take"] = Byte(out);
        o["position"] = Position(out);
        break;
      }
      // Arguments are evaluated before the function body runs, so start has put the id into out
      // before Placement appends to it. The one-line PutText cases rely on this too.
      case 15: Placement(out, start("SpawnStatic", 20), false, false); break;
      case 16: {
        json& o = start("SpawnDynamic", 22);
        o["entity"] = Short(out);
        Placement(out, o, false, false);
        break;
      }
      case 17: return TempEntity();
      case 18: {
        json& o = start("Pause", 24);
        o["paused"] = Byte(out);
        break;
      }
      case 19: {
        json& o = start("Signon", 25);
        o["stage"] = Byte(out);
        break;
      }
      case 20: PutText(out, start("CenterPrint", 26), "text", Text(30)); break;
      case 21: start("KilledMonster", 27); break;
      case 22: start("FoundSecret", 28); break;
      case 23: {
        json& o = start("SpawnStaticSound", 29);
        o["position"] = Position(out);
        o["sound"] = Byte(out);
        o["volume"] = Byte(out) / 255.0;
        o["attenuation"] = Byte(out) / 64.0;
        break;
      }
      case 24: start("Intermission", 30); break;
      case 25: PutText(out, start("Finale", 31), "text", Text(30)); break;
      case 26: {
        json& o = start("CDTrack", 32);
        o["from"] = Byte(out);
        o["to"] = Byte(out);
        break;
      }
      case 27: start("SellScreen", 33); break;
      case 28: PutText(out, start("CutScene", 34), "text", Text(30)); break;
      case 29: case 30: case 31: case 32: case 33: {
        // An id that names no kind here; it carries no payload.
        static constexpr int kQuake[] = {0, 21, 35, 38, 39, 45, 100, 127, 37, 40, 42, 44};
        static constexpr int kFitz[] = {0, 21, 35, 36, 38, 39, 45, 60, 99, 127};
        // The bounds 10 and 12 are the lengths of the two tables and must change with them.
        const int id = fitz ? kFitz[Draw(10)] : kQuake[Draw(12)];
        out.push_back(static_cast<char>(id));
        pending_.push_back(json{{"block", block_}, {"kind", "Invalid"}, {"id", id}});
        break;
      }
      case 34: PutText(out, start("SkyBox", 37), "text", Text(20)); break;
      case 35: start("BonusFlash", 40); break;
      case 36: {
        json& o = start("Fog", 41);
        o["density"] = Byte(out);
        o["red"] = Byte(out);
        o["green"] = Byte(out);
        o["blue"] = Byte(out);
        // Hundredths, from a signed short: 250 gives 2.5.
        o["time"] = Short(out) / 100.0;
        break;
      }
      case 37: case 38: {
        const bool baseline = pick == 37;
        json& o = baseline ? start("SpawnBaseline2", 42) : start("SpawnStatic2", 43);
        // The entity comes before the bits on the wire, so it is drawn here and recorded later.
        // SpawnStatic2 has no entity; its 0 is neither written nor recorded.
        const int16_t entity = baseline ? Short(out) : int16_t{0};
        const uint8_t bits = static_cast<uint8_t>(Word() & 0x0F);
        AppendByte(out, bits);
        o["bits"] = bits;
        if (baseline) o["entity"] = entity;
        // Bit 0x01 widens the model to a short and 0x02 the frame. Alpha and scale follow the
        // placement when their bits are set.
        Placement(out, o, bits & 0x01, bits & 0x02);
        if (bits & 0x04) o["alpha"] = Byte(out);
        if (bits & 0x08) o["scale"] = Byte(out);
        break;
      }
      // Reached by pick 39 alone. It differs from SpawnStaticSound in its id and in a sound number
      // of two bytes instead of one.
      default: {
        json& o = start("SpawnStaticSound2", 44);
        o["position"] = Position(out);
        o["sound"] = Short(out);
        o["volume"] = Byte(out) / 255.0;
        o["attenuation"] = Byte(out) / 64.0;
        break;
      }
    }
    return out;
  }

  std::mt19937& random_;
  const int32_t protocol_;
  // Set by ServerInfo and kept from block to block.
  WireFormat format_;
  // Counts from 1 within Demo and is copied into the message objects.
  int block_ = 0;
  std::vector<json> pending_;  // the objects of the block being written
};

}  // namespace

// The same generator state and arguments give the same demo, and the generator is left advanced,
// so a second call gives another one. With blocks at 0 or below, the result is the opening text
// line and no objects.
RandomDemo MakeRandomDemo(std::mt19937& random, int32_t protocol, int blocks) {
  return Writer(random, protocol).Demo(blocks);
}

}  // namespace demobytes
