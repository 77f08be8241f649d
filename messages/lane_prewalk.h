// The runs of a window's blocks (messages/block_prewalk.h) measured in lanes: a few blocks at
// once on one thread, each lane passing over one block's messages by SkippableLength while the
// others pass over theirs, so that the processor overlaps the loads of one message's id, mask
// and table entries with the other lanes' (one lane waits for each of them in turn: a chain of
// dependent loads per message). A lane whose block comes to a message the tables do not measure
// (or to its end) takes the next block; then each block is finished, in file order, by
// MeasureBlockPrefixFrom from where its lane stopped.
//
// What it is worth: msgdump without switches 1.17 times as fast on P15, 1.23 on P666, 1.11 on
// P999, 1.21 on BIG (bench/run.sh -s 256 -r 9 -c, against the same tree measuring one block
// after the other; load 4 on 15 processors). Three lanes and four were slower than two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "messages/block_prewalk.h"
#include "messages/skip_tables.h"

namespace demotools {

// Measures the runs of `blocks`, `count` blocks of a window whose loaded bytes run from `base`
// to `end` (each block's messages at base + messages): each prefix and the events and texts
// appended to `events` and `texts` as MeasureBlockPrefix gives them for the blocks one after the
// other.
void MeasureBlockPrefixesInLanes(const SkipTables& skip, const uint8_t* base, const uint8_t* end,
                                 BlockPrefix* blocks, size_t count, std::vector<HeardEvent>& events,
                                 std::vector<char>& texts);

}  // namespace demotools
