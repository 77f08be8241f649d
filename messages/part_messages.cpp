// The kinds described by their parts (messages/message_parts.h), read, dumped and written as JSON
// lines by visiting their parts: one reader per way of showing them (not at all, in the dump
// line, in the JSON line), so that the path without a line runs only the reads. The visits and
// the reads are forced in line (here, in VisitParts and in MessageDecoder::ReadCoord): left to
// the compiler, they were calls, and msgdump qs666_lqdm2.dem without switches ran 1.7 % more
// instructions than with the readers written by hand, 0.2 % with them in line (callgrind).
#include <cstdint>
#include <string_view>

#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "messages/json_lines.h"
#include "messages/message_parts.h"

namespace demotools {
namespace {

// Shows no part: the message has no line.
struct NoShow {
  template <class T>
  void Show(const FieldDescription& /*field*/, const T& /*value*/) {}
};

// Shows every part in the dump line: the text before it, its value, the text after it.
struct TextShow {
  const DumpLine& dump;
  LineText line;

  void Show(const FieldDescription& field, int32_t value) {
    if (field.style == DumpStyle::JsonOnly) return;
    line.Text(field.before);
    line.Integer(value);
    line.Text(field.after);
  }
  void Show(const FieldDescription& field, double value) {
    line.Text(field.before);
    if (field.style == DumpStyle::Exponent) {
      line.Exponent(value);
    } else {
      line.Fixed(value, field.decimals);
    }
    line.Text(field.after);
  }
  void Show(const FieldDescription& field, const Triple& value) {
    line.Text(field.before);
    if (field.style == DumpStyle::Exponent) {
      AppendExponentTriple(line, value);
    } else {
      AppendTriple(line, value, field.decimals);
    }
    line.Text(field.after);
  }
  void Show(const FieldDescription& field, std::string_view text) {
    line.Text(field.before);
    dump.DemoText(line, text);
    line.Text(field.after);
  }
};

// Shows every part in the JSON line, under its key.
struct JsonShow {
  JsonLines& json;

  void Show(const FieldDescription& field, int32_t value) { json.Integer(field.key, value); }
  void Show(const FieldDescription& field, double value) { json.Real(field.key, value); }
  void Show(const FieldDescription& field, const Triple& value) { json.Reals(field.key, value); }
  void Show(const FieldDescription& field, std::string_view text) { json.Text(field.key, text); }
};

}  // namespace

// The decoder's visitor of a kind's parts: reads each part through the reader, in the level's
// format, and shows it as `Show` does.
template <class Show>
class MessageDecoder::PartReader {
 public:
  PartReader(MessageDecoder& decoder, Show& show) : decoder_(decoder), show_(show) {}

  const WireFormat& format() const { return decoder_.format_; }
  void Format(const WireFormat& format) { decoder_.SetFormat(format); }

  template <class T>
  [[gnu::always_inline]] void Part(T& value, const FieldDescription& field) {
    WireOnly(value, field);
    ShowOnly(value, field);
  }
  template <class T>
  void ShowOnly(const T& value, const FieldDescription& field) {
    show_.Show(field, value);
  }
  [[gnu::always_inline]] void WireOnly(int32_t& value, const FieldDescription& field) { value = Integer(field.wire); }
  [[gnu::always_inline]] void WireOnly(double& value, const FieldDescription& field) { value = Real(field); }
  [[gnu::always_inline]] void WireOnly(Triple& value, const FieldDescription& field) {
    value.x = Real(field);
    value.y = Real(field);
    value.z = Real(field);
  }
  void WireOnly(std::string_view& value, const FieldDescription& /*field*/) {
    decoder_.reader_.ReadString(decoder_.text_);
    value = decoder_.text_;
  }
  void Packed(int32_t& high, int32_t& low, const PackedDescription& packing) {
    const auto packed = static_cast<uint16_t>(decoder_.reader_.ReadShort());
    high = packed >> packing.lowBits;
    low = packed & ((1u << packing.lowBits) - 1);
    ShowOnly(high, packing.high);
    ShowOnly(low, packing.low);
  }

 private:
  [[gnu::always_inline]] int32_t Integer(Wire wire) {
    DemoReader& reader = decoder_.reader_;
    switch (wire) {
      case Wire::Byte: return reader.ReadByte();
      case Wire::Short: return reader.ReadShort();
      case Wire::Word: return static_cast<uint16_t>(reader.ReadShort());
      case Wire::Long: return reader.ReadLong();
      default: return 0;  // no integer
    }
  }
  [[gnu::always_inline]] double Real(const FieldDescription& field) {
    switch (field.wire) {
      case Wire::Float: return decoder_.reader_.ReadFloat();
      case Wire::Coord: return decoder_.ReadCoord();
      case Wire::Angle: return decoder_.ReadAngle();
      default: return Integer(field.wire) / field.divisor;  // a scaled integer
    }
  }

  MessageDecoder& decoder_;
  Show& show_;
};

template <class Message, class Heard>
void MessageDecoder::DecodeParts(Message& message, const PartsKind& kind, Heard&& heard) {
  if (!Dumps(kind.kind)) {
    NoShow show;
    PartReader<NoShow> reader(*this, show);
    VisitParts(reader, message);
    heard();
    return;
  }
  if (json_) return DecodePartsJson(message, kind, heard);
  TextShow show{line_, line_.Start(kind.opening)};
  PartReader<TextShow> reader(*this, show);
  VisitParts(reader, message);
  heard();
  line_.Finish(show.line);
}

// Out of line, so that the paths without JSON keep the code they had (see WriteJsonObject).
template <class Message, class Heard>
[[gnu::noinline]] void MessageDecoder::DecodePartsJson(Message& message, const PartsKind& kind,
                                                       Heard& heard) {
  json_->Start(kind.kind);
  JsonShow show{*json_};
  PartReader<JsonShow> reader(*this, show);
  VisitParts(reader, message);
  heard();
  json_->Finish();
}

void MessageDecoder::DecodePlaySound() {
  PlaySoundMessage m;
  DecodeParts(m, play_sound::kKind, [&] {
    if (itemListener_) {
      itemListener_->OnPlaySound(static_cast<uint32_t>(m.entity), static_cast<uint32_t>(m.channel),
                                 static_cast<uint32_t>(m.sound), m.position);
    }
  });
}

void MessageDecoder::DecodeTempEntity() {
  TempEntityMessage m;
  DecodeParts(m, temp_entity::kKind, [] {});
}

void MessageDecoder::DecodePlacement(MessageKind kind) {
  PlacementMessage m;
  m.kind = kind;
  DecodeParts(m, PartsKindOf(m), [&] {
    if (itemListener_ && m.baseline()) {
      itemListener_->OnBaseline(static_cast<uint16_t>(m.entity), m.model,
                                static_cast<uint8_t>(m.skin), m.origin);
    }
  });
}

void MessageDecoder::DecodeSpawnStatic() { DecodePlacement(MessageKind::SpawnStatic); }
void MessageDecoder::DecodeSpawnDynamic() { DecodePlacement(MessageKind::SpawnDynamic); }
void MessageDecoder::DecodeSpawnBody(MessageKind kind) { DecodePlacement(kind); }

void MessageDecoder::DecodeServerInfo() {
  using server_info::kKind;
  ServerInfoHead head;
  const bool dump = Dumps(kKind.kind);
  if (!dump) {
    NoShow show;
    PartReader<NoShow> reader(*this, show);
    VisitParts(reader, head);
  } else if (json_) {
    json_->Start(kKind.kind);
    JsonShow show{*json_};
    PartReader<JsonShow> reader(*this, show);
    VisitParts(reader, head);
  } else {
    TextShow show{line_, line_.Start(kKind.opening)};
    PartReader<TextShow> reader(*this, show);
    VisitParts(reader, head);
    line_.Finish(show.line);  // the lists have lines of their own
  }
  if (listener_) {
    title_ = head.title;
    serverVersion_ = head.version;
    serverMaxClients_ = static_cast<uint8_t>(head.maxClients);
    serverGameType_ = static_cast<uint8_t>(head.gameType);
  }
  for (const server_info::ListDescription& list : server_info::kLists) {
    DecodeTextList(dump, list.key, list.list);
  }
  if (dump && json_) json_->Finish();
}

// One list of texts ended by an empty text; with `dump`, one line of its entries, each followed by
// a blank and written as soon as it is read, for the list has no length limit.
void MessageDecoder::DecodeTextList(bool dump, std::string_view key, ServerList list) {
  const bool json = dump && json_;
  const bool text = dump && !json_;
  const bool models = list == ServerList::Models;
  if (json) json_->OpenList(key);
  if (text) output_.Write("    > ");
  for (bool isFirst = true;; isFirst = false) {
    reader_.ReadString(text_);
    if (listener_ && models && isFirst) {
      listener_->OnServerInfo(serverVersion_, serverMaxClients_, serverGameType_, title_, text_);
    }
    if (text_.empty()) break;
    if (itemListener_) itemListener_->OnServerListEntry(list, text_);
    if (json) json_->Entry(text_);
    if (text) {
      output_.DemoText(text_);
      output_.Put(' ');
    }
  }
  if (json) json_->CloseList();
  if (text) output_.EndLine();
}

}  // namespace demotools
