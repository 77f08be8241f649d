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

// For each value of mask byte `index` (0 for bits 0..7), the fields it brings as bits in wire
// order: bit i for kEntityFields[i].
constexpr std::array<uint16_t, 256> EntityFieldsOfMaskByte(unsigned index) {
  std::array<uint16_t, 256> fields{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const uint32_t mask = uint32_t{byte} << (8 * index);
    for (size_t i = 0; i < kEntityFieldCount; ++i) {
      if (mask & kEntityFields[i].bit) fields[byte] |= static_cast<uint16_t>(1u << i);
    }
  }
  return fields;
}
constexpr std::array<uint16_t, 256> kEntityFieldsLow = EntityFieldsOfMaskByte(0);
constexpr std::array<uint16_t, 256> kEntityFieldsHigh = EntityFieldsOfMaskByte(1);
constexpr std::array<uint16_t, 256> kEntityFieldsExtend = EntityFieldsOfMaskByte(2);

}  // namespace

// Reads the same bytes in the same order as the plain reader and writes the same text, in one
// loop over the fields present; the whole numbers of coordinates and angles are LineText's
// WholeCoord and WholeAngle, the rules that the plain reader's FormatFixed(x, 0) is tested
// against for every raw value.
const uint8_t* WriteLoadedUpdateEntity(const uint8_t* in, uint8_t id, bool fitzQuake,
                                       DumpLine& line) {
  const uint32_t more = id & kEntityMoreBits;
  uint32_t mask = (id & 0x7Fu) | ((uint32_t{in[0]} << 8) & (0u - more));
  in += more;
  if (fitzQuake && (mask & kEntityExtend1)) {
    mask |= uint32_t{*in++} << 16;
    if (mask & kEntityExtend2) mask |= uint32_t{*in++} << 24;
  }
  const uint32_t longEntity = (mask & kEntityLongNumber) ? 1 : 0;
  const int32_t entity = longEntity ? int32_t{DecodeSigned16(in)} : int32_t{in[0]};
  in += 1 + longEntity;

  LineText text = line.Start();
  text.Integer(id);
  text.Text(" - UpdateEntity: mask:");
  text.Unsigned32(mask);
  text.Text(" ent:");
  text.Integer(entity);
  uint32_t fields = kEntityFieldsLow[mask & 0xFF] | kEntityFieldsHigh[(mask >> 8) & 0xFF] |
                    kEntityFieldsExtend[(mask >> 16) & 0xFF];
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
