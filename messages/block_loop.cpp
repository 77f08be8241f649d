#include "messages/block_loop.h"

namespace demotools {

BlockLoop::BlockLoop(MessageDecoder& decoder)
    : decoder_(decoder),
      reader_(decoder.reader_),
      reference_(ReferenceMode()),
      skipUpdateEntity_(!decoder.switches_[kUpdateEntitySwitch]),
      skipClientData_(!decoder.Dumps(MessageKind::ClientData)),
      skipTime_(!decoder.Dumps(MessageKind::Time) && decoder.listener_ == nullptr),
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
  tablesFormatChanges_ = decoder_.formatChanges();
}

}  // namespace demotools
