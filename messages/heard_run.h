// What a listener hears of whole blocks that the block loop passes over in one step (the blocks
// measured ahead on other threads, messages/block_prewalk.h): the start of each block, its Time
// values and its print texts, in order, as one array of events, with the texts packed one after
// the other apart from the demo's bytes. A listener may take such a run in one call
// (MessageListener::OnHeardRun); HearEachEvent tells it event by event, as the plain loop does.
//
// What it is worth: see stats/listener_runs.cpp, the analyzer's form of the run. (The texts
// packed: the scan's thread copied each from a line of the window that another processor had
// written, a fifth of its time on the dense obituary demo.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace demotools {

class MessageListener;

// One thing a listener hears in a run: a block starts, a Time value, or a print's text.
struct HeardEvent {
  enum Kind : uint8_t { kBlock, kTime, kPrint };
  // kTime: the value as an IEEE word; kPrint: where the text starts in the run's texts.
  uint32_t value = 0;
  uint16_t length = 0;  // kPrint: the length of the text handed over (at most kMaxTextLength)
  Kind kind = kTime;
};

// A run of events: `count` of them from `events` on, the first block (the first kBlock event)
// numbered `firstBlock` and each later one the next number; print texts at `texts` + value.
struct HeardRun {
  int64_t firstBlock = 0;
  const HeardEvent* events = nullptr;
  size_t count = 0;
  const char* texts = nullptr;
};

// Tells `listener` every event of `run` in order: OnBlock for each block start, OnTime for each
// Time value and OnPrint for each text.
void HearEachEvent(MessageListener& listener, const HeardRun& run);

}  // namespace demotools
