#include "frontend/demo_scan.h"

#include <charconv>

#include "support/numbers.h"

namespace demotools {

void WriteBlockHeaderLine(TextOutput& output, int64_t blockNumber, const BlockHeader& header) {
  std::string line = "\r\n***Block ";
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, blockNumber).ptr;
  line.append(digits, end);
  line += ", size:";
  AppendInteger(line, header.blockSize);
  line += ' ';
  for (int i = 0; i < 3; ++i) {
    if (i > 0) line += ',';
    AppendFixed(line, header.viewAngles[i], 0);
  }
  line += "\r\n";
  output.Write(line);
}

int64_t ScanDemo(DemoReader& reader, MessageDecoder& decoder, Console& console,
                 TextOutput* blockHeaderLines) {
  reader.LoadNextChunk();
  reader.SkipHeaderLine([&] { PollConsole(console); });
  int64_t blockNumber = 0;
  do {
    PollConsole(console);
    BlockHeader header = reader.ReadBlockHeader();
    ++blockNumber;
    if (blockHeaderLines) WriteBlockHeaderLine(*blockHeaderLines, blockNumber, header);
    do {
      PollConsole(console);
      decoder.DispatchMessage(reader.ReadChar());
    } while (reader.blockConsumed() < header.blockSize);
    ShowProgress(console, reader.totalConsumed(), reader.fileSize());
  } while (reader.totalConsumed() < reader.fileSize());
  return blockNumber;
}

}  // namespace demotools
