#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace demotools {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits in the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message.push_back(static_cast<char>(i * 131 % 251));
  const std::string whole = Sha256Hex(message);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    Sha256 hash;
    for (size_t at = 0; at < message.size(); at += piece) {
      hash.Update(std::string_view(message).substr(at, piece));
    }
    EXPECT_EQ(hash.HexDigest(), whole) << "pieces of " << piece;
  }
}

TEST(Sha256, HardwareCompressionEqualsThePlainForm) {
  if (!Sha256HardwareAvailable()) GTEST_SKIP() << "the processor has no SHA extensions";
  std::string data;
  for (int i = 0; i < 64 * 5; ++i) data.push_back(static_cast<char>(i * 7919 % 256));
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (size_t blocks = 1; blocks <= 5; ++blocks) {
    std::array<uint32_t, 8> plain = {1, 2, 3, 4, 5, 6, 7, 0xffffffff};
    std::array<uint32_t, 8> hardware = plain;
    Sha256CompressPlain(plain, bytes, blocks);
    Sha256CompressHardware(hardware, bytes, blocks);
    EXPECT_EQ(plain, hardware) << blocks << " blocks";
  }
}

}  // namespace
}  // namespace demotools
