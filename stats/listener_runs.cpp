// The analyzer's form of a run of blocks passed over in one step (messages/heard_run.h): the
// same hooks as event by event, called directly in one loop, not through the listener interface
// once for each block, Time and print.
//
// What it is worth: with the texts packed by the walk ahead, morvane's thread spent 119 ms instead
// of 135 ms on bench/run.sh's OBITS (its samples of the processor's clock, medians of 7 runs, load
// 5 on 15 processors; 383 million instructions instead of 465 million); it then waited for four
// threads reading ahead, and with eight of them (frontend/demo_prefetch.h) the analysis ran 1.30
// times as fast (bench/run.sh -s 256 -r 5 -c against the tree that heard each block alone: 0.30
// to 0.39 x floor). The prints of a whole line classified where they lie, without the pending
// line (HearLine): 306 million instructions instead of 383 million, 83.3 ms instead of 86.5 ms
// (interleaved runs, medians of 21, while the threads reading ahead were the slower side); once
// they read into windows of their own, 1.085 times as fast on OBITS (bench/run.sh -s 256 -r 7 -c
// against the same tree without it, load 4).
#include <string_view>

#include "demo/reader.h"
#include "stats/listener.h"
#include "support/text.h"

namespace analyzer {

using demotools::HeardEvent;

void AnalyzerListener::OnHeardRun(const demotools::HeardRun& run) {
  int64_t block = run.firstBlock;
  const HeardEvent* const end = run.events + run.count;
  for (const HeardEvent* event = run.events; event != end;) {
    switch (event->kind) {
      case HeardEvent::kBlock:
        AnalyzerListener::OnBlock(block++);
        ++event;
        break;
      case HeardEvent::kTime:
        AnalyzerListener::OnTime(demotools::DecodeFloat(event->value));
        ++event;
        break;
      case HeardEvent::kPrint:
        if (const HeardEvent* after = HearLine(event, end, run.texts); after != event) {
          event = after;
        } else {
          AnalyzerListener::OnPrint(std::string_view(run.texts + event->value, event->length));
          ++event;
        }
        break;
    }
  }
}

const HeardEvent* AnalyzerListener::HearLine(const HeardEvent* first, const HeardEvent* end,
                                             const char* texts) {
  if (!classifier_.pendingLine().empty()) return first;
  // OnPrint would append each text whole while the line stays within kMaxText, and complete the
  // line at the first text that ends with a newline, not before: none of the earlier ones ends
  // with one, so neither does the line.
  size_t length = 0;
  for (const HeardEvent* e = first; e != end && e->kind == HeardEvent::kPrint; ++e) {
    if (e->value != first->value + length) return first;  // not where the last one ended
    length += e->length;
    if (length > demotools::kMaxText) return first;
    if (e->length == 0 || texts[e->value + e->length - 1] != '\n') continue;
    const std::string_view line(texts + first->value, length);
    ClassifyTellingItems([&] { classifier_.ClassifyLine(line); });
    return e + 1;
  }
  return first;
}

}  // namespace analyzer
