// The dump line of an UpdateEntity written from the loaded bytes, in a format of plain
// coordinates and angles (protocol 15's, also 666's): the most frequent dump line of all, written
// without the reader's checks for the chunk's end and without a double for its whole numbers.
// Writes the same text as MessageDecoder's plain reader, which the reference mode takes instead.
#pragma once

#include <cstdint>

#include "messages/dump_line.h"
#include "messages/skip_lengths.h"
#include "messages/wire_format.h"
#include "messages/wire_layout.h"

namespace demotools {

// The longest UpdateEntity after its id in a format of plain coordinates and angles: three mask
// bytes, a long entity, five bytes, three coords, three angles and five FitzQuake bytes.
inline constexpr int64_t kLongestUpdateEntityBody =
    LongestBody(kEntityFraming, WireFormat::Of(kProtocolFitzQuake, 0));

// The block loop has kLongestSkippedMessage bytes loaded from the id on, which covers the longest
// message and the byte beyond it that the dump may look at.
static_assert(message_lengths::kLongestSkippedMessage >= 1 + kLongestUpdateEntityBody + 1);

// Writes the dump line of the UpdateEntity whose id is `id` and whose bytes after the id lie at
// `in`, with at least kLongestUpdateEntityBody + 1 bytes loaded from there (FitzQuake's
// extension bytes when `fitzQuake`); returns the end of the message.
const uint8_t* WriteLoadedUpdateEntity(const uint8_t* in, uint8_t id, bool fitzQuake,
                                       DumpLine& line);

}  // namespace demotools
