// The mask-driven kinds, UpdateEntity and ClientData, read, dumped and written as JSON lines from
// their framings and layouts in messages/wire_layout.h (UpdateEntity's JSON line in
// messages/json_update_entity.cpp).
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

// Every UpdateEntity field comes with a bit: the loops over them test the bit alone (with the
// test of a field always there, msgdump qs999_lqdm2.dem e ran 7 % more instructions).
static_assert([] {
  for (const LayoutField& field : kEntityFields) {
    if (field.bit == 0) return false;
  }
  return true;
}());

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

}  // namespace

void MessageDecoder::DecodeClientData() {
  static_assert(kClientDataFraming.firstBytes == 2, "a mask short");
  const uint32_t mask = ReadMaskExtensions(reader_, kClientDataFraming,
                                           static_cast<uint16_t>(reader_.ReadShort()),
                                           format_.fitzQuake);
  // The values are kept for the listener, which hears them before the dump line is written.
  MessageListener* const heard = followedListener_;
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
    if ((mask & field.bit) == 0) continue;  // Brings(): no UpdateEntity field is always there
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

}  // namespace demotools
