// The kinds of fixed layout, read, dumped and written as JSON lines from their descriptions in
// messages/message_description.h. Each kind's reader is made from its description at compile
// time, field by field, so that it runs the code a reader written by hand would: a loop over the
// description at run time made msgdump dm_lqdm2_bots.dem all run 7 % more instructions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "messages/json_lines.h"
#include "messages/message_description.h"

namespace demotools {
namespace {

// The values of one described message, field by field: an integer, or up to three reals. A text
// is the decoder's last text read. Only the fields the kind has are set (and read): setting all
// of them for every message was a memset of 140 bytes.
struct FieldValues {
  int32_t integers[kMostDescribedFields];
  Triple reals[kMostDescribedFields];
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

template <size_t K>
void MessageDecoder::DecodeDescribed() {
  static constexpr const KindDescription& kind = kKindDescriptions[K];
  FieldValues values;  // set field by field below
  // Reads field F of the kind.
  const auto read = [&]<size_t F>(std::integral_constant<size_t, F>) {
    static constexpr FieldDescription field = kind.fields[F];
    double* reals[3] = {&values.reals[F].x, &values.reals[F].y, &values.reals[F].z};
    for (size_t n = 0; n < field.count; ++n) {
      int32_t raw = 0;
      if constexpr (field.wire == Wire::Text) {
        reader_.ReadString(text_);
        continue;
      } else if constexpr (field.wire == Wire::Float) {
        *reals[n] = reader_.ReadFloat();
        continue;
      } else if constexpr (field.wire == Wire::Coord) {
        *reals[n] = ReadCoord();
        continue;
      } else if constexpr (field.wire == Wire::Angle) {
        *reals[n] = ReadAngle();
        continue;
      } else if constexpr (field.wire == Wire::Byte) {
        raw = reader_.ReadByte();
      } else if constexpr (field.wire == Wire::Short) {
        raw = reader_.ReadShort();
      } else if constexpr (field.wire == Wire::Word) {
        raw = static_cast<uint16_t>(reader_.ReadShort());
      } else {
        raw = reader_.ReadLong();
      }
      values.integers[F] = raw;
      if constexpr (field.divisor != 0) *reals[n] = raw / field.divisor;
    }
  };
  // Writes field F into the dump line.
  const auto show = [&]<size_t F>(LineText& line, std::integral_constant<size_t, F>) {
    static constexpr FieldDescription field = kind.fields[F];
    if constexpr (!field.before.empty()) line.Text(field.before);
    if constexpr (field.wire == Wire::Text) {
      line_.DemoText(line, text_);
    } else if constexpr (field.count == 3) {
      AppendTriple(line, values.reals[F], field.decimals);
    } else if constexpr (IsReal(field)) {
      line.Fixed(values.reals[F].x, field.decimals);
    } else {
      line.Integer(values.integers[F]);
    }
  };
  [&]<size_t... F>(std::index_sequence<F...>) {
    (read(std::integral_constant<size_t, F>{}), ...);
  }(std::make_index_sequence<kind.fieldCount>{});

  if (listener_) {
    if constexpr (kind.kind == MessageKind::Time) {
      listener_->OnTime(values.reals[0].x);
    } else if constexpr (kind.kind == MessageKind::Message) {
      listener_->OnPrint(text_);
    } else if constexpr (kind.kind == MessageKind::UpdateName) {
      listener_->OnUpdateName(static_cast<uint8_t>(values.integers[0]), text_);
    } else if constexpr (kind.kind == MessageKind::UpdateFrags) {
      listener_->OnUpdateFrags(static_cast<uint8_t>(values.integers[0]),
                               static_cast<int16_t>(values.integers[1]));
    } else if constexpr (kind.kind == MessageKind::UpdateColors) {
      listener_->OnUpdateColors(static_cast<uint8_t>(values.integers[0]),
                                static_cast<uint8_t>(values.integers[1]));
    } else if constexpr (kind.kind == MessageKind::Intermission ||
                         kind.kind == MessageKind::Finale) {
      listener_->OnMatchEnd(kind.kind);
    }
  }
  if (followedListener_) {
    if constexpr (kind.kind == MessageKind::SetView) {
      followedListener_->OnSetView(static_cast<uint16_t>(values.integers[0]));
    } else if constexpr (kind.kind == MessageKind::Damage) {
      followedListener_->OnDamage(static_cast<uint8_t>(values.integers[0]),
                              static_cast<uint8_t>(values.integers[1]));
    }
  }
  if (!Dumps(kind.kind)) return;
  if (json_) return WriteDescribedJson(*json_, kind, values, text_);
  LineText line = line_.Start(kind.opening);
  [&]<size_t... F>(std::index_sequence<F...>) {
    (show(line, std::integral_constant<size_t, F>{}), ...);
  }(std::make_index_sequence<kind.fieldCount>{});
  if constexpr (!kind.closing.empty()) line.Text(kind.closing);
  line_.Finish(line);
}

constinit const std::array<MessageDecoder::DescribedReader, kFirstUpdateEntityId>
    MessageDecoder::kDescribedReaders = []<size_t... K>(std::index_sequence<K...>) {
      std::array<DescribedReader, kFirstUpdateEntityId> byId{};
      ((byId[static_cast<size_t>(kKindDescriptions[K].kind)] = &MessageDecoder::DecodeDescribed<K>),
       ...);
      return byId;
    }(std::make_index_sequence<std::size(kKindDescriptions)>{});

}  // namespace demotools
