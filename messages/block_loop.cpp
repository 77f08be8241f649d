#include "messages/block_loop.h"

namespace demotools {

BlockLoop::BlockLoop(MessageDecoder& decoder)
    : decoder_(decoder),
      reader_(decoder.reader_),
      reference_(ReferenceMode()),
      skipUpdateEntity_(!decoder.switches_[kUpdateEntitySwitch]),
      // ClientData is read only for a listener that hears it: reading every one cost morvane
      // 0.58 of its speed on the dense demo and 0.51 on the 666 bot games (bench/run.sh -c,
      // against the tree without the hook), for figures that only the JSON report and the page
      // show.
      skipClientData_(!decoder.Dumps(MessageKind::ClientData) &&
                      (decoder.itemListener_ == nullptr ||
                       !decoder.itemListener_->HearsClientData())),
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
  const bool items = decoder_.itemListener_ != nullptr;
  skipBase_.fill(0);
  skipMore_.fill(0);
  // A kind of fixed length passes over unread when it has no dump line and no listener hears it.
  const auto take = [&](MessageKind kind, unsigned length) {
    if (length == 0 || !IsKindOf(static_cast<uint8_t>(kind), format.fitzQuake)) return;
    if (decoder_.Dumps(kind) || (heard && ListenerHears(kind, items))) return;
    skipBase_[static_cast<size_t>(kind)] = static_cast<uint8_t>(length);
  };
  for (const KindDescription& kind : kKindDescriptions) {
    take(kind.kind, DescribedLength(kind, format));
  }
  for (const message_lengths::FixedPayload& payload : message_lengths::kHandReadPayloads) {
    take(payload.kind, message_lengths::FixedLength(payload, format));
  }
  if (!decoder_.switches_[kInvalidIdSwitch]) {
    for (unsigned id = 0; id < kFirstUpdateEntityId; ++id) {
      if (!IsKindOf(static_cast<uint8_t>(id), format.fitzQuake)) skipBase_[id] = 1;
    }
  }
  if (skipUpdateEntity_) {
    for (unsigned id = kFirstUpdateEntityId; id < 256; ++id) {
      skipBase_[id] = static_cast<uint8_t>(1 + lengths_.entityLow[id]);
      skipMore_[id] = (id & kEntityMoreBits) ? 0xff : 0;
    }
  }
  skipsAny_ = skipClientData_;
  for (const uint8_t length : skipBase_) skipsAny_ = skipsAny_ || length != 0;
  tablesFormatChanges_ = decoder_.formatChanges();
}

}  // namespace demotools
