// The one loop of both programs: skip the demo's header line, then read every block and dispatch
// every message in it, polling the console before every byte of the header line, every block and
// every message, and showing the progress after every block.
#pragma once

#include <cstdint>
#include <string>

#include "demo/reader.h"
#include "frontend/console.h"
#include "messages/decoder.h"
#include "support/files.h"

namespace demotools {

// Writes the block header line: an empty line, then "***Block N, size:S a1,a2,a3" with the view
// angles as whole numbers.
void WriteBlockHeaderLine(TextOutput& output, int64_t blockNumber, const BlockHeader& header);

// The warning line for a demo whose ServerInfo names a protocol version that is not decoded.
std::string UnknownProtocolWarning(int32_t version);

// Reads the demo from its first chunk to its last block. The block loop tests its condition after
// each whole block and the message loop after each whole message, so every block has at least
// one message and a file holding only its header line ends with the read error. When
// `blockHeaderLines` is not null, each block's header line is written to it. The first level of
// a protocol that is not decoded gets one warning line, to `warnings` or, when that is null, to
// standard error. Returns the number of blocks read.
int64_t ScanDemo(DemoReader& reader, MessageDecoder& decoder, Console& console,
                 TextOutput* blockHeaderLines, ByteSink* warnings = nullptr);

}  // namespace demotools
