#include "messages/decoder.h"

#include "messages/json_lines.h"
#include "messages/message_kind.h"
#include "support/reference_mode.h"

namespace demotools {

MessageDecoder::MessageDecoder(DemoReader& reader, TextOutput& output, const DumpSwitches& switches,
                               MessageListener* listener, JsonLines* json)
    : reader_(reader),
      output_(output),
      switches_(switches),
      listener_(listener),
      itemListener_(listener != nullptr && listener->HearsItems() ? listener : nullptr),
      followedListener_(itemListener_ != nullptr && listener->HearsFollowedPlayer() ? listener
                                                                                    : nullptr),
      json_(json),
      fastDumps_(!ReferenceMode()),
      line_(output) {
  text_.reserve(kMaxTextLength);
  // The fast UpdateEntity dump writes dump lines, of protocol 15's coordinates and angles.
  fastEntityDump_ = fastDumps_ && json == nullptr;
}

void MessageDecoder::JsonBlock(int64_t number, const BlockHeader& header) {
  json_->Block(number, header, switches_[kBlockHeaderSwitch]);
}

void MessageDecoder::DispatchMessage(uint8_t id) {
  if (id >= kFirstUpdateEntityId) {
    DecodeUpdateEntity(id);
    return;
  }
  if (const DescribedReader reader = kDescribedReaders[id];
      reader != nullptr && IsKindOf(id, format_.fitzQuake)) {
    (this->*reader)();
    return;
  }
  using enum MessageKind;
  switch (static_cast<MessageKind>(id)) {
    case PlaySound: DecodePlaySound(); return;
    case ServerInfo: DecodeServerInfo(); return;
    case ClientData: DecodeClientData(); return;
    case SpawnStatic: DecodeSpawnStatic(); return;
    case SpawnDynamic: DecodeSpawnDynamic(); return;
    case TempEntity: DecodeTempEntity(); return;
    case SpawnBaseline2:
    case SpawnStatic2:
      if (format_.fitzQuake) return DecodeSpawnBody(static_cast<MessageKind>(id));
      break;  // unknown to protocol 15
    default: break;
  }
  // Any other id: nothing is read; the next byte is taken as the next id.
  if (switches_[kInvalidIdSwitch]) {
    if (json_) {
      json_->Invalid(id);
      return;
    }
    LineText line = line_.Start("!! - Invalid Demo Command = ");
    line.Integer(id);
    line_.Finish(line);
  }
}

void MessageDecoder::SetFormat(const WireFormat& format) {
  const bool sameLayout = format.fitzQuake == format_.fitzQuake && format.coord == format_.coord &&
                          format.angle == format_.angle;
  format_ = format;
  if (!format.known() && !warned_) {
    warned_ = true;
    warningDue_ = true;
    unknownVersion_ = format.version;
  }
  // A demo made of repeated levels names the same format again and again: the block loop's
  // tables stay.
  if (sameLayout) return;
  fastEntityDump_ = fastDumps_ && format.plainNumbers() && json_ == nullptr;
  ++formatChanges_;
}

}  // namespace demotools
