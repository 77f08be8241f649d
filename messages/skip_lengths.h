// The lengths of the messages that the block loop passes over without reading them: by the mask
// bytes of an UpdateEntity and of a ClientData, the bytes their fields take, for one wire format;
// by the mask byte of a PlaySound and the type byte of a TempEntity, their lengths.
// Derived from the framings of messages/wire_layout.h and the parts of messages/message_parts.h,
// as the plain readers are.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "messages/message_description.h"
#include "messages/message_kind.h"
#include "messages/message_parts.h"
#include "messages/wire_format.h"
#include "messages/wire_layout.h"

namespace demotools {

namespace message_lengths {

// Longest UpdateEntity and ClientData messages, id byte included (UpdateEntity in FitzQuake
// with float coordinates and angles: id, three mask bytes, a long entity number, five bytes,
// three coords and three angles of four bytes and five extension bytes). The block loop measures
// a message where it lies only with this many bytes loaded from its id on.
inline constexpr int64_t kLongestSkippedMessage =
    1 + LongestBody(kEntityFraming, WireFormat::Of(kProtocolRmq, kFlagFloatCoord | kFlagFloatAngle));
static_assert(1 + LongestBody(kClientDataFraming, WireFormat::Of(kProtocolRmq, 0)) <=
              kLongestSkippedMessage);

// Added to an entry of LengthTables::entityHigh or clientHigh whose mask byte announces a further
// byte; every length is below it.
inline constexpr uint32_t kExtendMark = 0x80;

// The bytes that the mask bytes of an UpdateEntity and a ClientData bring, for one wire format;
// derived from the layouts of messages/wire_layout.h.
struct LengthTables {
  // UpdateEntity, by the id (the low mask byte): the bytes after the id that it brings: the
  // second mask byte, the entity number's first byte and the fields of bits 0..7.
  std::array<uint8_t, 256> entityLow{};
  // By the second mask byte: its fields, the second byte of a long entity number and, in
  // FitzQuake, the byte of bits 16..23, marked by kExtendMark added.
  std::array<uint8_t, 256> entityHigh{};
  // By the byte of bits 16..23: its fields and the byte of bits 24..31; all 0 outside FitzQuake.
  std::array<uint8_t, 256> entityExtend{};
  // ClientData, by each of its mask bytes: the fields of bits 0..7, of 8..15 (and the byte of
  // 16..23, marked by kExtendMark added), of 16..23 (and the byte of 24..31), of 24..31.
  std::array<uint8_t, 256> clientLow{};
  std::array<uint8_t, 256> clientHigh{};
  std::array<uint8_t, 256> clientExtend{};
  std::array<uint8_t, 256> clientExtend2{};
  // The ClientData fields that are always there.
  uint8_t clientFixed = 0;
};

// True when mask byte `index` holding `byte` announces a further mask byte in `format`.
constexpr bool AnnouncesExtension(const MaskFraming& framing, unsigned index, unsigned byte,
                                  const WireFormat& format) {
  return BytesOfMaskByte(framing, index, byte, format, true) !=
         BytesOfMaskByte(framing, index, byte, format, false);
}

// Each extension is announced by one bit, each in a mask byte of its own.
static_assert([] {
  for (const MaskFraming* framing : {&kEntityFraming, &kClientDataFraming}) {
    for (size_t i = 0; i < framing->extensionCount; ++i) {
      const uint32_t bit = framing->extensions[i].announcedBy;
      if (!std::has_single_bit(bit)) return false;
      for (size_t j = 0; j < i; ++j) {
        if (std::bit_width(bit) / 8 == std::bit_width(framing->extensions[j].announcedBy) / 8) {
          return false;
        }
      }
    }
  }
  return true;
}());

// The tables of `format`, from the framings of messages/wire_layout.h: each entry is what
// BytesOfMaskByte counts for its mask byte, with kExtendMark added where a second mask byte
// announces the byte of bits 16..23; a mask byte the format lacks brings 0. Made at run time for
// the formats of 999's flags: each entry adds one bit's bytes to the entry without that bit (the
// count of BytesOfMaskByte adds up over the bits; at most one bit of a byte announces a byte).
constexpr LengthTables MakeLengthTables(const WireFormat& format) {
  LengthTables t;
  const auto fill = [&](std::array<uint8_t, 256>& table, const MaskFraming& framing,
                        unsigned index, unsigned base, bool marked) {
    unsigned ofBit[8] = {};
    for (unsigned bit = 0; bit < 8; ++bit) {
      const unsigned byte = 1u << bit;
      ofBit[bit] = BytesOfMaskByte(framing, index, byte, format) +
                   (marked && AnnouncesExtension(framing, index, byte, format) ? kExtendMark : 0);
    }
    table[0] = static_cast<uint8_t>(base);
    for (unsigned b = 1; b < 256; ++b) {
      table[b] = static_cast<uint8_t>(table[b & (b - 1)] + ofBit[std::countr_zero(b)]);
    }
  };
  fill(t.entityLow, kEntityFraming, 0, FixedBytes(kEntityFraming, format), false);
  fill(t.entityHigh, kEntityFraming, 1, 0, true);
  fill(t.entityExtend, kEntityFraming, 2, 0, false);
  fill(t.clientLow, kClientDataFraming, 0, 0, false);
  fill(t.clientHigh, kClientDataFraming, 1, 0, true);
  fill(t.clientExtend, kClientDataFraming, 2, 0, false);
  fill(t.clientExtend2, kClientDataFraming, 3, 0, false);
  t.clientFixed = static_cast<uint8_t>(FixedBytes(kClientDataFraming, format));
  return t;
}

// The payload of a kind of fixed length described by its parts (messages/message_parts.h): its
// bytes, shorts and longs counted in bytes, and its coordinates and angles, after the id byte.
struct FixedPayload {
  MessageKind kind;
  uint8_t bytes;
  uint8_t coords;
  uint8_t angles;
};

// Counts the payload of a kind's parts as a visitor of them, in `format` (which chooses the parts
// of PlaySound).
class PayloadCounter {
 public:
  explicit constexpr PayloadCounter(MessageKind kind, const WireFormat& format = {})
      : payload_{kind, 0, 0, 0}, format_(format) {}
  constexpr const FixedPayload& payload() const { return payload_; }

  constexpr const WireFormat& format() const { return format_; }
  constexpr void Format(const WireFormat& /*format*/) {}
  template <class T>
  constexpr void Part(T& value, const FieldDescription& field) {
    WireOnly(value, field);
  }
  template <class T>
  constexpr void WireOnly(T& /*value*/, const FieldDescription& field) {
    switch (field.wire) {
      case Wire::Coord: payload_.coords = static_cast<uint8_t>(payload_.coords + field.count); break;
      case Wire::Angle: payload_.angles = static_cast<uint8_t>(payload_.angles + field.count); break;
      default:
        payload_.bytes =
            static_cast<uint8_t>(payload_.bytes + field.count * WireBytes(field.wire, format_));
        break;
    }
  }
  template <class T>
  constexpr void ShowOnly(const T& /*value*/, const FieldDescription& /*field*/) {}
  constexpr void Packed(int32_t& /*high*/, int32_t& /*low*/, const PackedDescription& /*p*/) {
    payload_.bytes = static_cast<uint8_t>(payload_.bytes + 2);
  }

 private:
  FixedPayload payload_;
  WireFormat format_;
};

// The payload of a placement kind whose parts do not depend on its values.
constexpr FixedPayload PlacementPayload(MessageKind kind) {
  PlacementMessage message;
  message.kind = kind;
  PayloadCounter counter(kind);
  VisitParts(counter, message);
  return counter.payload();
}

// SpawnStatic and SpawnDynamic: the model's four bytes (after the entity short of SpawnDynamic),
// then three coordinate-angle pairs.
inline constexpr FixedPayload kPartsPayloads[] = {
    PlacementPayload(MessageKind::SpawnStatic),
    PlacementPayload(MessageKind::SpawnDynamic),
};

// The message's length, id byte included, in `format`.
constexpr unsigned FixedLength(const FixedPayload& payload, const WireFormat& format) {
  return 1u + payload.bytes + payload.coords * unsigned(format.coordBytes()) +
         payload.angles * unsigned(format.angleBytes());
}

// The length, id byte included, in `format`, of a message of `kind` described by parts whose
// values in `message` choose them.
template <class Message>
constexpr unsigned PartsLength(MessageKind kind, Message message, const WireFormat& format) {
  PayloadCounter counter(kind, format);
  VisitParts(counter, message);
  return FixedLength(counter.payload(), format);
}

// By its mask byte, the length of a PlaySound in `format`, id byte included.
constexpr std::array<uint8_t, 256> MakeSoundLengths(const WireFormat& format) {
  std::array<uint8_t, 256> lengths{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    PlaySoundMessage message;
    message.mask = static_cast<int32_t>(mask);
    lengths[mask] = static_cast<uint8_t>(PartsLength(MessageKind::PlaySound, message, format));
  }
  return lengths;
}

// By its type byte, the length of a TempEntity in `format`, id byte included; 0 for a type that
// names no effect, which the reader takes alone and is never passed over.
constexpr std::array<uint8_t, 256> MakeTempEntityLengths(const WireFormat& format) {
  std::array<uint8_t, 256> lengths{};
  for (unsigned type = 0; type < 256; ++type) {
    if (temp_entity::ShapeOf(static_cast<int32_t>(type)) == temp_entity::Shape::None) continue;
    TempEntityMessage message;
    message.type = static_cast<int32_t>(type);
    lengths[type] = static_cast<uint8_t>(PartsLength(MessageKind::TempEntity, message, format));
  }
  return lengths;
}

// The longest message of fixed length fits in the bytes the block loop has loaded before it
// measures a message.
static_assert([] {
  const WireFormat widest = WireFormat::Of(kProtocolRmq, kFlagFloatCoord | kFlagFloatAngle);
  for (const FixedPayload& payload : kPartsPayloads) {
    if (FixedLength(payload, widest) > kLongestSkippedMessage) return false;
  }
  for (const KindDescription& kind : kKindDescriptions) {
    if (DescribedLength(kind, widest) > kLongestSkippedMessage) return false;
  }
  for (const auto& table : {MakeSoundLengths(widest), MakeTempEntityLengths(widest)}) {
    for (const uint8_t length : table) {
      if (length > kLongestSkippedMessage) return false;
    }
  }
  return true;
}());

inline constexpr LengthTables kQuakeLengths = MakeLengthTables(WireFormat{});
inline constexpr LengthTables kFitzQuakeLengths =
    MakeLengthTables(WireFormat::Of(kProtocolFitzQuake, 0));

}  // namespace message_lengths

}  // namespace demotools
