// Walks the recorded demos of the shared directory the way the front ends do, every switch on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/reader.h"
#include "messages/decoder.h"
#include "support/files.h"

namespace demotools {
namespace {

// MORVANE_SHARED names the shared directory. When it is unset the path is relative to the working
// directory of the test run, so the test finds "../shared/demos" only from the right place. A
// variable set to an empty text counts as set and gives plain "demos".
std::filesystem::path DemoDirectory() {
  const char* shared = std::getenv("MORVANE_SHARED");
  std::filesystem::path base = shared != nullptr ? shared : "../shared";
  return base / "demos";
}

struct WalkCounts {
  int64_t blocks = 0;
  int64_t messages = 0;
  int64_t blocksOffSize = 0;  // blocks whose messages did not end exactly at the block size
  int64_t invalidIds = 0;
  int64_t consumed = 0;
  int64_t fileSize = 0;
  int64_t dumpBytes = 0;
};

// The invalid ids of protocol 15, and of FitzQuake once `fitzQuake`.
bool IsInvalidId(uint8_t id, bool fitzQuake) {
  if (fitzQuake && (id == 37 || (id >= 40 && id <= 44))) return false;
  // Ids from 128 up are entity updates and valid in either format. Id 37 counts as invalid under
  // protocol 15 but passes above once the format is FitzQuake.
  return id == 0 || id == 21 || (id > 34 && id < 128);
}

// One reader and one decoder serve the whole file, because the wire format that a ServerInfo sets
// must still hold in the blocks after it. The first chunk has to be loaded and the header line
// skipped before the first block header can be read.
WalkCounts WalkDemo(const std::filesystem::path& path) {
  WalkCounts counts;
  counts.fileSize = static_cast<int64_t>(std::filesystem::file_size(path));
  FileSource source(path.string());
  DemoReader reader(source, counts.fileSize, path.string());
  StringSink sink;
  TextOutput output(sink, "dump");
  DumpSwitches everything;
  everything.fill(true);
  MessageDecoder decoder(reader, output, everything, nullptr);
  reader.LoadNextChunk();
  reader.SkipHeaderLine();
  do {
    BlockHeader header = reader.ReadBlockHeader();
    ++counts.blocks;
    do {
      uint8_t id = reader.ReadChar();
      // Checked before the dispatch, so the format is the one left by earlier messages.
      if (IsInvalidId(id, decoder.format().fitzQuake)) ++counts.invalidIds;
      decoder.DispatchMessage(id);
      ++counts.messages;
    } while (reader.blockConsumed() < header.blockSize);
    // The inner loop also stops when a message runs past the block. With a block size of 10 and
    // messages ending at 8 and 12, the block counts as off size.
    if (reader.blockConsumed() != header.blockSize) ++counts.blocksOffSize;
  } while (reader.totalConsumed() < counts.fileSize);
  // The output keeps text in a buffer, so without this flush the sink's size would miss the last
  // part.
  output.Flush();
  counts.consumed = reader.totalConsumed();
  counts.dumpBytes = static_cast<int64_t>(sink.bytes.size());
  return counts;
}

TEST(DemoWalkTest, RecordedDemosDecodeBlockByBlockToTheirEnd) {
  std::filesystem::path dir = DemoDirectory();
  if (!std::filesystem::is_directory(dir)) {
    GTEST_SKIP() << "no recorded demos at " << dir << " (set MORVANE_SHARED)";
  }
  struct Expected {
    const char* file;
    int64_t blocks;
    int64_t messages;
  };
  const Expected demos[] = {{"vektar_demo1.dem", 4788, 19192},
                            {"qfm_demo1.dem", 4598, 99843},
                            {"qfm_demo3.dem", 5685, 193017},
                            {"qfm_demo2.dem", 8431, 448185},
                            {"dm_lqdm2_bots.dem", 17199, 247882},
                            {"qs666_lqdm2.dem", 23619, 649563},
                            {"qs999_lqdm2.dem", 44721, 668655},
                            {"items_unflagged.dem", 3314, 37451}};
  for (const Expected& demo : demos) {
    SCOPED_TRACE(demo.file);
    WalkCounts counts = WalkDemo(dir / demo.file);
    EXPECT_EQ(counts.blocksOffSize, 0);
    EXPECT_EQ(counts.invalidIds, 0);
    // Together with the block sizes this shows that no byte of the file is left over or read
    // twice.
    EXPECT_EQ(counts.consumed, counts.fileSize);
    EXPECT_EQ(counts.blocks, demo.blocks);
    EXPECT_EQ(counts.messages, demo.messages);
    EXPECT_GT(counts.dumpBytes, 0);
  }
}

}  // namespace
}  // namespace demotools
