// ServerInfo: the level's protocol, its title and its lists of model and sound names.
#include "messages/decoder.h"
#include "messages/dump_text.h"
#include "messages/json_lines.h"

namespace demotools {
void MessageDecoder::DecodeServerInfo() {
  int32_t version = reader_.ReadLong();
  int32_t flags = version == kProtocolRmq ? reader_.ReadLong() : 0;
  // The level's protocol holds from here on, for the rest of this message too.
  SetFormat(WireFormat::Of(version, flags));
  uint8_t maxClients = reader_.ReadByte();
  uint8_t multi = reader_.ReadByte();
  reader_.ReadString(text_);  // the level's title
  bool dump = Dumps(MessageKind::ServerInfo);
  if (listener_) {
    title_ = text_;
    serverVersion_ = version;
    serverMaxClients_ = maxClients;
    serverGameType_ = multi;
  }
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
    line_.Finish(line);
  }
  // The model names, the map file first.
  DecodeTextList(dump, "models", ServerList::Models);
  DecodeTextList(dump, "sounds", ServerList::Sounds);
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
