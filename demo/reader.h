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
// request that returns fewer bytes than the file should hold, is the run-time error 100. A source
// whose size is not known beforehand (a pipe) is read in full requests until one returns fewer
// bytes: that one holds the end.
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

// The demo's chunks loaded ahead elsewhere (frontend/demo_prefetch.h), in file order: the reader
// takes them instead of reading its source.
class ChunkFeed {
 public:
  virtual ~ChunkFeed() = default;
  // A chunk: its bytes, or the failed read where it would have started.
  struct Chunk {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    // 0; else the errno of a failed read (the run-time error 100 with it), or kShortRead for a
    // read that returned fewer bytes than the file should hold there (the error 100).
    int error = 0;
  };
  static constexpr int kShortRead = -1;
  // The chunk after the last one handed out, which is given back: its bytes are not looked at
  // again. May throw what a read of the source throws (Interrupted).
  virtual Chunk NextChunk() = 0;
};

class DemoReader {
 public:
  // Opens the demo (OpenDemo): nothing is read yet. `location` names the file in error reports;
  // `fileSize` is kUnknownSize when the source's end is known only once it is read.
  DemoReader(ByteSource& source, int64_t fileSize, std::string location);

  // Loads the next chunk; the front end calls it once for the first chunk.
  void LoadNextChunk();

  // Takes the chunks from `feed` instead of the source, from the first chunk on (`feed` not
  // null, nothing loaded yet), for a demo whose size is known; they may be of any size. Bytes,
  // errors and their places are those of the source's reads.
  void TakeChunksFrom(ChunkFeed* feed);
  // Stops taking the feed's chunks (before it goes away): nothing more is loaded, and the bytes
  // handed out stay counted.
  void StopFeed();
  // True while the chunks come from a feed.
  bool fed() const { return feed_ != nullptr; }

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
  int64_t totalConsumed() const { return chunkStart_ + (pos_ - base_); }
  // Bytes handed out since the last block header.
  int64_t blockConsumed() const { return totalConsumed() - blockStart_; }
  // The demo's size: known from the start, or, for a source of unknown size, once its end was
  // read (kUnknownSize until then).
  int64_t fileSize() const { return fileSize_; }
  // True when every byte of the demo has been handed out; with a source of unknown size whose
  // loaded bytes are all handed out, this reads the next chunk to tell.
  bool AtEnd() {
    if (fileSize_ >= 0) return totalConsumed() >= fileSize_;
    return pos_ == end_ && LoadChunk(false) == 0;
  }
  // Bytes read from the source so far.
  int64_t bytesRead() const { return chunkStart_ + (end_ - base_); }
  // The source the demo is read from.
  ByteSource& source() const { return source_; }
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
  // Loads the next chunk and returns its size; at the end of the file that is the read error when
  // `endIsError`, else 0.
  int64_t LoadChunk(bool endIsError);
  // LoadChunk from the feed.
  int64_t LoadFedChunk(bool endIsError);
  BlockHeader ReadStraddlingBlockHeader();
  [[noreturn]] void FailRead() const;

  ByteSource& source_;
  int64_t fileSize_;
  std::string location_;
  std::unique_ptr<uint8_t[]> buffer_;
  ChunkFeed* feed_ = nullptr;
  const uint8_t* base_;  // the current chunk's first byte
  const uint8_t* pos_;
  const uint8_t* end_;
  int64_t chunkCount_ = 0;
  int64_t chunkStart_ = 0;  // file offset of the current chunk's first byte
  int64_t blockStart_ = 0;  // totalConsumed() right after the last block header
};

}  // namespace demotools
