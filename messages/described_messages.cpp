// The kinds of fixed layout, read, dumped and written as JSON lines from their descriptions in
// messages/message_description.h.
#include <array>
#include <cstddef>
#include <cstdint>

#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "messages/json_lines.h"
#include "messages/message_description.h"

namespace demotools {
namespace {

// The values of one described message, field by field: an integer, or up to three reals. A text
// is the decoder's last text read.
struct FieldValues {
  std::array<int32_t, kMostDescribedFields> integers{};
  std::array<Triple, kMostDescribedFields> reals{};
};

// The object of a described message (out of line: see WriteJsonObject).
[[gnu::noinline]] void WriteDescribedJson(JsonLines& json, const KindDescription& kind,
                                          const FieldValues& values, std::string_view text) {
  json.Start(kind.kind);
  for (size_t i = 0; i < kind.fieldCount; ++i) {
    const FieldDescription& field = kind.fields[i];
    if (field.wire == Wire::Text) {
      json.Text(field.key, text);
    } else if (field.count == 3) {
      json.Reals(field.key, values.reals[i]);
    } else if (IsReal(field)) {
      json.Real(field.key, values.reals[i].x);
    } else {
      json.Integer(field.key, values.integers[i]);
    }
  }
  json.Finish();
}

}  // namespace

void MessageDecoder::DecodeDescribed(const KindDescription& kind) {
  FieldValues values;
  for (size_t i = 0; i < kind.fieldCount; ++i) {
    const FieldDescription& field = kind.fields[i];
    double* reals[3] = {&values.reals[i].x, &values.reals[i].y, &values.reals[i].z};
    for (size_t n = 0; n < field.count; ++n) {
      int32_t raw = 0;
      switch (field.wire) {
        case Wire::Byte: raw = reader_.ReadByte(); break;
        case Wire::Short: raw = reader_.ReadShort(); break;
        case Wire::Long: raw = reader_.ReadLong(); break;
        case Wire::Float: *reals[n] = reader_.ReadFloat(); continue;
        case Wire::Coord: *reals[n] = ReadCoord(); continue;
        case Wire::Angle: *reals[n] = ReadAngle(); continue;
        case Wire::Text: reader_.ReadString(text_); continue;
      }
      values.integers[i] = raw;
      if (field.divisor != 0) *reals[n] = raw / field.divisor;
    }
  }
  if (listener_) {
    switch (kind.kind) {
      case MessageKind::Time: listener_->OnTime(values.reals[0].x); break;
      case MessageKind::Message: listener_->OnPrint(text_); break;
      case MessageKind::UpdateName:
        listener_->OnUpdateName(static_cast<uint8_t>(values.integers[0]), text_);
        break;
      case MessageKind::UpdateFrags:
        listener_->OnUpdateFrags(static_cast<uint8_t>(values.integers[0]),
                                 static_cast<int16_t>(values.integers[1]));
        break;
      case MessageKind::UpdateColors:
        listener_->OnUpdateColors(static_cast<uint8_t>(values.integers[0]),
                                  static_cast<uint8_t>(values.integers[1]));
        break;
      default: break;
    }
  }
  if (!Dumps(kind.kind)) return;
  if (json_) return WriteDescribedJson(*json_, kind, values, text_);
  LineText line = line_.Start(kind.opening);
  for (size_t i = 0; i < kind.fieldCount; ++i) {
    const FieldDescription& field = kind.fields[i];
    line.Text(field.before);
    if (field.wire == Wire::Text) {
      line_.DemoText(line, text_);
    } else if (field.count == 3) {
      AppendTriple(line, values.reals[i], field.decimals);
    } else if (IsReal(field)) {
      line.Fixed(values.reals[i].x, field.decimals);
    } else {
      line.Integer(values.integers[i]);
    }
  }
  line.Text(kind.closing);
  line_.Finish(line);
}

}  // namespace demotools
