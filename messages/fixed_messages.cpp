// The kinds whose fields never vary in presence or order.
#include <string>

#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "support/numbers.h"

namespace demotools {

void MessageDecoder::DecodeNoPayload(MessageKind kind, std::string_view label) {
  if (Dumps(kind)) {
    StartLine(label);
    WriteLine();
  }
}

void MessageDecoder::DecodeByte(MessageKind kind, std::string_view label) {
  uint8_t value = reader_.ReadByte();
  if (Dumps(kind)) {
    StartLine(label);
    AppendInteger(line_, value);
    WriteLine();
  }
}

void MessageDecoder::DecodeShort(MessageKind kind, std::string_view label) {
  int16_t value = reader_.ReadShort();
  if (Dumps(kind)) {
    StartLine(label);
    AppendInteger(line_, value);
    WriteLine();
  }
}

void MessageDecoder::DecodeLong(MessageKind kind, std::string_view label) {
  int32_t value = reader_.ReadLong();
  if (Dumps(kind)) {
    StartLine(label);
    AppendInteger(line_, value);
    WriteLine();
  }
}

void MessageDecoder::DecodeQuotedText(MessageKind kind, std::string_view label) {
  std::string text = reader_.ReadString();
  if (Dumps(kind)) {
    StartLine(label);
    line_.append(text);
    line_.push_back('"');
    WriteLine();
  }
}

void MessageDecoder::DecodeIndexedText(MessageKind kind, std::string_view label) {
  uint8_t index = reader_.ReadByte();
  std::string text = reader_.ReadString();
  if (Dumps(kind)) {
    StartLine(label);
    AppendInteger(line_, index);
    line_.append("= \"");
    line_.append(text);
    line_.push_back('"');
    WriteLine();
  }
}

void MessageDecoder::DecodeIndexedValue(MessageKind kind, std::string_view label, bool shortValue) {
  uint8_t index = reader_.ReadByte();
  int32_t value = shortValue ? int32_t{reader_.ReadShort()} : int32_t{reader_.ReadByte()};
  if (Dumps(kind)) {
    StartLine(label);
    AppendInteger(line_, index);
    line_.push_back('=');
    AppendInteger(line_, value);
    WriteLine();
  }
}

void MessageDecoder::DecodeUpdateStats() {
  uint8_t index = reader_.ReadByte();
  int32_t value = reader_.ReadLong();
  if (Dumps(MessageKind::UpdateStats)) {
    StartLine("03 - Update Stats: ");
    AppendInteger(line_, index);
    line_.push_back(' ');
    AppendInteger(line_, value);
    WriteLine();
  }
}

void MessageDecoder::DecodeTime() {
  double time = reader_.ReadFloat();
  if (listener_) listener_->OnTime(time);
  if (Dumps(MessageKind::Time)) {
    StartLine("07 - Time: ");
    AppendFixed(line_, time, 5);
    WriteLine();
  }
}

void MessageDecoder::DecodeMessage() {
  std::string text = reader_.ReadString();
  if (listener_) listener_->OnPrint(text);
  if (Dumps(MessageKind::Message)) {
    StartLine("08 - Message: \"");
    line_.append(text);
    line_.push_back('"');
    WriteLine();
  }
}

void MessageDecoder::DecodeSetAngle() {
  Triple angles;
  angles.x = reader_.ReadAngle();
  angles.y = reader_.ReadAngle();
  angles.z = reader_.ReadAngle();
  if (Dumps(MessageKind::SetAngle)) {
    StartLine("10 - SetAngle: ");
    AppendTriple(line_, angles, 3);
    WriteLine();
  }
}

void MessageDecoder::DecodeServerInfo() {
  int32_t version = reader_.ReadLong();
  uint8_t maxClients = reader_.ReadByte();
  uint8_t multi = reader_.ReadByte();
  std::string map = reader_.ReadString();
  bool dump = Dumps(MessageKind::ServerInfo);
  if (dump) {
    StartLine("11 - ServerInfo: Ver:");
    AppendInteger(line_, version);
    line_.append(" MaxCl:");
    AppendInteger(line_, maxClients);
    line_.append(" multi:");
    AppendInteger(line_, multi);
    line_.append(" map:\"");
    line_.append(map);
    line_.push_back('"');
    WriteLine();
  }
  DecodeTextList(dump);  // the model names
  DecodeTextList(dump);  // the sound names
}

// One list of texts ended by an empty text; with `dump`, one line of its entries, each followed by
// a blank and written as soon as it is read, for the list has no length limit.
void MessageDecoder::DecodeTextList(bool dump) {
  if (dump) output_.Write("    > ");
  for (;;) {
    std::string entry = reader_.ReadString();
    if (entry.empty()) break;
    if (dump) {
      output_.Write(entry);
      output_.Put(' ');
    }
  }
  if (dump) output_.EndLine();
}

void MessageDecoder::DecodeCDTrack() {
  uint8_t from = reader_.ReadByte();
  uint8_t to = reader_.ReadByte();
  if (Dumps(MessageKind::CDTrack)) {
    StartLine("32 - CDTrack: from:");
    AppendInteger(line_, from);
    line_.append(" to:");
    AppendInteger(line_, to);
    WriteLine();
  }
}

}  // namespace demotools
