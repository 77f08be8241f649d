// The JSON line of an UpdateEntity, apart from its decoding in messages/flag_messages.cpp: the
// fuzz build traces no comparisons of the writers (fuzz/CMakeLists.txt), and this one compares
// the fields' bits and wires of our own layout for every entity of every frame.
#include <cstdint>

#include "messages/decoder.h"
#include "messages/json_lines.h"
#include "messages/wire_layout.h"

namespace demotools {

void MessageDecoder::JsonUpdateEntity(uint8_t id, uint32_t mask, int32_t entity) {
  json_->Start(MessageKind{}, id).Integer("mask", mask).Integer("entity", entity);
  for (const LayoutField& field : kEntityFields) {
    if ((mask & field.bit) == 0) continue;  // Brings(): no UpdateEntity field is always there
    switch (field.wire) {
      case FieldWire::Coord: json_->Real(JsonFieldKey(field), ReadCoord()); break;
      case FieldWire::Angle: json_->Real(JsonFieldKey(field), ReadAngle()); break;
      default: json_->Integer(JsonFieldKey(field), reader_.ReadByte()); break;
    }
  }
  json_->Flag("new", (mask & kEntityNew) != 0).Finish();
}

}  // namespace demotools
