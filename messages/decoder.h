// Message decoding: the id byte of every server message, the dispatch to one handler per kind, the
// dump switches and the listener through which the analyzer hears of game time and printed text.
//
// Message ids (unsigned 8-bit):
//   1..34 except 21   the kinds of messages/message_kind.h
//   37, 40..44        the FitzQuake kinds, in protocols 666 and 999 only
//   128..255          UpdateEntity; the id doubles as the low mask byte
//   any other         invalid: no payload; the next byte is taken as the next id
//
// Every message is decoded in full whatever the switches say; a switch decides only whether the
// kind's dump line is written to the output.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "demo/reader.h"
#include "messages/dump_line.h"
#include "messages/dump_text.h"
#include "messages/message_kind.h"
#include "messages/wire_format.h"
#include "messages/wire_layout.h"
#include "support/files.h"

namespace demotools {

class JsonLines;

// Switch indices that are not message ids.
inline constexpr int kInvalidIdSwitch = 0;
inline constexpr int kUpdateEntitySwitch = 34;
inline constexpr int kBlockHeaderSwitch = 35;
inline constexpr int kCutSceneSwitch = 36;
inline constexpr int kSwitchCount = 64;

// 64 on/off switches: 0 invalid ids, 1..33 the kind of that id, 34 UpdateEntity, 35 block
// headers, 36 CutScene (id 34), 37..44 the FitzQuake kinds of those ids; the rest enable nothing.
using DumpSwitches = std::array<bool, kSwitchCount>;

// The switch that enables the dump line of `kind`.
constexpr int SwitchOfKind(MessageKind kind) {
  return kind == MessageKind::CutScene ? kCutSceneSwitch : static_cast<int>(kind);
}

// The analyzer's hooks into the decoder.
class MessageListener {
 public:
  virtual ~MessageListener() = default;
  // Called for every Time message, with the time read, before its dump line.
  virtual void OnTime(double time) = 0;
  // Called for every Message (print) message, with the text read, before its dump line.
  virtual void OnPrint(std::string_view text) = 0;
  // Called for every ServerInfo message once its first model name (the level's map file, such as
  // "maps/e1m1.bsp"; empty when the model list is empty) is read: the protocol version, the most
  // clients the server takes, its game type (0 cooperative, 1 deathmatch), the level's title and
  // that name.
  virtual void OnServerInfo(int32_t /*version*/, uint8_t /*maxClients*/, uint8_t /*gameType*/,
                            std::string_view /*title*/, std::string_view /*mapFile*/) {}
  // Called for every Intermission and Finale message, before its dump line: the level's match is
  // over; `kind` says which of the two.
  virtual void OnMatchEnd(MessageKind /*kind*/) {}
  // Called when block `number` (1 first) starts, before any of its messages is heard.
  virtual void OnBlock(int64_t /*number*/) {}
  // Called for every UpdateName message: the client slot and the player's name in it.
  virtual void OnUpdateName(uint8_t /*slot*/, std::string_view /*name*/) {}
  // Called for every UpdateFrags message: the client slot and its frag count.
  virtual void OnUpdateFrags(uint8_t /*slot*/, int16_t /*frags*/) {}
  // Called for every UpdateColors message: the client slot and its colours (top colour in the high
  // four bits, bottom colour, the team in team play, in the low four).
  virtual void OnUpdateColors(uint8_t /*slot*/, uint8_t /*colors*/) {}
};

namespace message_lengths {

// Added to an entry of LengthTables::entityHigh or clientHigh whose mask byte announces a further
// byte; every length is below it.
inline constexpr uint32_t kExtendMark = 0x80;

// The bytes that the mask bytes of an UpdateEntity and a ClientData bring, for one wire format;
// derived from the layouts of messages/wire_layout.h.
struct LengthTables {
  // UpdateEntity, by the id (the low mask byte): the bytes after the id that it brings: the
  // second mask byte, the entity number's first byte and the fields of bits 0..7.
  std::array<uint8_t, 256> entityLow{};
  // By the second mask byte: its fields, the second byte of a long entity number and, in
  // FitzQuake, the byte of bits 16..23, marked by kExtendMark added.
  std::array<uint8_t, 256> entityHigh{};
  // By the byte of bits 16..23: its fields and the byte of bits 24..31; all 0 outside FitzQuake.
  std::array<uint8_t, 256> entityExtend{};
  // ClientData, by each of its mask bytes: the fields of bits 0..7, of 8..15 (and the byte of
  // 16..23, marked by kExtendMark added), of 16..23 (and the byte of 24..31), of 24..31.
  std::array<uint8_t, 256> clientLow{};
  std::array<uint8_t, 256> clientHigh{};
  std::array<uint8_t, 256> clientExtend{};
  std::array<uint8_t, 256> clientExtend2{};
  // The ClientData fields that are always there.
  uint8_t clientFixed = 0;
};

// The fields of `fields` that mask byte `index` (0 for bits 0..7) brings when it holds `byte`,
// in bytes.
template <size_t N>
constexpr unsigned FieldBytesOfMaskByte(const LayoutField (&fields)[N], unsigned index,
                                        unsigned byte, const WireFormat& format) {
  unsigned n = 0;
  for (const LayoutField& field : fields) {
    if (field.bit != 0 && ((byte << (8 * index)) & field.bit) != 0) {
      n += static_cast<unsigned>(
          FieldBytes(field.wire, format.coordBytes(), format.angleBytes()));
    }
  }
  return n;
}

// The tables of `format`.
constexpr LengthTables MakeLengthTables(const WireFormat& format) {
  LengthTables t;
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned more = b & kEntityMoreBits;
    t.entityLow[b] =
        static_cast<uint8_t>(1 + more + FieldBytesOfMaskByte(kEntityFields, 0, b, format));
    const bool extended = format.fitzQuake && ((b << 8) & kEntityExtend1);
    t.entityHigh[b] = static_cast<uint8_t>(
        FieldBytesOfMaskByte(kEntityFields, 1, b, format) + ((b << 8) & kEntityLongNumber ? 1 : 0) +
        (extended ? 1 + kExtendMark : 0));
    if (format.fitzQuake) {
      t.entityExtend[b] = static_cast<uint8_t>(FieldBytesOfMaskByte(kEntityFields, 2, b, format) +
                                               ((b << 16) & kEntityExtend2 ? 1 : 0));
    }
    t.clientLow[b] = static_cast<uint8_t>(FieldBytesOfMaskByte(kClientDataFields, 0, b, format));
    t.clientHigh[b] = static_cast<uint8_t>(
        FieldBytesOfMaskByte(kClientDataFields, 1, b, format) +
        (format.fitzQuake && ((b << 8) & kClientDataExtend1) ? 1 + kExtendMark : 0));
    t.clientExtend[b] = static_cast<uint8_t>(FieldBytesOfMaskByte(kClientDataFields, 2, b, format) +
                                             ((b << 16) & kClientDataExtend2 ? 1 : 0));
    t.clientExtend2[b] =
        static_cast<uint8_t>(FieldBytesOfMaskByte(kClientDataFields, 3, b, format));
  }
  unsigned fixed = 0;
  for (const LayoutField& field : kClientDataFields) {
    if (field.bit == 0) fixed += static_cast<unsigned>(FieldBytes(field.wire, 2, 1));
  }
  t.clientFixed = static_cast<uint8_t>(fixed);
  return t;
}

inline constexpr LengthTables kQuakeLengths = MakeLengthTables(WireFormat{});
inline constexpr LengthTables kFitzQuakeLengths =
    MakeLengthTables(WireFormat::Of(kProtocolFitzQuake, 0));

}  // namespace message_lengths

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

  // The message loop of one block: repeats { poll(); read the id byte; DispatchMessage } until
  // the block's consumed bytes reach `blockSize`, testing after each whole message. Messages
  // without a dump line or a listener call, and lying whole in the loaded chunk, are measured
  // and passed over at once; so are the first such messages of the next block, in step with this
  // block's own, and the next call takes up from there after a single poll() for them all.
  template <class Poll>
  void DecodeBlockMessages(int32_t blockSize, Poll&& poll);

  // Reads the messages that follow in `format`, as a ServerInfo does once its version (and the
  // 999 flags) are read.
  void SetFormat(const WireFormat& format);
  // The format of the messages being read.
  const WireFormat& format() const { return format_; }
  // True once, after the first ServerInfo of a version that is not decoded (not 15, 666 or
  // 999), with that version in `version`: the front end warns that the figures may be wrong.
  bool TakeProtocolWarning(int32_t& version) {
    if (!warningDue_) return false;
    warningDue_ = false;
    version = unknownVersion_;
    return true;
  }

 public:
  // Longest UpdateEntity and ClientData messages, id byte included (UpdateEntity in FitzQuake
  // with float coordinates and angles: id, three mask bytes, a long entity number, five bytes,
  // three coords and three angles of four bytes and five extension bytes).
  static constexpr int64_t kLongestSkippedMessage = 40;

 private:

  // Kinds of fixed layout (fixed_messages.cpp).
  void DecodeNoPayload(MessageKind kind, std::string_view label);
  // The line of a kind whose payload is one integer, read by the caller.
  void DumpInteger(MessageKind kind, std::string_view label, int32_t value);
  void DecodeQuotedText(MessageKind kind, std::string_view label);
  // LightStyle and UpdateName; the listener hears the names.
  void DecodeIndexedText(MessageKind kind, std::string_view label);
  // UpdateFrags (a short value) and UpdateColors (a byte); the listener hears both.
  void DecodeIndexedValue(MessageKind kind, std::string_view label, bool shortValue);
  void DecodeUpdateStats();
  void DecodeTime();
  void DecodeMessage();
  void DecodeSetAngle();
  void DecodeServerInfo();
  // Reads a list of texts ended by an empty text, dumping it when `dump`; keeps its first entry in
  // `first` when given.
  // In the JSON lines the list is the field `key`.
  void DecodeTextList(bool dump, std::string_view key, std::string* first = nullptr);
  void DecodeCDTrack();
  void DecodeFog();

  // Kinds driven by a mask or type byte, and those carrying positions (flag_messages.cpp).
  void DecodePlaySound();
  void DecodeClientData();
  void DecodeParticle();
  void DecodeDamage();
  void DecodeSpawnStatic();
  void DecodeSpawnDynamic();
  // SpawnBaseline2 (with an entity number) and SpawnStatic2 (without).
  void DecodeSpawnBody(MessageKind kind);
  void DecodeTempEntity();
  void DecodeSpawnStaticSound(MessageKind kind);
  void DecodeUpdateEntity(uint8_t id);

  // A coordinate and an angle in the level's format.
  double ReadCoord();
  double ReadAngle();
  // Three coordinates, x then y then z.
  Triple ReadPosition();

  // The length of the message at `p`, id byte included, when it may be passed over unread, else
  // 0; at least kLongestSkippedMessage bytes from `p` on are loaded.
  int64_t SkippableLength(const uint8_t* p) const;
  // Decodes the message at `p` when it is a Time or a print without a dump line and lies whole
  // before `end`: hands it out and tells the listener; returns the end of the message, else null.
  const uint8_t* DecodeLoadedUndumped(const uint8_t* p, const uint8_t* end);
  // Decodes the UpdateEntity at `p`, switched on and lying whole in the loaded chunk with a byte
  // to spare, in a format of plain coordinates and angles, and writes its dump line; hands it
  // out and returns its end (flag_messages.cpp).
  const uint8_t* DumpLoadedUpdateEntity(const uint8_t* p);

  void JsonBlock(int64_t number, const BlockHeader& header);
  // The rest of an UpdateEntity after its entity number, as its object in the JSON lines (out
  // of line: see WriteJsonObject).
  [[gnu::noinline]] void JsonUpdateEntity(uint8_t id, uint32_t mask, int32_t entity);

  // True when the dump line of `kind` is switched on.
  bool Dumps(MessageKind kind) const { return switches_[static_cast<size_t>(SwitchOfKind(kind))]; }

  DemoReader& reader_;
  TextOutput& output_;
  DumpSwitches switches_;
  MessageListener* listener_;
  JsonLines* json_;        // the dump is JSON lines: every dumped message goes there
  bool skipUpdateEntity_;  // UpdateEntity has no dump line
  bool skipClientData_;    // ClientData has no dump line
  bool skipTime_;          // Time has neither a dump line nor a listener
  bool timeOnlyHeard_;     // Time has no dump line but a listener
  bool dumpMessage_;       // Message (print) has a dump line
  bool fastEntityDump_ = true;  // UpdateEntity lines may be written from the loaded chunk
  WireFormat format_;
  message_lengths::LengthTables lengths_ = message_lengths::kQuakeLengths;
  uint32_t formatChanges_ = 0;  // how often the layouts changed
  bool warned_ = false;         // a protocol warning was due once
  bool warningDue_ = false;
  int32_t unknownVersion_ = 0;
  DumpLine line_;          // the dump line being built
  std::string text_;       // the last text read; keeps its capacity from message to message
  std::string title_;      // the title of the ServerInfo being read, for the listener
  std::string mapFile_;    // its first model name, for the listener

  // How far a block's loop got with the next block's messages, passing them over between its
  // own: the two runs of messages are independent, so the processor overlaps them. Only messages
  // without effects are taken ahead, and at most one Time, heard when the block comes up.
  struct Lookahead {
    const uint8_t* start = nullptr;     // the next block's first message byte
    const uint8_t* position = nullptr;  // its messages are passed over up to here
    int64_t chunk = 0;                  // the chunk both lie in
    int64_t blockSize = 0;
    bool hasTime = false;
    double time = 0;
  };
  Lookahead ahead_;
};

inline double MessageDecoder::ReadCoord() {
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

inline double MessageDecoder::ReadAngle() {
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

inline int64_t MessageDecoder::SkippableLength(const uint8_t* p) const {
  const uint8_t id = p[0];
  if (id >= kFirstUpdateEntityId) {
    if (!skipUpdateEntity_) return 0;
    // The second mask byte counts only when the first says it is there; no branch on it. Its
    // table entry carries kExtendMark when FitzQuake's byte of bits 16..23 follows: a test of a
    // value at hand that protocol 15 always passes (a test of the format here, or a branch-free
    // sum of the extension's table, cost protocol 15 some 5 % on bench/run.sh).
    const uint32_t high = lengths_.entityHigh[p[1]] & (0u - (id & kEntityMoreBits));
    int64_t length = 1 + lengths_.entityLow[id] + high;
    if (high & message_lengths::kExtendMark) {
      length += int64_t{lengths_.entityExtend[p[2]]} - int64_t{message_lengths::kExtendMark};
    }
    return length;
  }
  if (id == static_cast<uint8_t>(MessageKind::ClientData) && skipClientData_) {
    const uint32_t high = lengths_.clientHigh[p[2]];
    int64_t length = 3 + lengths_.clientFixed + lengths_.clientLow[p[1]] + high;
    if (high & message_lengths::kExtendMark) {  // FitzQuake's byte of bits 16..23
      length += int64_t{lengths_.clientExtend[p[3]]} - int64_t{message_lengths::kExtendMark};
      if (p[3] & (kClientDataExtend2 >> 16)) length += lengths_.clientExtend2[p[4]];
    }
    return length;
  }
  if (id == static_cast<uint8_t>(MessageKind::Time) && skipTime_) return 5;
  return 0;
}

inline const uint8_t* MessageDecoder::DecodeLoadedUndumped(const uint8_t* p, const uint8_t* end) {
  const uint8_t id = p[0];
  if (id == static_cast<uint8_t>(MessageKind::Time) && timeOnlyHeard_) {
    const auto word = static_cast<uint32_t>(LoadedBytes(p + 1).ReadLong());
    reader_.AdvanceTo(p + 5);
    listener_->OnTime(DecodeFloat(word));
    return p + 5;
  }
  if (id == static_cast<uint8_t>(MessageKind::Message) && !dumpMessage_) {
    const uint8_t* text = p + 1;
    const auto* zero =
        static_cast<const uint8_t*>(std::memchr(text, 0, static_cast<size_t>(end - text)));
    if (zero == nullptr) return nullptr;  // the text goes on in the next chunk
    reader_.AdvanceTo(zero + 1);
    if (listener_) {
      // The text is handed over where it lies in the chunk: no copy.
      const auto length = std::min(static_cast<size_t>(zero - text), kMaxTextLength);
      listener_->OnPrint(std::string_view(reinterpret_cast<const char*>(text), length));
    }
    return zero + 1;
  }
  return nullptr;
}

template <class Poll>
void MessageDecoder::DecodeBlockMessages(int32_t blockSize, Poll&& poll) {
  const uint8_t* p = reader_.cursor();
  const uint8_t* end = reader_.chunkEnd();
  const int64_t chunk = reader_.chunkCount();
  const uint32_t formatChanges = formatChanges_;
  const bool atStart = reader_.blockConsumed() == 0;
  int64_t left = blockSize - reader_.blockConsumed();

  // Take up the messages that the last block's loop passed over ahead.
  const bool resume = atStart && p == ahead_.start && chunk == ahead_.chunk &&
                      blockSize == ahead_.blockSize;
  ahead_.start = nullptr;
  const uint8_t* const blockStart = p;
  if (resume) {
    poll();
    left -= ahead_.position - p;
    p = ahead_.position;
    reader_.AdvanceTo(p);
    if (ahead_.hasTime) listener_->OnTime(ahead_.time);
  }

  // The next block, when its head and the start of its messages lie in the loaded chunk. Its
  // messages are passed over while they start before `qBound`: before the block's end and with
  // kLongestSkippedMessage bytes loaded.
  const uint8_t* q = nullptr;
  const uint8_t* qStart = nullptr;
  const uint8_t* qBound = nullptr;
  int32_t qSize = 0;
  bool qHasTime = false;
  double qTime = 0;
  const int64_t loadedAfterBlock = (end - blockStart) - blockSize - 16;
  if (atStart && blockSize > 0 && loadedAfterBlock >= kLongestSkippedMessage) {
    qSize = LoadedBytes(blockStart + blockSize).ReadLong();
    if (qSize > 0) {
      q = qStart = blockStart + blockSize + 16;
      qBound = q + std::min<int64_t>(qSize, loadedAfterBlock - kLongestSkippedMessage + 1);
    }
  }
  // One message of the next block passed over ahead, when it can be.
  auto stepAhead = [&] {
    if (q >= qBound) return;
    if (const int64_t length = SkippableLength(q)) {
      q += length;
    } else if (q[0] == static_cast<uint8_t>(MessageKind::Time) && timeOnlyHeard_ && !qHasTime) {
      qTime = DecodeFloat(static_cast<uint32_t>(LoadedBytes(q + 1).ReadLong()));
      qHasTime = true;
      q += 5;
    } else {
      qBound = q;  // no further
    }
  };

  if (!resume || left > 0) {
    do {
      poll();
      if (end - p >= kLongestSkippedMessage) {
        const int64_t length = SkippableLength(p);
        if (length > 0) {
          p += length;
          left -= length;
          reader_.AdvanceTo(p);
          stepAhead();
          continue;
        }
        if (const uint8_t* next = DecodeLoadedUndumped(p, end)) {
          left -= next - p;
          p = next;
          continue;
        }
        if (p[0] >= kFirstUpdateEntityId && fastEntityDump_) {  // with its dump line, the most
                                                                 // frequent of all
          const uint8_t* next = DumpLoadedUpdateEntity(p);
          left -= next - p;
          p = next;
          continue;
        }
      }
      DispatchMessage(reader_.ReadChar());
      p = reader_.cursor();
      end = reader_.chunkEnd();
      left = blockSize - reader_.blockConsumed();
      // Messages of the next block passed over in another format, or in another chunk, are
      // given up.
      if (reader_.chunkCount() != chunk || formatChanges_ != formatChanges) q = qBound = nullptr;
    } while (left > 0);
  }
  if (q != nullptr && q != qStart && reader_.chunkCount() == chunk) {
    ahead_ = Lookahead{qStart, q, chunk, qSize, qHasTime, qTime};
  }
}

}  // namespace demotools
