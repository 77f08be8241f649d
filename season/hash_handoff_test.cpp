#include "season/hash_handoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/sha256.h"

namespace season {
namespace {

// Bytes of every value, different for each length.
std::string SampleBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) % 251);
  return bytes;
}

// A byte hashed twice or left out changes the digest, so a digest equal to the one-go hash's
// shows that each byte was hashed exactly once, in order, whoever hashed which piece.
TEST(HashHandOffTest, EveryOrderOfPiecesAndFinishGivesTheOneGoDigest) {
  const size_t sizes[] = {0, 1, 63, kHashPieceBytes - 1, kHashPieceBytes, kHashPieceBytes + 1,
                          3 * kHashPieceBytes + 5};
  for (const size_t size : sizes) {
    const std::string bytes = SampleBytes(size);
    const std::string expected = demotools::Sha256Hex(bytes);
    // How many pieces the writer hashes before the worker finishes: none, one, all.
    for (const int piecesFirst : {0, 1, 100}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << piecesFirst << " pieces first");
      PendingHash hash(bytes);
      int pieces = 0;
      while (pieces < piecesFirst && hash.HashPiece()) ++pieces;
      const size_t wholePieces = (size + kHashPieceBytes - 1) / kHashPieceBytes;
      EXPECT_EQ(static_cast<size_t>(pieces),
                std::min<size_t>(static_cast<size_t>(piecesFirst), std::max<size_t>(wholePieces, 1)));
      EXPECT_EQ(hash.Finish(), expected);
      EXPECT_TRUE(hash.finished());
      EXPECT_FALSE(hash.HashPiece());
      EXPECT_EQ(hash.Finish(), expected);
    }
  }
}

TEST(HashHandOffTest, TheWriterTakesOnlyHashesNoWorkerHasFinished) {
  const std::string first = SampleBytes(2 * kHashPieceBytes);
  const std::string second = SampleBytes(kHashPieceBytes / 2);
  HashHandOff handOff;
  EXPECT_FALSE(handOff.Waiting());
  EXPECT_FALSE(handOff.HashPiece());
  auto a = std::make_shared<PendingHash>(first);
  auto b = std::make_shared<PendingHash>(second);
  handOff.Offer(a);
  handOff.Offer(b);
  EXPECT_TRUE(handOff.Waiting());
  EXPECT_EQ(a->Finish(), demotools::Sha256Hex(first));  // its worker was quicker
  EXPECT_TRUE(handOff.HashPiece());                     // b's one piece
  EXPECT_TRUE(b->finished());
  EXPECT_FALSE(handOff.Waiting());
  EXPECT_FALSE(handOff.HashPiece());
  EXPECT_EQ(b->Finish(), demotools::Sha256Hex(second));
}

// A writer thread hashing pieces whenever it can, workers finishing each hash after a pause of
// their own: every digest is the one-go hash's (run under ThreadSanitizer as well).
TEST(HashHandOffTest, AWriterAndWorkersHashingAtOnceGiveTheOneGoDigests) {
  HashHandOff handOff;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      if (!handOff.HashPiece()) std::this_thread::yield();
    }
  });
  std::vector<std::thread> workers;
  std::vector<int> wrong(4, 0);
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      for (int demo = 0; demo < 40; ++demo) {
        const std::string bytes = SampleBytes(static_cast<size_t>(demo * 9973 + w * 70001));
        auto hash = std::make_shared<PendingHash>(bytes);
        handOff.Offer(hash);
        // The analysis: shorter or longer than the writer's hashing.
        for (volatile int spin = 0; spin < (demo % 3) * 20000;) spin = spin + 1;
        if (hash->Finish() != demotools::Sha256Hex(bytes)) ++wrong[static_cast<size_t>(w)];
      }
    });
  }
  for (std::thread& t : workers) t.join();
  stop = true;
  writer.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_FALSE(handOff.Waiting());
}

}  // namespace
}  // namespace season
