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

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "demo/reader.h"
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
  virtual void OnPrint(const std::string& text) = 0;
};

class MessageDecoder {
 public:
  // `listener` may be null (the dump tool); the decoder does not own it.
  MessageDecoder(DemoReader& reader, TextOutput& output, const DumpSwitches& switches,
                 MessageListener* listener);

  // Decodes the rest of the message whose id byte the caller has just read.
  void DispatchMessage(uint8_t id);

 private:
  // Kinds of fixed layout (fixed_messages.cpp).
  void DecodeNoPayload(MessageKind kind, std::string_view label);
  void DecodeByte(MessageKind kind, std::string_view label);
  void DecodeShort(MessageKind kind, std::string_view label);
  void DecodeLong(MessageKind kind, std::string_view label);
  void DecodeQuotedText(MessageKind kind, std::string_view label);
  void DecodeIndexedText(MessageKind kind, std::string_view label);
  void DecodeIndexedValue(MessageKind kind, std::string_view label, bool shortValue);
  void DecodeUpdateStats();
  void DecodeTime();
  void DecodeMessage();
  void DecodeSetAngle();
  void DecodeServerInfo();
  void DecodeTextList(bool dump);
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

  // True when the dump line of `kind` is switched on.
  bool Dumps(MessageKind kind) const { return switches_[static_cast<size_t>(kind)]; }
  // Starts the reusable line with its opening text.
  void StartLine(std::string_view opening) {
    line_.clear();
    line_.append(opening);
  }
  // Ends the reusable line and hands it to the output in one write.
  void WriteLine() {
    line_.append("\r\n");
    output_.Write(line_);
  }

  DemoReader& reader_;
  TextOutput& output_;
  DumpSwitches switches_;
  MessageListener* listener_;
  std::string line_;  // the dump line being built; keeps its capacity from message to message
};

}  // namespace demotools
