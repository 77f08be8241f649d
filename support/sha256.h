// SHA-256 (FIPS 180-4) of a byte stream, fed in pieces of any size: the identity of a demo file,
// so that the same bytes under another name or date are known as the same demo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace demotools {

class Sha256 {
 public:
  Sha256();
  // Adds bytes to the message.
  void Update(const uint8_t* data, size_t size);
  void Update(std::string_view bytes) {
    Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // The digest of every byte added, as 64 lower-case hexadecimal digits; the hash is spent.
  std::string HexDigest();

 private:
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  size_t used_ = 0;      // bytes waiting in block_
  uint64_t length_ = 0;  // bytes added
};

// Runs the compression function of SHA-256 over `blocks` whole 64-byte blocks, in plain C++.
void Sha256CompressPlain(std::array<uint32_t, 8>& state, const uint8_t* data, size_t blocks);

// The same with the processor's SHA extensions; only where Sha256HardwareAvailable() says so.
void Sha256CompressHardware(std::array<uint32_t, 8>& state, const uint8_t* data, size_t blocks);

// True when the processor has the SHA extensions (and SSE4.1) that Sha256CompressHardware uses.
bool Sha256HardwareAvailable();

// The SHA-256 of a string of bytes, as HexDigest gives it.
std::string Sha256Hex(std::string_view bytes);

}  // namespace demotools
