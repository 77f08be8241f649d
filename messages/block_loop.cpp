#include "messages/block_loop.h"

namespace demotools {

BlockLoop::BlockLoop(MessageDecoder& decoder)
    : decoder_(decoder),
      reader_(decoder.reader_),
      reference_(ReferenceMode()),
      skipUpdateEntity_(!decoder.switches_[kUpdateEntitySwitch]),
      skipClientData_(!decoder.Dumps(MessageKind::ClientData)),
      timeOnlyHeard_(!decoder.Dumps(MessageKind::Time) && decoder.listener_ != nullptr),
      dumpMessage_(decoder.Dumps(MessageKind::Message)) {
  TakeFormat();
}

void BlockLoop::TakeFormat() {
  const WireFormat& format = decoder_.format();
  if (format.plainNumbers()) {
    lengths_ =
        format.fitzQuake ? message_lengths::kFitzQuakeLengths : message_lengths::kQuakeLengths;
  } else {
    lengths_ = message_lengths::MakeLengthTables(format);
  }
  // The kinds the listener hears are read, whatever the switches say.
  const bool heard = decoder_.listener_ != nullptr;
  skipBase_.fill(0);
  skipMore_.fill(0);
  for (const message_lengths::FixedPayload& payload : message_lengths::kFixedPayloads) {
    if (payload.fitzQuakeOnly && !format.fitzQuake) continue;
    if (decoder_.Dumps(payload.kind)) continue;
    if (heard && ListenerHears(payload.kind)) continue;
    skipBase_[static_cast<size_t>(payload.kind)] =
        static_cast<uint8_t>(message_lengths::FixedLength(payload, format));
  }
  if (!decoder_.switches_[kInvalidIdSwitch]) {
    for (unsigned id = 0; id < kFirstUpdateEntityId; ++id) {
      if (!message_lengths::NamesKind(static_cast<uint8_t>(id), format)) skipBase_[id] = 1;
    }
  }
  if (skipUpdateEntity_) {
    for (unsigned id = kFirstUpdateEntityId; id < 256; ++id) {
      skipBase_[id] = static_cast<uint8_t>(1 + lengths_.entityLow[id]);
      skipMore_[id] = (id & kEntityMoreBits) ? 0xff : 0;
    }
  }
  tablesFormatChanges_ = decoder_.formatChanges();
}

}  // namespace demotools
