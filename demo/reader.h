// The demo stream reader: one recorded network demo, read front to back exactly once in chunks.
//
// Layout of a demo file (all numbers little-endian):
//
//   header line   bytes up to and including the first byte 10; skipped
//   block 1       16 + blockSize bytes
//   block 2, ...  likewise, one directly after the other, no end marker
//
// Layout of one block:
//
//   offset 0    int32    blockSize: message bytes from offset 16 on
//   offset 4    float32  view angle 1
//   offset 8    float32  view angle 2
//   offset 12   float32  view angle 3
//   offset 16   messages, each an id byte and its body; blockSize bytes in all
//
// The file is read in requests of kChunkSize bytes, the last partial chunk in one request. A value
// that straddles the end of a chunk is put together from both chunks; a chunk is loaded only when
// a read needs a byte beyond the current one. Every read past the end of the file, and every
// request that returns fewer bytes than the file should hold, is the run-time error 100.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/coding.h"
#include "support/files.h"

namespace demotools {

// Bytes per read request of the demo file.
inline constexpr int64_t kChunkSize = 32768;
// Longest text a reader hands out; longer texts are consumed and cut.
inline constexpr size_t kMaxTextLength = 255;
// The byte that ends the header line.
inline constexpr uint8_t kHeaderLineEnd = 10;

// The 16-byte head of a block.
struct BlockHeader {
  int32_t blockSize = 0;
  double viewAngles[3] = {0, 0, 0};
};

// Decodes an IEEE single given as its 32-bit word: s * (1 + F / 2^23) * 2^(E - 127), with the
// all-zero word giving 0 and the exponent field 255 giving infinity or NaN as IEEE 754 does.
inline double DecodeFloat(uint32_t word) {
  const uint32_t exponent = (word >> 23) & 0xFF;
  if (exponent != 0) {
    // A normal single is that very value; for 255 the IEEE infinity or NaN.
    float value;
    std::memcpy(&value, &word, sizeof value);
    return static_cast<double>(value);
  }
  if (word == 0) return 0.0;
  // Exponent field 0 keeps the implicit 1: s * (1 + F / 2^23) * 2^-127, exact in a double.
  const double magnitude = (1.0 + (word & 0x7FFFFF) / 8388608.0) * 0x1p-127;
  return (word & 0x80000000u) != 0 ? -magnitude : magnitude;
}

// The byte, short and long readers over bytes already loaded, for a message known to lie whole
// in the chunk: the values of DemoReader's readers without its checks for the chunk's end.
class LoadedBytes {
 public:
  explicit LoadedBytes(const uint8_t* p) : p_(p) {}
  uint8_t ReadByte() { return *p_++; }
  int16_t ReadShort() {
    const int16_t value = DecodeSigned16(p_);
    p_ += 2;
    return value;
  }
  int32_t ReadLong() {
    const int32_t value = DecodeSigned32(p_);
    p_ += 4;
    return value;
  }
  // The next byte to read.
  const uint8_t* position() const { return p_; }

 private:
  const uint8_t* p_;
};

class DemoReader {
 public:
  // Opens the demo (OpenDemo): nothing is read yet. `location` names the file in error reports.
  DemoReader(ByteSource& source, int64_t fileSize, std::string location);

  // Loads the next chunk; the front end calls it once for the first chunk.
  void LoadNextChunk();

  // Hands out bytes up to and including the first byte 10, calling poll() before each one and
  // look(byte) with each one, the 10 included.
  template <class Poll, class Look>
  void SkipHeaderLine(Poll&& poll, Look&& look) {
    uint8_t byte;
    do {
      poll();
      byte = ReadChar();
      look(byte);
    } while (byte != kHeaderLineEnd);
  }
  template <class Poll>
  void SkipHeaderLine(Poll&& poll) {
    SkipHeaderLine(poll, [](uint8_t) {});
  }
  void SkipHeaderLine() {
    SkipHeaderLine([] {});
  }

  // Reads the block size and the three view angles; afterwards blockConsumed() is 0.
  BlockHeader ReadBlockHeader() {
    if (end_ - pos_ < 16) return ReadStraddlingBlockHeader();
    LoadedBytes bytes(pos_);
    BlockHeader header;
    header.blockSize = bytes.ReadLong();
    for (double& angle : header.viewAngles) {
      angle = DecodeFloat(static_cast<uint32_t>(bytes.ReadLong()));
    }
    pos_ = bytes.position();
    blockStart_ = totalConsumed();
    return header;
  }

  uint8_t ReadByte() {
    if (pos_ == end_) LoadNextChunk();
    return *pos_++;
  }
  uint8_t ReadChar() { return ReadByte(); }
  int16_t ReadShort() {
    uint8_t b[2];
    ReadBytes(b, 2);
    return DecodeSigned16(b);
  }
  int32_t ReadLong() { return static_cast<int32_t>(ReadWord()); }
  double ReadFloat() { return DecodeFloat(ReadWord()); }
  // A 16-bit count of eighths.
  double ReadCoord() { return ReadShort() * 0.125; }
  // A byte of 1/256 turns, in degrees.
  double ReadAngle() { return ReadByte() / 256.0 * 360.0; }
  // Bytes up to a zero byte; the first 255 are kept, the rest and the zero are consumed.
  std::string ReadString() {
    std::string text;
    ReadString(text);
    return text;
  }
  // ReadString into `text`, which keeps its capacity from text to text.
  void ReadString(std::string& text);

  // Direct access to the loaded chunk, for decoders that measure a message before taking it: the
  // next byte to hand out and the end of the loaded bytes. Bytes in between may be looked at.
  const uint8_t* cursor() const { return pos_; }
  const uint8_t* chunkEnd() const { return end_; }
  // Hands out the bytes up to `to`, which lies between cursor() and chunkEnd().
  void AdvanceTo(const uint8_t* to) { pos_ = to; }

  // Bytes handed out since the start of the file.
  int64_t totalConsumed() const { return chunkStart_ + (pos_ - buffer_.get()); }
  // Bytes handed out since the last block header.
  int64_t blockConsumed() const { return totalConsumed() - blockStart_; }
  int64_t fileSize() const { return fileSize_; }
  // The name of the demo in error reports.
  const std::string& location() const { return location_; }
  int64_t chunkCount() const { return chunkCount_; }

 private:
  uint32_t ReadWord() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return DecodeFixed32(b);
  }
  void ReadBytes(uint8_t* out, int n) {
    if (end_ - pos_ >= n) {
      std::memcpy(out, pos_, static_cast<size_t>(n));
      pos_ += n;
    } else {
      ReadStraddling(out, n);
    }
  }
  void ReadStraddling(uint8_t* out, int n);
  BlockHeader ReadStraddlingBlockHeader();
  [[noreturn]] void FailRead() const;

  ByteSource& source_;
  int64_t fileSize_;
  std::string location_;
  std::unique_ptr<uint8_t[]> buffer_;
  const uint8_t* pos_;
  const uint8_t* end_;
  int64_t chunkCount_ = 0;
  int64_t chunkStart_ = 0;  // file offset of the current chunk's first byte
  int64_t blockStart_ = 0;  // totalConsumed() right after the last block header
};

}  // namespace demotools
