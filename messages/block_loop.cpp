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
                      decoder.clientDataListener_ == nullptr),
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
