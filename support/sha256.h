// SHA-256 (FIPS 180-4) of a byte stream fed piece by piece, and a byte source that feeds every
// byte it reads into one, so that a file's digest comes with its single front-to-back read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/files.h"

namespace demotools {

// The running digest of the bytes fed so far.
class Sha256 {
 public:
  Sha256();
  // Appends bytes to the message.
  void Update(const uint8_t* data, size_t n);
  void Update(std::string_view bytes) {
    Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // The digest of the whole message as 64 lower-case hex digits; the hasher is spent afterwards.
  std::string HexDigest();

 private:
  // Runs the compression function over whole blocks: the hardware form where there is one.
  void Compress(const uint8_t* data, size_t blocks);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pendingBytes_ = 0;
  uint64_t totalBytes_ = 0;
};

// The SHA-256 compression function over `blocks` whole 64-byte blocks, in plain C++.
void Sha256CompressPlain(std::array<uint32_t, 8>& state, const uint8_t* data, size_t blocks);

// The same on the processor's SHA extensions; only where Sha256HardwareAvailable() says so.
void Sha256CompressHardware(std::array<uint32_t, 8>& state, const uint8_t* data, size_t blocks);

// True when the processor has the SHA extensions (and SSE4.1) that Sha256CompressHardware uses.
bool Sha256HardwareAvailable();

// The 64 round constants of SHA-256, for both forms of the compression function.
extern const std::array<uint32_t, 64> kSha256RoundConstants;

// The digest of bytes held whole, as Sha256::HexDigest gives it.
std::string Sha256Hex(std::string_view bytes);

// Reads from another source and feeds every byte read into a digest.
class HashingSource final : public ByteSource {
 public:
  // Neither is owned; both must outlive the source.
  HashingSource(ByteSource& source, Sha256& digest) : source_(source), digest_(digest) {}
  int64_t Read(uint8_t* buffer, int64_t n) override {
    const int64_t got = source_.Read(buffer, n);
    if (got > 0) digest_.Update(buffer, static_cast<size_t>(got));
    return got;
  }

 private:
  ByteSource& source_;
  Sha256& digest_;
};

}  // namespace demotools
