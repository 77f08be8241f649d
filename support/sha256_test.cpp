/*
 * Tests the hasher at two levels. Whole digests are compared with known values and with the same
 * message fed in other ways, which exercises buffering and padding. The two compression functions
 * are then run directly on raw state words, without either.
 */
#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace demotools {
namespace {

// The FIPS 180-4 examples and lengths around the padding's block boundary.
TEST(Sha256, KnownDigests) {
  // Padding adds one marker byte and an 8-byte length: 55 bytes just fill a block (55 + 1 + 8 =
  // 64), 56 spill into a second, and 64 leave the padding a block of its own.
  const struct {
    std::string message;
    const char* digest;
  } kCases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
  }
}

// Fed in pieces of every size, through a source, the digest is that of the whole.
TEST(Sha256, PiecesAndSourceGiveTheWholeDigest) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7);
  const std::string whole = Sha256Hex(message);
  // Sizes 63 and 65 shift the cuts across the 64-byte block edge; 200 leaves a last piece of 100,
  // which substr shortens by itself.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    Sha256 digest;
    for (size_t at = 0; at < message.size(); at += piece) {
      digest.Update(std::string_view(message).substr(at, piece));
    }
    EXPECT_EQ(digest.HexDigest(), whole) << piece;
  }
  MemorySource memory(message);
  Sha256 digest;
  HashingSource source(memory, digest);
  uint8_t buffer[128];
  // The body is empty because Read itself feeds the digest.
  while (source.Read(buffer, sizeof buffer) > 0) {
  }
  EXPECT_EQ(digest.HexDigest(), whole);
}

// The hardware form of the compression function against the plain one, block for block.
TEST(Sha256, HardwareCompressionEqualsThePlainForm) {
  if (!Sha256HardwareAvailable()) GTEST_SKIP() << "the processor has no SHA extensions";
  std::string data;
  for (int i = 0; i < 64 * 5; ++i) data.push_back(static_cast<char>(i * 7919 % 256));
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (size_t blocks = 1; blocks <= 5; ++blocks) {
    // Eight different words expose a mix-up when the hardware form reorders the state. Each form
    // updates its array in place, so each needs its own copy.
    std::array<uint32_t, 8> plain = {1, 2, 3, 4, 5, 6, 7, 0xffffffff};
    std::array<uint32_t, 8> hardware = plain;
    Sha256CompressPlain(plain, bytes, blocks);
    Sha256CompressHardware(hardware, bytes, blocks);
    EXPECT_EQ(plain, hardware) << blocks << " blocks";
  }
}

}  // namespace
}  // namespace demotools
