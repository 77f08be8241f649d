#include "messages/loaded_entity_dump.h"

#include <array>
#include <bit>
#include <cstddef>

#include "messages/decoder.h"
#include "messages/wire_layout.h"
#include "support/coding.h"

namespace demotools {
namespace {

static_assert(kEntityFieldCount <= 16, "the fields of one UpdateEntity fit in 16 bits");

// The mask bytes that hold bits of fields: those of the first bits and the extensions up to the
// highest bit of a field.
constexpr size_t kFieldMaskBytes = [] {
  uint32_t bits = 0;
  for (const LayoutField& field : kEntityFields) bits |= field.bit;
  return static_cast<size_t>((std::bit_width(bits) + 7) / 8);
}();

// For each mask byte holding fields and each of its values, the fields it brings as bits in
// wire order: bit i for kEntityFields[i].
constexpr std::array<std::array<uint16_t, 256>, kFieldMaskBytes> kEntityFieldsOfMaskByte = [] {
  std::array<std::array<uint16_t, 256>, kFieldMaskBytes> tables{};
  for (size_t index = 0; index < kFieldMaskBytes; ++index) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint32_t mask = uint32_t{byte} << (8 * index);
      for (size_t i = 0; i < kEntityFieldCount; ++i) {
        if (mask & kEntityFields[i].bit) tables[index][byte] |= static_cast<uint16_t>(1u << i);
      }
    }
  }
  return tables;
}();

// ReadMaskExtensions of kEntityFraming from the loaded bytes at `in`, which it advances past
// them, in the framing's shape: a second mask byte that every layout has, taken without a
// branch, then FitzQuake's two. (The loop of ReadMaskExtensions here timed 1 to 3 % slower on
// msgdump qs666_lqdm2.dem e, fastest of 15 runs each on a busy machine, for fewer instructions.)
uint32_t LoadedEntityMask(const uint8_t*& in, uint32_t mask, bool fitzQuake) {
  constexpr const MaskExtension (&extensions)[kMostMaskExtensions] = kEntityFraming.extensions;
  static_assert(kEntityFraming.extensionCount == 3 && !extensions[0].fitzQuakeOnly &&
                extensions[1].fitzQuakeOnly && extensions[2].fitzQuakeOnly);
  const uint32_t present = (mask & extensions[0].announcedBy) ? 1u : 0u;
  mask |= (uint32_t{in[0]} << extensions[0].shift) & (0u - present);
  in += present;
  if (fitzQuake && (mask & extensions[1].announcedBy)) {
    mask |= uint32_t{*in++} << extensions[1].shift;
    if (mask & extensions[2].announcedBy) mask |= uint32_t{*in++} << extensions[2].shift;
  }
  return mask;
}

}  // namespace

// Reads the same bytes in the same order as the plain reader and writes the same text, in one
// loop over the fields present; the whole numbers of coordinates and angles are LineText's
// WholeCoord and WholeAngle, the rules that the plain reader's FormatFixed(x, 0) is tested
// against for every raw value.
const uint8_t* WriteLoadedUpdateEntity(const uint8_t* in, uint8_t id, bool fitzQuake,
                                       DumpLine& line) {
  const uint32_t mask = LoadedEntityMask(in, id & kEntityFraming.firstBits, fitzQuake);
  const uint32_t longEntity = (mask & kEntityFraming.longNumberBit) ? 1 : 0;
  const int32_t entity = longEntity ? int32_t{DecodeSigned16(in)} : int32_t{in[0]};
  in += 1 + longEntity;

  LineText text = line.Start();
  text.Integer(id);
  text.Text(" - UpdateEntity: mask:");
  text.Unsigned32(mask);
  text.Text(" ent:");
  text.Integer(entity);
  uint32_t fields = 0;
  for (size_t index = 0; index < kFieldMaskBytes; ++index) {
    fields |= kEntityFieldsOfMaskByte[index][(mask >> (8 * index)) & 0xFF];
  }
  while (fields != 0) {
    const LayoutField& field = kEntityFields[static_cast<size_t>(std::countr_zero(fields))];
    fields &= fields - 1;
    text.PaddedText(field.label, field.labelLength);
    switch (field.wire) {
      case FieldWire::Coord:
        text.WholeCoord(DecodeSigned16(in));
        in += 2;
        break;
      case FieldWire::Angle: text.WholeAngle(*in++); break;
      default: text.Unsigned(*in++); break;  // no wider field in kEntityFields
    }
  }
  text.PaddedText(" new    ", (mask & kEntityNew) ? 4 : 0);
  line.Finish(text);
  return in;
}

const uint8_t* MessageDecoder::DumpLoadedUpdateEntity(const uint8_t* p) {
  const uint8_t* end = WriteLoadedUpdateEntity(p + 1, p[0], format_.fitzQuake, line_);
  reader_.AdvanceTo(end);
  return end;
}

}  // namespace demotools
