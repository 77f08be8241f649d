// Message decoding: the id byte of every server message and the dispatch to one handler per kind.
//
// Message ids (unsigned 8-bit):
//   1..34 except 21   the kinds of messages/message_kind.h
//   37, 40..44        the FitzQuake kinds, in protocols 666 and 999 only
//   128..255          UpdateEntity; the id doubles as the low mask byte
//   any other         invalid: no payload; the next byte is taken as the next id
//
// Every message is decoded in full whatever the switches say; a switch decides only whether the
// kind's dump line is written to the output. The loop over a block's messages, with the ways it
// passes over messages without reading them, is messages/block_loop.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "demo/reader.h"
#include "messages/dump_line.h"
#include "messages/dump_text.h"
#include "messages/message_description.h"
#include "messages/message_kind.h"
#include "messages/message_listener.h"
#include "messages/message_parts.h"
#include "messages/wire_format.h"
#include "support/files.h"

namespace demotools {

class JsonLines;

class MessageDecoder {
 public:
  // `listener` may be null (the dump tool); the decoder does not own it. The messages are read in
  // protocol 15 until a ServerInfo names another. With `json`, the dumped messages are written as
  // its JSON lines instead of dump lines (nothing is written to `output` directly).
  MessageDecoder(DemoReader& reader, TextOutput& output, const DumpSwitches& switches,
                 MessageListener* listener, JsonLines* json = nullptr);

  // Block `number` with `header` starts. With JSON lines, they take its number, write its
  // header when switched on, and true is returned; else false: the dump lines of block headers
  // are the front end's.
  bool TakeBlock(int64_t number, const BlockHeader& header) {
    if (json_ == nullptr) return false;
    JsonBlock(number, header);
    return true;
  }

  // Block `number` (1 first) starts: the listener hears of it before any of its messages.
  void StartBlock(int64_t number) {
    if (listener_) listener_->OnBlock(number);
  }

  // Decodes the rest of the message whose id byte the caller has just read.
  void DispatchMessage(uint8_t id);

  // Reads the messages that follow in `format`, as a ServerInfo does once its version (and the
  // 999 flags) are read.
  void SetFormat(const WireFormat& format);
  // The format of the messages being read.
  const WireFormat& format() const { return format_; }
  // How often the layouts changed (SetFormat to another layout): a block loop's cue that its
  // tables are out of date.
  uint32_t formatChanges() const { return formatChanges_; }
  // True once, after the first ServerInfo of a version that is not decoded (not 15, 666 or
  // 999), with that version in `version`: the front end warns that the figures may be wrong.
  bool TakeProtocolWarning(int32_t& version) {
    if (!warningDue_) return false;
    warningDue_ = false;
    version = unknownVersion_;
    return true;
  }

 private:
  friend class BlockLoop;

  // Reads a message of the described kind kKindDescriptions[K], tells the listener what it hears,
  // and writes its dump line or JSON line (described_messages.cpp).
  template <size_t K>
  void DecodeDescribed();
  using DescribedReader = void (MessageDecoder::*)();
  // DecodeDescribed of each described kind by its id; null for the other ids.
  static const std::array<DescribedReader, kFirstUpdateEntityId> kDescribedReaders;

  // The kinds described by their parts (part_messages.cpp).
  void DecodeServerInfo();
  // Reads one of the ServerInfo's lists of texts, ended by an empty text, dumping it when `dump`
  // and handing every entry to the listener; before the first model (or at the end of an empty
  // model list) the listener hears of the level. In the JSON lines the list is the field `key`.
  void DecodeTextList(bool dump, std::string_view key, ServerList list);

  void DecodePlaySound();
  void DecodeSpawnStatic();
  void DecodeSpawnDynamic();
  // SpawnBaseline2 (with an entity number) and SpawnStatic2 (without).
  void DecodeSpawnBody(MessageKind kind);
  void DecodeTempEntity();
  // Any of the four kinds of an entity's model and placement.
  void DecodePlacement(MessageKind kind);
  // Reads the parts of `message`, of `kind`, writing its dump line or JSON line when switched on;
  // heard() tells the listener, before the line is written.
  template <class Message, class Heard>
  void DecodeParts(Message& message, const PartsKind& kind, Heard&& heard);
  template <class Message, class Heard>
  void DecodePartsJson(Message& message, const PartsKind& kind, Heard& heard);
  // The visitor of a kind's parts that reads them, showing them as `Show` does.
  template <class Show>
  class PartReader;

  // The mask-driven kinds (flag_messages.cpp).
  void DecodeClientData();
  void DecodeUpdateEntity(uint8_t id);

  // A coordinate and an angle in the level's format.
  double ReadCoord();
  double ReadAngle();
  // Three coordinates, x then y then z.
  Triple ReadPosition();

  // Decodes the UpdateEntity at `p`, switched on and lying whole in the loaded chunk with a byte
  // to spare, in a format of plain coordinates and angles, and writes its dump line; hands it
  // out and returns its end (messages/loaded_entity_dump.cpp).
  const uint8_t* DumpLoadedUpdateEntity(const uint8_t* p);

  void JsonBlock(int64_t number, const BlockHeader& header);
  // The rest of an UpdateEntity after its entity number, as its object in the JSON lines (out
  // of line: see WriteJsonObject; messages/json_update_entity.cpp).
  [[gnu::noinline]] void JsonUpdateEntity(uint8_t id, uint32_t mask, int32_t entity);

  // True when the dump line of `kind` is switched on.
  bool Dumps(MessageKind kind) const { return switches_[static_cast<size_t>(SwitchOfKind(kind))]; }

  DemoReader& reader_;
  TextOutput& output_;
  DumpSwitches switches_;
  MessageListener* listener_;
  MessageListener* itemListener_;  // the listener when it hears the items (HearsItems), else null
  // The listener when it hears the items and the followed player (HearsFollowedPlayer), else null.
  MessageListener* followedListener_;
  JsonLines* json_;              // the dump is JSON lines: every dumped message goes there
  const bool fastDumps_;         // false in reference mode: every field through the reader
  bool fastEntityDump_ = true;   // UpdateEntity lines may be written from the loaded chunk
  WireFormat format_;
  uint32_t formatChanges_ = 0;  // how often the layouts changed
  bool warned_ = false;         // a protocol warning was due once
  bool warningDue_ = false;
  int32_t unknownVersion_ = 0;
  DumpLine line_;          // the dump line being built
  std::string text_;       // the last text read; keeps its capacity from message to message
  // The ServerInfo being read, for the listener.
  std::string title_;
  int32_t serverVersion_ = 0;
  uint8_t serverMaxClients_ = 0;
  uint8_t serverGameType_ = 0;
};

[[gnu::always_inline]] inline double MessageDecoder::ReadCoord() {
  // Protocol 15 first: most coordinates of most demos.
  if (format_.coord == CoordEncoding::Eighths) return reader_.ReadCoord();
  switch (format_.coord) {
    case CoordEncoding::Eighths: break;
    case CoordEncoding::Float: return reader_.ReadFloat();
    case CoordEncoding::Sixteenths: return reader_.ReadLong() / 16.0;
    case CoordEncoding::ShortAndByte: {
      const int16_t whole = reader_.ReadShort();
      return whole + reader_.ReadByte() / 255.0;
    }
  }
  return reader_.ReadCoord();
}

[[gnu::always_inline]] inline double MessageDecoder::ReadAngle() {
  if (format_.angle == AngleEncoding::Byte) return reader_.ReadAngle();
  switch (format_.angle) {
    case AngleEncoding::Byte: break;
    case AngleEncoding::Short: return reader_.ReadShort() * 360.0 / 65536.0;
    case AngleEncoding::Float: return reader_.ReadFloat();
  }
  return reader_.ReadAngle();
}

inline Triple MessageDecoder::ReadPosition() {
  Triple p;
  p.x = ReadCoord();
  p.y = ReadCoord();
  p.z = ReadCoord();
  return p;
}

}  // namespace demotools
