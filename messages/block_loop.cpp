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
  fixedSkip_.fill(0);
  for (const message_lengths::FixedPayload& payload : message_lengths::kFixedPayloads) {
    if (payload.fitzQuakeOnly && !format.fitzQuake) continue;
    if (decoder_.Dumps(payload.kind)) continue;
    if (heard && ListenerHears(payload.kind)) continue;
    fixedSkip_[static_cast<size_t>(payload.kind)] =
        static_cast<uint8_t>(message_lengths::FixedLength(payload, format));
  }
  if (!decoder_.switches_[kInvalidIdSwitch]) {
    for (unsigned id = 0; id < kFirstUpdateEntityId; ++id) {
      if (!message_lengths::NamesKind(static_cast<uint8_t>(id), format)) fixedSkip_[id] = 1;
    }
  }
  tablesFormatChanges_ = decoder_.formatChanges();
}

}  // namespace demotools
