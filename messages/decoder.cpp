#include "messages/decoder.h"

#include "messages/message_kind.h"

namespace demotools {

MessageDecoder::MessageDecoder(DemoReader& reader, TextOutput& output, const DumpSwitches& switches,
                               MessageListener* listener)
    : reader_(reader),
      output_(output),
      switches_(switches),
      listener_(listener),
      skipUpdateEntity_(!switches[kUpdateEntitySwitch]),
      skipClientData_(!Dumps(MessageKind::ClientData)),
      skipTime_(!Dumps(MessageKind::Time) && listener == nullptr),
      timeOnlyHeard_(!Dumps(MessageKind::Time) && listener != nullptr),
      dumpMessage_(Dumps(MessageKind::Message)),
      line_(output) {
  text_.reserve(kMaxTextLength);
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
    case Intermission: DecodeNoPayload(Intermission, "30 - Intermission"); return;
    case Finale: DecodeQuotedText(Finale, "31 - Finale: \""); return;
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
    LineText line = line_.Start("!! - Invalid Demo Command = ");
    line.Integer(id);
    line_.Finish(line);
  }
}

void MessageDecoder::SetFormat(const WireFormat& format) {
  format_ = format;
  lengths_ = message_lengths::MakeLengthTables(format);
  fastEntityDump_ = format.plainNumbers();
  ++formatChanges_;
  if (!format.known() && !warned_) {
    warned_ = true;
    warningDue_ = true;
    unknownVersion_ = format.version;
  }
}

bool MessageDecoder::TakeProtocolWarning(int32_t& version) {
  if (!warningDue_) return false;
  warningDue_ = false;
  version = unknownVersion_;
  return true;
}

double MessageDecoder::ReadCoord() {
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

double MessageDecoder::ReadAngle() {
  switch (format_.angle) {
    case AngleEncoding::Byte: break;
    case AngleEncoding::Short: return reader_.ReadShort() * 360.0 / 65536.0;
    case AngleEncoding::Float: return reader_.ReadFloat();
  }
  return reader_.ReadAngle();
}

Triple MessageDecoder::ReadPosition() {
  Triple p;
  p.x = ReadCoord();
  p.y = ReadCoord();
  p.z = ReadCoord();
  return p;
}

}  // namespace demotools
