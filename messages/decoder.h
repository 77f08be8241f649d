// Message decoding: the id byte of every server message, the dispatch to one handler per kind, the
// dump switches and the listener through which the analyzer hears of game time and printed text.
//
// Message ids (unsigned 8-bit):
//   1..33 except 21   the kinds of messages/message_kind.h
//   128..255          UpdateEntity; the id doubles as the low mask byte
//   0, 21, 34..127    invalid: no payload; the next byte is taken as the next id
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
#include "messages/message_kind.h"
#include "support/files.h"

namespace demotools {

// Switch indices that are not message ids.
inline constexpr int kInvalidIdSwitch = 0;
inline constexpr int kUpdateEntitySwitch = 34;
inline constexpr int kBlockHeaderSwitch = 35;
inline constexpr int kSwitchCount = 36;

// 36 on/off switches: 0 invalid ids, 1..33 the kind of that id, 34 UpdateEntity, 35 block headers.
using DumpSwitches = std::array<bool, kSwitchCount>;

// The analyzer's hooks into the decoder.
class MessageListener {
 public:
  virtual ~MessageListener() = default;
  // Called for every Time message, with the time read, before its dump line.
  virtual void OnTime(double time) = 0;
  // Called for every Message (print) message, with the text read, before its dump line.
  virtual void OnPrint(std::string_view text) = 0;
  // Called for every ServerInfo message once its first model name (the level's map file, such as
  // "maps/e1m1.bsp"; empty when the model list is empty) is read: the protocol version, the
  // level's title and that name.
  virtual void OnServerInfo(int32_t /*version*/, std::string_view /*title*/,
                            std::string_view /*mapFile*/) {}
  // Called for every UpdateName message: the client slot and the player's name in it.
  virtual void OnUpdateName(uint8_t /*slot*/, std::string_view /*name*/) {}
  // Called for every UpdateFrags message: the client slot and its frag count.
  virtual void OnUpdateFrags(uint8_t /*slot*/, int16_t /*frags*/) {}
  // Called for every UpdateColors message: the client slot and its colours (top colour in the high
  // four bits, bottom colour, the team in team play, in the low four).
  virtual void OnUpdateColors(uint8_t /*slot*/, uint8_t /*colors*/) {}
};

class MessageDecoder {
 public:
  // `listener` may be null (the dump tool); the decoder does not own it.
  MessageDecoder(DemoReader& reader, TextOutput& output, const DumpSwitches& switches,
                 MessageListener* listener);

  // Decodes the rest of the message whose id byte the caller has just read.
  void DispatchMessage(uint8_t id);

  // The message loop of one block: repeats { poll(); read the id byte; DispatchMessage } until
  // the block's consumed bytes reach `blockSize`, testing after each whole message. Messages
  // without a dump line or a listener call, and lying whole in the loaded chunk, are measured
  // and passed over at once; so are the first such messages of the next block, in step with this
  // block's own, and the next call takes up from there after a single poll() for them all.
  template <class Poll>
  void DecodeBlockMessages(int32_t blockSize, Poll&& poll);

 private:
  // Longest UpdateEntity and ClientData messages, id byte included.
  static constexpr int64_t kLongestSkippedMessage = 26;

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
  void DecodeTextList(bool dump, std::string* first = nullptr);
  void DecodeCDTrack();

  // Kinds driven by a mask or type byte, and those carrying positions (flag_messages.cpp).
  void DecodePlaySound();
  void DecodeClientData();
  void DecodeParticle();
  void DecodeDamage();
  void DecodeSpawnStatic();
  void DecodeSpawnDynamic();
  void DecodeTempEntity();
  void DecodeSpawnStaticSound();
  void DecodeUpdateEntity(uint8_t id);

  // The length of the message at `p`, id byte included, when it may be passed over unread, else
  // 0; at least kLongestSkippedMessage bytes from `p` on are loaded.
  int64_t SkippableLength(const uint8_t* p) const;
  // Decodes the message at `p` when it is a Time or a print without a dump line and lies whole
  // before `end`: hands it out and tells the listener; returns the end of the message, else null.
  const uint8_t* DecodeLoadedUndumped(const uint8_t* p, const uint8_t* end);
  // Decodes the UpdateEntity at `p`, switched on and lying whole in the loaded chunk with a byte
  // to spare, and writes its dump line; hands it out and returns its end (flag_messages.cpp).
  const uint8_t* DumpLoadedUpdateEntity(const uint8_t* p);

  // True when the dump line of `kind` is switched on.
  bool Dumps(MessageKind kind) const { return switches_[static_cast<size_t>(kind)]; }

  DemoReader& reader_;
  TextOutput& output_;
  DumpSwitches switches_;
  MessageListener* listener_;
  bool skipUpdateEntity_;  // UpdateEntity has no dump line
  bool skipClientData_;    // ClientData has no dump line
  bool skipTime_;          // Time has neither a dump line nor a listener
  bool timeOnlyHeard_;     // Time has no dump line but a listener
  bool dumpMessage_;       // Message (print) has a dump line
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

namespace message_lengths {

// Bytes that the low mask byte of an UpdateEntity (its id) brings after the id: the second mask
// byte, the entity number's first byte, three coords and two angle or byte fields.
inline constexpr std::array<uint8_t, 256> kUpdateEntityLow = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned id = 0; id < 256; ++id) {
    unsigned n = 1 + (id & 0x01);
    for (unsigned bit : {0x02u, 0x04u, 0x08u}) n += (id & bit) ? 2 : 0;
    for (unsigned bit : {0x10u, 0x40u}) n += (id & bit) ? 1 : 0;
    t[id] = static_cast<uint8_t>(n);
  }
  return t;
}();

// Bytes that the second mask byte of an UpdateEntity brings: one per byte or angle field and the
// second byte of a long entity number.
inline constexpr std::array<uint8_t, 256> kUpdateEntityHigh = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned high = 0; high < 256; ++high) {
    unsigned n = 0;
    for (unsigned bit = 0x01; bit <= 0x40; bit <<= 1) n += (high & bit) ? 1 : 0;
    t[high] = static_cast<uint8_t>(n);
  }
  return t;
}();

// Bytes of a ClientData after its two mask bytes that the low mask byte brings: one per bit.
inline constexpr std::array<uint8_t, 256> kClientDataLow = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned low = 0; low < 256; ++low) {
    unsigned n = 0;
    for (unsigned bit = 0x01; bit <= 0x80; bit <<= 1) n += (low & bit) ? 1 : 0;
    t[low] = static_cast<uint8_t>(n);
  }
  return t;
}();

// Bytes that the high mask byte of a ClientData brings: the items long and three byte fields.
inline constexpr std::array<uint8_t, 256> kClientDataHigh = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned high = 0; high < 256; ++high) {
    unsigned n = (high & 0x02) ? 4 : 0;
    for (unsigned bit : {0x10u, 0x20u, 0x40u}) n += (high & bit) ? 1 : 0;
    t[high] = static_cast<uint8_t>(n);
  }
  return t;
}();

// The fields of a ClientData that are always there: health (a short) and six bytes.
inline constexpr int64_t kClientDataFixed = 8;

}  // namespace message_lengths

inline int64_t MessageDecoder::SkippableLength(const uint8_t* p) const {
  using namespace message_lengths;
  const uint8_t id = p[0];
  if (id >= kFirstUpdateEntityId) {
    if (!skipUpdateEntity_) return 0;
    // The second mask byte counts only when the first says it is there; no branch on it.
    const uint32_t high = kUpdateEntityHigh[p[1]] & (0u - (id & 0x01u));
    return 1 + kUpdateEntityLow[id] + high;
  }
  if (id == static_cast<uint8_t>(MessageKind::ClientData) && skipClientData_) {
    return 3 + kClientDataFixed + kClientDataLow[p[1]] + kClientDataHigh[p[2]];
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
        if (p[0] >= kFirstUpdateEntityId) {  // with its dump line, the most frequent of all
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
      if (reader_.chunkCount() != chunk) q = qBound = nullptr;
    } while (left > 0);
  }
  if (q != nullptr && q != qStart && reader_.chunkCount() == chunk) {
    ahead_ = Lookahead{qStart, q, chunk, qSize, qHasTime, qTime};
  }
}

}  // namespace demotools
