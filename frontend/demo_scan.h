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
#include "support/run_end.h"

namespace demotools {

// Writes the block header line: an empty line, then "***Block N, size:S a1,a2,a3" with the view
// angles as whole numbers.
void WriteBlockHeaderLine(TextOutput& output, int64_t blockNumber, const BlockHeader& header);

// What a scan read of a demo.
struct ScanResult {
  int64_t blocks = 0;     // whole blocks: every message of theirs was decoded
  int64_t bytes = 0;      // the demo's size; every byte of it was read, up to where one cut ends
  bool complete = false;  // the last block ended where the demo does
  RuntimeError cut{};     // when not complete: the read error 100 that ended the scan
};

// The warning line for a demo whose ServerInfo names a protocol version that is not decoded.
std::string UnknownProtocolWarning(int32_t version);

// Reads the demo from its first chunk to its last block, showing the progress after every block:
// the percentage of the demo handed out, or for a demo of unknown size the bytes read so far. The block loop tests its condition after
// each whole block and the message loop after each whole message, so every block has at least
// one message and a file holding only its header line ends with the read error. When
// `blockHeaderLines` is not null, each block is announced to it: a decoder that writes JSON lines
// takes it (MessageDecoder::TakeBlock), else the block's header line is written. A header line that
// is not an optional "-" followed by digits gets a warning, as soon as a byte shows it, and the
// scan goes on; so does the first level of a protocol that is not decoded, with one warning.
// The read error 100 (the demo ends inside its header line, a block header, a block
// or a message) ends the scan and is returned, not thrown; every other error and an interrupt are
// thrown.
ScanResult ScanDemoUntilCut(DemoReader& reader, MessageDecoder& decoder, Console& console,
                            TextOutput* blockHeaderLines);

// ScanDemoUntilCut with the read error thrown as well; returns the number of blocks read.
int64_t ScanDemo(DemoReader& reader, MessageDecoder& decoder, Console& console,
                 TextOutput* blockHeaderLines);

}  // namespace demotools
