#include "frontend/demo_scan.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include <string>

#include "support/numbers.h"

namespace demotools {

void WriteBlockHeaderLine(TextOutput& output, int64_t blockNumber, const BlockHeader& header) {
  // "\r\n***Block ", 20 digits, ", size:", 11, " ", three angles of at most 255 and a scratch.
  char line[64 + 3 * kPutFixedRoom];
  char* p = line;
  auto text = [&p](std::string_view piece) {
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  };
  text("\r\n***Block ");
  p = std::to_chars(p, p + 24, blockNumber).ptr;
  text(", size:");
  p = PutInteger(p, header.blockSize);
  *p++ = ' ';
  for (int i = 0; i < 3; ++i) {
    if (i > 0) *p++ = ',';
    p = PutFixed(p, header.viewAngles[i], 0);
  }
  text("\r\n");
  output.Write(std::string_view(line, static_cast<size_t>(p - line)));
}

std::string UnknownProtocolWarning(int32_t version) {
  return "Warning: the demo's protocol " + std::to_string(version) +
         " is not one this program decodes; its figures may be wrong.\r\n";
}

namespace {

// Writes the warning line to `warnings`, or to standard error when that is null; a failed write
// is ignored (nothing depends on it). On a terminal the progress figure gets a line of its own
// first.
void Warn(Console& console, ByteSink* warnings, const std::string& text) {
  if (console.isTerminal()) {
    console.StartLine();
    console.Flush();
  }
  static DescriptorSink standardError(STDERR_FILENO);
  static_cast<void>((warnings ? *warnings : standardError).Write(text.data(), text.size()));
}

}  // namespace

int64_t ScanDemo(DemoReader& reader, MessageDecoder& decoder, Console& console,
                 TextOutput* blockHeaderLines, ByteSink* warnings) {
  reader.LoadNextChunk();
  reader.SkipHeaderLine([&] { PollConsole(console); });
  int64_t blockNumber = 0;
  do {
    PollConsole(console);
    BlockHeader header = reader.ReadBlockHeader();
    ++blockNumber;
    if (blockHeaderLines) WriteBlockHeaderLine(*blockHeaderLines, blockNumber, header);
    decoder.DecodeBlockMessages(header.blockSize, [&] { PollConsole(console); });
    if (int32_t version = 0; decoder.TakeProtocolWarning(version)) {
      Warn(console, warnings, UnknownProtocolWarning(version));
    }
    ShowProgress(console, reader.totalConsumed(), reader.fileSize());
  } while (reader.totalConsumed() < reader.fileSize());
  return blockNumber;
}

}  // namespace demotools
