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
  using enum MessageKind;
  switch (static_cast<MessageKind>(id)) {
    case NoOperation: DecodeNoPayload(NoOperation, "01 - No Operation"); return;
    case Disconnect: DecodeNoPayload(Disconnect, "02 - Disconnect"); return;
    case UpdateStats: DecodeUpdateStats(); return;
    case Version: DumpInteger(Version, "04 - Version: ", reader_.ReadLong()); return;
    case SetView: DumpInteger(SetView, "05 - SetView: ", reader_.ReadShort()); return;
    case PlaySound: DecodePlaySound(); return;
    case Time: DecodeTime(); return;
    case Message: DecodeMessage(); return;
    case StuffText: DecodeQuotedText(StuffText, "09 - StuffText: \""); return;
    case SetAngle: DecodeSetAngle(); return;
    case ServerInfo: DecodeServerInfo(); return;
    case LightStyle: DecodeIndexedText(LightStyle, "12 - LightStyle: "); return;
    case UpdateName: DecodeIndexedText(UpdateName, "13 - UpdateName: "); return;
    case UpdateFrags: DecodeIndexedValue(UpdateFrags, "14 - UpdateFrags: ", true); return;
    case ClientData: DecodeClientData(); return;
    case StopSound: DumpInteger(StopSound, "16 - StopSound: ", reader_.ReadShort()); return;
    case UpdateColors: DecodeIndexedValue(UpdateColors, "17 - UpdateColors: ", false); return;
    case Particle: DecodeParticle(); return;
    case Damage: DecodeDamage(); return;
    case SpawnStatic: DecodeSpawnStatic(); return;
    case SpawnDynamic: DecodeSpawnDynamic(); return;
    case TempEntity: DecodeTempEntity(); return;
    case Pause: DumpInteger(Pause, "24 - Pause: ", reader_.ReadByte()); return;
    case Signon: DumpInteger(Signon, "25 - Signon: ", reader_.ReadByte()); return;
    case CenterPrint: DecodeQuotedText(CenterPrint, "26 - CenterPrint: \""); return;
    case KilledMonster: DecodeNoPayload(KilledMonster, "27 - KilledMonster"); return;
    case FoundSecret: DecodeNoPayload(FoundSecret, "28 - FoundSecret"); return;
    case SpawnStaticSound: DecodeSpawnStaticSound(SpawnStaticSound); return;
    case Intermission:
      if (listener_) listener_->OnMatchEnd(Intermission);
      DecodeNoPayload(Intermission, "30 - Intermission");
      return;
    case Finale:
      if (listener_) listener_->OnMatchEnd(Finale);
      DecodeQuotedText(Finale, "31 - Finale: \"");
      return;
    case CDTrack: DecodeCDTrack(); return;
    case SellScreen: DecodeNoPayload(SellScreen, "33 - SellScreen"); return;
    case CutScene: DecodeQuotedText(CutScene, "34 - CutScene: \""); return;
    case SkyBox:
    case BonusFlash:
    case Fog:
    case SpawnBaseline2:
    case SpawnStatic2:
    case SpawnStaticSound2:
      if (format_.fitzQuake) {
        switch (static_cast<MessageKind>(id)) {
          case SkyBox: DecodeQuotedText(SkyBox, "37 - SkyBox: \""); return;
          case BonusFlash: DecodeNoPayload(BonusFlash, "40 - BonusFlash"); return;
          case Fog: DecodeFog(); return;
          case SpawnBaseline2: DecodeSpawnBody(SpawnBaseline2); return;
          case SpawnStatic2: DecodeSpawnBody(SpawnStatic2); return;
          default: DecodeSpawnStaticSound(SpawnStaticSound2); return;
        }
      }
      break;  // unknown to protocol 15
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
