// The analyzer's form of a run of blocks passed over in one step (messages/heard_run.h): the
// same hooks as event by event, called directly in one loop, not through the listener interface
// once for each block, Time and print.
//
// What it is worth: with the texts packed by the walk ahead, morvane's thread spent 119 ms instead
// of 135 ms on bench/run.sh's OBITS (its samples of the processor's clock, medians of 7 runs, load
// 5 on 15 processors; 383 million instructions instead of 465 million); it then waited for four
// threads reading ahead, and with eight of them (frontend/demo_prefetch.h) the analysis ran 1.30
// times as fast (bench/run.sh -s 256 -r 5 -c against the tree that heard each block alone: 0.30
// to 0.39 x floor).
#include <string_view>

#include "demo/reader.h"
#include "stats/listener.h"

namespace analyzer {

void AnalyzerListener::OnHeardRun(const demotools::HeardRun& run) {
  using demotools::HeardEvent;
  int64_t block = run.firstBlock;
  for (const HeardEvent* event = run.events; event != run.events + run.count; ++event) {
    switch (event->kind) {
      case HeardEvent::kBlock:
        AnalyzerListener::OnBlock(block++);
        break;
      case HeardEvent::kTime:
        AnalyzerListener::OnTime(demotools::DecodeFloat(event->value));
        break;
      case HeardEvent::kPrint:
        AnalyzerListener::OnPrint(std::string_view(run.texts + event->value, event->length));
        break;
    }
  }
}

}  // namespace analyzer
