#include "season/hash_handoff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/sha256.h"

namespace season {
namespace {

using demotools::kChunkSize;

// Bytes of every value, different for each length.
std::string SampleBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) % 251);
  return bytes;
}

// Reads every chunk as the demo reader does, calling between(chunk number) after each; returns
// the bytes handed out.
template <typename Between>
std::string ReadAll(PendingHash& hash, demotools::ByteSource& source, int64_t size,
                    Between&& between) {
  demotools::ChunkFeed* feed = hash.Attach(source, size);
  std::string out;
  for (int64_t chunk = 0; static_cast<int64_t>(out.size()) < size; ++chunk) {
    const demotools::ChunkFeed::Chunk c = feed->NextChunk();
    EXPECT_EQ(c.error, 0);
    if (c.error != 0) break;
    out.append(reinterpret_cast<const char*>(c.data), static_cast<size_t>(c.size));
    between(chunk);
  }
  return out;
}

// A byte hashed twice, left out or read over before it was hashed changes the digest, so a
// digest equal to the one-go hash's shows that each byte was hashed exactly once, in order,
// whoever hashed which chunk: the companion never, after every chunk, now and then, or so often
// that the worker never needs a room back.
TEST(PendingHashTest, EveryMixOfCompanionPiecesAndWorkerChunksGivesTheOneGoDigest) {
  const int64_t ring = kHashRingChunks * kChunkSize;
  const int64_t sizes[] = {0, 1, kChunkSize - 1, kChunkSize, kChunkSize + 1, ring - 1, ring,
                           ring + 1, 3 * ring + 5};
  const HashRing rooms;
  for (const int64_t size : sizes) {
    const std::string bytes = SampleBytes(static_cast<size_t>(size));
    const std::string expected = demotools::Sha256Hex(bytes);
    // Pieces the companion hashes after every how many chunks (0: none).
    for (const int every : {0, 1, 7, 40}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, a piece every " << every);
      PendingHash hash(rooms, "/nonexistent");
      demotools::MemorySource source(bytes);
      const std::string read = ReadAll(hash, source, size, [&](int64_t chunk) {
        if (every != 0 && chunk % every == 0) hash.HashPiece();
      });
      EXPECT_EQ(read, bytes);
      EXPECT_EQ(hash.Finish(), expected);
      EXPECT_TRUE(hash.finished());
      EXPECT_FALSE(hash.HashPiece());
      EXPECT_EQ(hash.Finish(), expected);
    }
  }
}

// The companion hashes only chunks already read, a piece at a time.
TEST(PendingHashTest, TheCompanionHashesOnlyWhatIsRead) {
  const std::string bytes = SampleBytes(static_cast<size_t>(5 * kChunkSize));
  const HashRing rooms;
  PendingHash hash(rooms, "/nonexistent");
  EXPECT_FALSE(hash.HashPiece());  // nothing read yet
  demotools::MemorySource source(bytes);
  demotools::ChunkFeed* feed = hash.Attach(source, static_cast<int64_t>(bytes.size()));
  for (int i = 0; i < 3; ++i) feed->NextChunk();
  EXPECT_TRUE(hash.HashPiece());   // chunks 1 and 2
  EXPECT_TRUE(hash.HashPiece());   // chunk 3
  EXPECT_FALSE(hash.HashPiece());  // caught up
  for (int i = 0; i < 2; ++i) feed->NextChunk();
  EXPECT_EQ(hash.Finish(), demotools::Sha256Hex(bytes));
}

// A file on disk, removed at the end.
struct TempFile {
  explicit TempFile(const std::string& bytes)
      : path((std::filesystem::temp_directory_path() /
              ("hash_handoff_" + std::to_string(getpid()) + ".dem"))
                 .string()) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
};

// A source that ends early, as a file cut while it is read.
class ShortSource final : public demotools::ByteSource {
 public:
  ShortSource(std::string_view bytes, size_t keep) : inner_(bytes.substr(0, keep)) {}
  int64_t Read(uint8_t* buffer, int64_t n) override { return inner_.Read(buffer, n); }

 private:
  demotools::MemorySource inner_;
};

// When the reads do not reach the size the file had (a read came short, or nothing was read
// through the hash), the digest is the file's own as it is now, read anew.
TEST(PendingHashTest, ReadsThatStopShortGiveTheFilesDigest) {
  const std::string bytes = SampleBytes(static_cast<size_t>(2 * kChunkSize + 9));
  const TempFile file(bytes);
  const HashRing rooms;
  {
    PendingHash hash(rooms, file.path);
    ShortSource source(bytes, static_cast<size_t>(kChunkSize + 3));
    demotools::ChunkFeed* feed = hash.Attach(source, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(feed->NextChunk().error, 0);
    const demotools::ChunkFeed::Chunk cut = feed->NextChunk();
    EXPECT_EQ(cut.error, demotools::ChunkFeed::kShortRead);
    EXPECT_EQ(hash.Finish(), demotools::Sha256Hex(bytes));
  }
  {
    PendingHash hash(rooms, file.path);  // the analysis stopped before reading
    EXPECT_EQ(hash.Finish(), demotools::Sha256Hex(bytes));
  }
  {
    PendingHash hash(rooms, file.path);
    hash.Settle();
    EXPECT_TRUE(hash.finished());
    EXPECT_FALSE(hash.HashPiece());
  }
}

// Workers reading their demos through their rings at their own pace, each with a companion
// hashing pieces beside it, and some hashes settled unfinished (an analysis that failed) or
// finished before the companion came to them: every digest is the one-go hash's, and no
// companion touches a ring once its hash is done (run under ThreadSanitizer as well).
TEST(HashCompanionTest, WorkersAndTheirCompanionsHashingAtOnceGiveTheOneGoDigests) {
  std::vector<std::thread> workers;
  std::vector<int> wrong(4, 0);
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      const HashRing rooms;
      HashCompanion companion;
      for (int demo = 0; demo < 30; ++demo) {
        const std::string bytes = SampleBytes(static_cast<size_t>(demo * 99733 + w * 70001));
        auto hash = std::make_shared<PendingHash>(rooms, "/nonexistent");
        companion.Follow(hash);
        demotools::MemorySource source(bytes);
        if (demo % 7 == 3) {
          // Read halfway, then given up: the ring is read over by the next demo at once.
          demotools::ChunkFeed* feed = hash->Attach(source, static_cast<int64_t>(bytes.size()));
          for (int64_t at = 0; at < static_cast<int64_t>(bytes.size()) / 2; at += kChunkSize) {
            feed->NextChunk();
          }
          hash->Settle();
          continue;
        }
        // The analysis of each chunk: shorter or longer than the companion's hashing.
        const std::string read =
            ReadAll(*hash, source, static_cast<int64_t>(bytes.size()), [&](int64_t) {
              for (volatile int spin = 0; spin < (demo % 3) * 3000;) spin = spin + 1;
            });
        if (read != bytes || hash->Finish() != demotools::Sha256Hex(bytes)) {
          ++wrong[static_cast<size_t>(w)];
        }
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace season
