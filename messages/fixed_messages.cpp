// The kinds whose fields never vary in presence or order.
#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "messages/json_lines.h"

namespace demotools {
namespace {

// The object of a kind whose payload is one integer, under the name of what it counts.
[[gnu::noinline]] void WriteJsonInteger(JsonLines& json, MessageKind kind, int32_t value) {
  // Kinds without a case below keep this general key.
  std::string_view key = "value";
  switch (kind) {
    case MessageKind::Version: key = "version"; break;
    case MessageKind::SetView: key = "entity"; break;
    case MessageKind::StopSound: key = "sound"; break;  // the packed entity and channel
    case MessageKind::Pause: key = "paused"; break;
    case MessageKind::Signon: key = "stage"; break;
    default: break;
  }
  json.Start(kind).Integer(key, value).Finish();
}

}  // namespace

// There is no payload to read: the id was taken before the dispatch, so with the switch off
// nothing happens at all.
void MessageDecoder::DecodeNoPayload(MessageKind kind, std::string_view label) {
  if (Dumps(kind)) {
    if (json_) return WriteJsonObject(*json_, kind);
    LineText line = line_.Start(label);
    line_.Finish(line);
  }
}

// The caller has already read the value, so leaving early here can't put the reader out of step.
void MessageDecoder::DumpInteger(MessageKind kind, std::string_view label, int32_t value) {
  if (Dumps(kind)) {
    if (json_) return WriteJsonInteger(*json_, kind, value);
    LineText line = line_.Start(label);
    line.Integer(value);
    line_.Finish(line);
  }
}

// The label must bring the opening quote, as in 26 - CenterPrint: ", for only the closing one is
// added here.
void MessageDecoder::DecodeQuotedText(MessageKind kind, std::string_view label) {
  // Read before the switch is looked at, as in the other methods here. If a kind that isn't dumped
  // left its payload unread, the next byte of it would be taken for a message id.
  reader_.ReadString(text_);
  if (Dumps(kind)) {
    if (json_) return WriteJsonObject(*json_, kind, JsonOf("text", JsonText{text_}));
    LineText line = line_.Start(label);
    line_.DemoText(line, text_);
    line.Char('"');
    line_.Finish(line);
  }
}

void MessageDecoder::DecodeIndexedText(MessageKind kind, std::string_view label) {
  uint8_t index = reader_.ReadByte();
  reader_.ReadString(text_);
  // The listener is told whether or not the kind is dumped. text_ is overwritten by the next text
  // that is read.
  if (kind == MessageKind::UpdateName && listener_) listener_->OnUpdateName(index, text_);
  if (Dumps(kind)) {
    if (json_) {
      const bool name = kind == MessageKind::UpdateName;
      return WriteJsonObject(*json_, kind, JsonOf(name ? "slot" : "index", index),
                             JsonOf(name ? "name" : "style", JsonText{text_}));
    }
    LineText line = line_.Start(label);
    line.Integer(index);
    line.Text("= \"");
    line_.DemoText(line, text_);
    line.Char('"');
    line_.Finish(line);
  }
}

// shortValue must fit the kind: true for UpdateFrags, whose value is a signed short, false for
// UpdateColors, whose value is one byte. Only then do the casts for the listener lose nothing.
void MessageDecoder::DecodeIndexedValue(MessageKind kind, std::string_view label, bool shortValue) {
  uint8_t index = reader_.ReadByte();
  // The short keeps its sign, so FF FF gives -1, while a colour byte of 200 stays 200.
  int32_t value = shortValue ? int32_t{reader_.ReadShort()} : int32_t{reader_.ReadByte()};
  if (listener_) {
    if (kind == MessageKind::UpdateFrags) {
      listener_->OnUpdateFrags(index, static_cast<int16_t>(value));
    } else if (kind == MessageKind::UpdateColors) {
      listener_->OnUpdateColors(index, static_cast<uint8_t>(value));
    }
  }
  if (Dumps(kind)) {
    if (json_) {
      return WriteJsonObject(*json_, kind, JsonOf("slot", index),
                             JsonOf(kind == MessageKind::UpdateFrags ? "frags" : "colors", value));
    }
    LineText line = line_.Start(label);
    line.Integer(index);
    line.Char('=');
    line.Integer(value);
    line_.Finish(line);
  }
}

void MessageDecoder::DecodeUpdateStats() {
  uint8_t index = reader_.ReadByte();
  int32_t value = reader_.ReadLong();
  if (Dumps(MessageKind::UpdateStats)) {
    if (json_) {
      return WriteJsonObject(*json_, MessageKind::UpdateStats, JsonOf("stat", index),
                             JsonOf("value", value));
    }
    LineText line = line_.Start("03 - Update Stats: ");
    line.Integer(index);
    line.Char(' ');
    line.Integer(value);
    line_.Finish(line);
  }
}

void MessageDecoder::DecodeTime() {
  double time = reader_.ReadFloat();
  if (listener_) listener_->OnTime(time);
  if (Dumps(MessageKind::Time)) {
    if (json_) return WriteJsonObject(*json_, MessageKind::Time, JsonOf("time", time));
    LineText line = line_.Start("07 - Time: ");
    line.Fixed(time, 5);
    line_.Finish(line);
  }
}

void MessageDecoder::DecodeMessage() {
  reader_.ReadString(text_);
  if (listener_) listener_->OnPrint(text_);
  if (Dumps(MessageKind::Message)) {
    if (json_) {
      return WriteJsonObject(*json_, MessageKind::Message, JsonOf("text", JsonText{text_}));
    }
    LineText line = line_.Start("08 - Message: \"");
    line_.DemoText(line, text_);
    line.Char('"');
    line_.Finish(line);
  }
}

void MessageDecoder::DecodeSetAngle() {
  Triple angles;
  // Three separate statements fix the order of the reads, which arguments of one call would not.
  // The format sets the size of each angle, so the payload takes 3, 6 or 12 bytes for byte, short
  // or float angles.
  angles.x = ReadAngle();
  angles.y = ReadAngle();
  angles.z = ReadAngle();
  if (Dumps(MessageKind::SetAngle)) {
    if (json_) return WriteJsonObject(*json_, MessageKind::SetAngle, JsonOf("angles", angles));
    LineText line = line_.Start("10 - SetAngle: ");
    AppendTriple(line, angles, 3);
    line_.Finish(line);
  }
}

// The order of the steps follows the wire: version, flags, format, the two bytes, title, models,
// sounds. The JSON object stays open across both lists, and the listener is called between them.
void MessageDecoder::DecodeServerInfo() {
  int32_t version = reader_.ReadLong();
  // Only protocol 999 sends flags. Reading them for another version would swallow the client
  // count, the game type and the start of the title.
  int32_t flags = version == kProtocolRmq ? reader_.ReadLong() : 0;
  // The level's protocol holds from here on, for the rest of this message too.
  SetFormat(WireFormat::Of(version, flags));
  uint8_t maxClients = reader_.ReadByte();
  uint8_t multi = reader_.ReadByte();
  reader_.ReadString(text_);  // the level's title
  bool dump = Dumps(MessageKind::ServerInfo);
  // The title must be copied now, because the model list reads its entries into text_ before the
  // listener is called.
  if (listener_) title_ = text_;
  if (dump && json_) {
    json_->Start(MessageKind::ServerInfo).Integer("version", version);
    if (version == kProtocolRmq) json_->Integer("flags", flags);
    json_->Integer("max_clients", maxClients).Integer("game_type", multi).Text("title", text_);
  } else if (dump) {
    LineText line = line_.Start("11 - ServerInfo: Ver:");
    line.Integer(version);
    if (version == kProtocolRmq) {
      line.Text(" Flags:");
      line.Integer(flags);
    }
    line.Text(" MaxCl:");
    line.Integer(maxClients);
    line.Text(" multi:");
    line.Integer(multi);
    line.Text(" map:\"");
    line_.DemoText(line, text_);
    line.Char('"');
    // The line may lie in the output's own buffer, so it has to be handed over before
    // DecodeTextList writes to output_ directly.
    line_.Finish(line);
  }
  // The model names, the map file first.
  DecodeTextList(dump, "models", listener_ ? &mapFile_ : nullptr);
  // Can't come earlier, since the map file is known only once the model list has been read.
  if (listener_) listener_->OnServerInfo(version, maxClients, multi, title_, mapFile_);
  // Called even when nothing is dumped, to move the reader past the sounds to the next message.
  DecodeTextList(dump, "sounds");
  if (dump && json_) json_->Finish();
}

// One list of texts ended by an empty text; with `dump`, one line of its entries, each followed by
// a blank and written as soon as it is read, for the list has no length limit.
void MessageDecoder::DecodeTextList(bool dump, std::string_view key, std::string* first) {
  // With dump off both flags are false, and the loop still reads the list to its end.
  const bool json = dump && json_;
  const bool text = dump && !json_;
  if (json) json_->OpenList(key);
  if (text) output_.Write("    > ");
  // Without this an empty list would leave the map file of an earlier level in place.
  if (first) first->clear();
  // Only an empty text ends the loop. The entries "a", "b" and "" give the line "    > a b ", and
  // an empty list gives just "    > ".
  for (bool isFirst = true;; isFirst = false) {
    reader_.ReadString(text_);
    if (text_.empty()) break;
    if (first && isFirst) *first = text_;
    if (json) json_->Entry(text_);
    if (text) {
      output_.DemoText(text_);
      output_.Put(' ');
    }
  }
  if (json) json_->CloseList();
  if (text) output_.EndLine();
}

void MessageDecoder::DecodeCDTrack() {
  uint8_t from = reader_.ReadByte();
  uint8_t to = reader_.ReadByte();
  if (Dumps(MessageKind::CDTrack)) {
    if (json_) {
      return WriteJsonObject(*json_, MessageKind::CDTrack, JsonOf("from", from), JsonOf("to", to));
    }
    LineText line = line_.Start("32 - CDTrack: from:");
    line.Integer(from);
    line.Text(" to:");
    line.Integer(to);
    line_.Finish(line);
  }
}

void MessageDecoder::DecodeFog() {
  uint8_t density = reader_.ReadByte();
  uint8_t red = reader_.ReadByte();
  uint8_t green = reader_.ReadByte();
  uint8_t blue = reader_.ReadByte();
  // Signed, so F6 FF is -10 and is shown as -0.100.
  int16_t time = reader_.ReadShort();  // hundredths of a second
  if (Dumps(MessageKind::Fog)) {
    if (json_) {
      return WriteJsonObject(*json_, MessageKind::Fog, JsonOf("density", density),
                             JsonOf("red", red), JsonOf("green", green), JsonOf("blue", blue),
                             JsonOf("time", time / 100.0));
    }
    LineText line = line_.Start("41 - Fog: dens:");
    line.Integer(density);
    line.Text(" rgb:");
    line.Integer(red);
    line.Char(',');
    line.Integer(green);
    line.Char(',');
    line.Integer(blue);
    line.Text(" time:");
    // Dividing by 100.0 keeps the fraction: 250 gives 2.500, where whole-number division would
    // give 2.
    line.Fixed(time / 100.0, 3);
    line_.Finish(line);
  }
}

}  // namespace demotools
