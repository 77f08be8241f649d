#include "frontend/demo_scan.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "frontend/demo_prefetch.h"
#include "messages/block_loop.h"
#include "support/reference_mode.h"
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
         " is not one this program decodes; its figures may be wrong.";
}

namespace {

// Follows a header line byte by byte: a demo's holds an optional "-" and one or more digits.
class HeaderLineShape {
 public:
  // Takes the line's next byte, its end included; true at the one byte that shows that the line
  // is not a demo's.
  bool Shows(uint8_t byte) {
    if (wrong_) return false;
    if (byte == kHeaderLineEnd) {
      wrong_ = digits_ == 0;
    } else if (byte >= '0' && byte <= '9') {
      ++digits_;
    } else {
      wrong_ = byte != '-' || length_ > 0;
    }
    ++length_;
    return wrong_;
  }

 private:
  int64_t length_ = 0;
  int64_t digits_ = 0;
  bool wrong_ = false;
};

}  // namespace

ScanResult ScanDemoUntilCut(DemoReader& reader, MessageDecoder& decoder, Console& console,
                            TextOutput* blockHeaderLines) {
  ScanResult result;
  // A demo of unknown size shows the bytes read instead of a percentage, to its end.
  const bool counting = reader.fileSize() == kUnknownSize;
  console.StartProgress();
  try {
    BlockLoop loop(decoder);
    // Large demos are read, and their blocks walked, ahead on other threads; the reference mode
    // reads every demo plainly.
    std::optional<DemoPrefetch> prefetch;
    const PrefetchSettings& settings = DemoPrefetchSettings();
    if (!ReferenceMode() && loop.PassesOverAny() && settings.walkers > 0 &&
        reader.fileSize() >= settings.minimumDemoSize && reader.totalConsumed() == 0 &&
        !reader.fed()) {
      try {
        prefetch.emplace(reader.source(), reader.fileSize(), settings);
        loop.TakePrefixes(&*prefetch);
        reader.TakeChunksFrom(&*prefetch);
      } catch (const std::system_error&) {
        // No thread to be had: the demo is read plainly.
      }
    }
    // Before the prefetch goes, the reader and the loop let go of it.
    struct LetGo {
      DemoReader& reader;
      BlockLoop& loop;
      ~LetGo() {
        reader.StopFeed();
        loop.TakePrefixes(nullptr);
      }
    } letGo{reader, loop};
    reader.LoadNextChunk();
    HeaderLineShape shape;
    reader.SkipHeaderLine([&] { PollConsole(console); },
                          [&](uint8_t byte) {
                            if (shape.Shows(byte)) {
                              console.Warn("Warning: " + reader.location() +
                                           " does not look like a demo: its first line is not a "
                                           "number.");
                            }
                          });
    int64_t blockNumber = 0;
    do {
      PollConsole(console);
      // Whole blocks measured ahead, passed over in one step up to where the progress shown
      // changes.
      if (prefetch && blockHeaderLines == nullptr) {
        const Console::ProgressText& shown = console.progress();
        const int64_t until = console.progressHidden() ? reader.fileSize()
                              : shown.fileSize == reader.fileSize() ? shown.until
                                                                   : 0;
        if (const int64_t passed = loop.PassWholeBlocks(blockNumber + 1, INT64_MAX, until)) {
          blockNumber += passed;
          result.blocks = blockNumber;
          ShowProgress(console, reader.totalConsumed(), reader.fileSize());
          continue;
        }
      }
      BlockHeader header = reader.ReadBlockHeader();
      ++blockNumber;
      decoder.StartBlock(blockNumber);
      if (blockHeaderLines && !decoder.TakeBlock(blockNumber, header)) {
        WriteBlockHeaderLine(*blockHeaderLines, blockNumber, header);
      }
      loop.DecodeBlockMessages(header.blockSize, [&] { PollConsole(console); });
      if (int32_t version = 0; decoder.TakeProtocolWarning(version)) {
        console.Warn(UnknownProtocolWarning(version));
      }
      result.blocks = blockNumber;
      if (counting) {
        ShowByteCount(console, reader.bytesRead());
      } else {
        ShowProgress(console, reader.totalConsumed(), reader.fileSize());
      }
    } while (!reader.AtEnd());
  } catch (const RuntimeError& error) {
    if (error.code != kDiskReadError) throw;
    result.cut = error;
    result.bytes = reader.fileSize() >= 0 ? reader.fileSize() : reader.bytesRead();
    return result;
  }
  result.bytes = reader.fileSize();
  result.complete = true;
  return result;
}

int64_t ScanDemo(DemoReader& reader, MessageDecoder& decoder, Console& console,
                 TextOutput* blockHeaderLines) {
  const ScanResult result = ScanDemoUntilCut(reader, decoder, console, blockHeaderLines);
  if (!result.complete) throw result.cut;
  return result.blocks;
}

}  // namespace demotools
