/*
 * Replays a run of events to a listener one call at a time, in order, numbering the blocks upward
 * from the run's first.
 */
#include "messages/heard_run.h"

#include <string_view>

#include "demo/reader.h"
#include "messages/message_listener.h"

namespace demotools {

void HearEachEvent(MessageListener& listener, const HeardRun& run) {
  int64_t block = run.firstBlock;
  for (const HeardEvent* event = run.events; event != run.events + run.count; ++event) {
    switch (event->kind) {
      case HeardEvent::kBlock:
        listener.OnBlock(block++);
        break;
      case HeardEvent::kTime:
        listener.OnTime(DecodeFloat(event->value));
        break;
      case HeardEvent::kPrint:
        // A view into the run's packed texts: its end is given by length alone.
        listener.OnPrint(std::string_view(run.texts + event->value, event->length));
        break;
    }
  }
}

}  // namespace demotools
