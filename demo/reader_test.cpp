/*
 * Checks the demo reader against byte strings built in memory: decoded values, the counters of
 * consumed bytes, and what happens where chunks and files end. Most tests go through a fixture
 * that has already loaded the first chunk, and compare results with offsets worked out from the
 * chunk size. Failures are seen as the code of the thrown RuntimeError, and a recording source
 * shows which read requests were made.
 */
#include "demo/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/run_end.h"

namespace demotools {
namespace {

// Serves bytes from memory and records the size of every request.
class RecordingSource final : public ByteSource {
 public:
  explicit RecordingSource(std::string bytes) : bytes_(std::move(bytes)), inner_(bytes_) {}
  int64_t Read(uint8_t* buffer, int64_t n) override {
    requests.push_back(n);
    return inner_.Read(buffer, n);
  }
  std::vector<int64_t> requests;

 private:
  std::string bytes_;
  // Built from bytes_, so it has to be declared after it.
  MemorySource inner_;
};

// A reader over `bytes` with its first chunk loaded, as the front ends start one.
struct Fixture {
  explicit Fixture(std::string bytes)
      : size(static_cast<int64_t>(bytes.size())), source(std::move(bytes)), reader(source, size, "test.dem") {
    reader.LoadNextChunk();
  }
  // The member order matters: size is taken from the bytes before source moves them away, and
  // reader is built last because it refers to source.
  int64_t size;
  RecordingSource source;
  DemoReader reader;
};

// Runs the read and returns the code of the RuntimeError it throws, or 0 when it throws nothing;
// other exceptions pass through and fail the test.
int ReadErrorCode(const std::function<void()>& read) {
  try {
    read();
  } catch (const RuntimeError& error) {
    return error.code;
  }
  return 0;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A source of unknown size (a pipe) is read in whole chunks until one comes short or empty; its
// size is known from then on, the bytes handed out are the same, and a read past its end is the
// read error, as for a file of known size.
TEST(DemoReader, ASourceOfUnknownSizeIsReadToItsEnd) {
  // The sizes lie on and around the chunk borders. At 32768 and 65536 the last full chunk does not
  // reveal the end, so one more request, which returns nothing, is needed to learn the size.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{32767}, size_t{32768}, size_t{32769},
                            size_t{65536}, size_t{70000}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    MemorySource source(bytes);
    DemoReader reader(source, kUnknownSize, "pipe");
    std::string read;
    // An empty source is left out because LoadNextChunk() treats a first chunk without bytes as an
    // error.
    if (size > 0) reader.LoadNextChunk();
    while (size > 0 && !reader.AtEnd()) {
      read += static_cast<char>(reader.ReadByte());
    }
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(reader.bytesRead(), static_cast<int64_t>(size));
    try {
      reader.ReadByte();
      ADD_FAILURE() << "read past the end";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kDiskReadError);
    }
    EXPECT_EQ(reader.fileSize(), static_cast<int64_t>(size));
  }
}

TEST(DemoReader, DecodesPrimitiveValues) {
  // The coordinates are signed counts of eighths: FF FF is -1, 00 80 is -32768 and FF 7F is 32767.
  // The angle byte 0x40 is 64 of 256 steps, a quarter turn. In all 1 + 6 + 2 + 4 + 3 + 1 = 17
  // bytes are consumed, the zero bytes of both texts included.
  Fixture f(Bytes({0x07, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x40, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                   'h', 'i', 0, 0}));
  EXPECT_EQ(f.reader.ReadByte(), 7);
  EXPECT_EQ(f.reader.ReadCoord(), -0.125);
  EXPECT_EQ(f.reader.ReadCoord(), -4096.0);
  EXPECT_EQ(f.reader.ReadCoord(), 4095.875);
  EXPECT_EQ(f.reader.ReadAngle(), 90.0);
  EXPECT_EQ(f.reader.ReadAngle(), 358.59375);
  EXPECT_EQ(f.reader.ReadLong(), -2);
  EXPECT_EQ(f.reader.ReadString(), "hi");
  EXPECT_EQ(f.reader.ReadString(), "");
  EXPECT_EQ(f.reader.blockConsumed(), 17);
  EXPECT_EQ(f.reader.totalConsumed(), 17);
}

TEST(DemoReader, DecodesFloatsByTheirOwnFormula) {
  struct Case {
    uint32_t word;
    double value;
  };
  // The words with exponent field 0 differ from IEEE 754: 0x80000000 gives -2^-127 instead of
  // negative zero, and only the all-zero word gives 0.
  const Case cases[] = {
      {0x3F800000, 1.0},
      {0xC0490FDB, -3.1415927410125732},
      {0x42700000, 60.0},
      {0x00000000, 0.0},
      {0x80000000, -std::ldexp(1.0, -127)},
      {0x00000001, std::ldexp(1.0 + 1.0 / 8388608.0, -127)},  // not a subnormal
      {0x7F7FFFFF, 3.4028234663852886e38},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeFloat(c.word), c.value) << std::hex << c.word;
  EXPECT_TRUE(std::isinf(DecodeFloat(0x7F800000)));
  EXPECT_TRUE(std::isinf(DecodeFloat(0xFF800000)) && DecodeFloat(0xFF800000) < 0);
  EXPECT_TRUE(std::isnan(DecodeFloat(0x7FC00000)));

  Fixture f(Bytes({0xDB, 0x0F, 0x49, 0xC0}));
  EXPECT_EQ(f.reader.ReadFloat(), -3.1415927410125732);
}

TEST(DemoReader, ValuesStraddleTheEndOfAChunk) {
  // The filler leaves two bytes of the first chunk, so the four-byte value takes 01 02 from there
  // and 03 04 from the second chunk, which holds three bytes.
  std::string bytes(kChunkSize - 2, 'x');
  bytes += Bytes({0x01, 0x02, 0x03, 0x04, 0x05});
  Fixture f(bytes);
  for (int64_t i = 0; i < kChunkSize - 2; ++i) f.reader.ReadByte();
  EXPECT_EQ(f.reader.chunkCount(), 1);
  EXPECT_EQ(f.reader.ReadLong(), 0x04030201);
  EXPECT_EQ(f.reader.chunkCount(), 2);
  EXPECT_EQ(f.reader.ReadByte(), 5);
  EXPECT_EQ(f.reader.totalConsumed(), kChunkSize + 3);
  EXPECT_EQ(f.source.requests, (std::vector<int64_t>{kChunkSize, 3}));
}

TEST(DemoReader, ValueEndingOnTheLastByteOfAChunkLoadsNothing) {
  std::string bytes(kChunkSize - 2, 'x');
  bytes += Bytes({0x34, 0x12, 0x09});
  Fixture f(bytes);
  for (int64_t i = 0; i < kChunkSize - 2; ++i) f.reader.ReadByte();
  // Exactly two bytes are left, which is enough, so the second chunk is loaded only by the
  // ReadByte() that follows.
  EXPECT_EQ(f.reader.ReadShort(), 0x1234);
  EXPECT_EQ(f.reader.chunkCount(), 1);
  EXPECT_EQ(f.reader.ReadByte(), 9);
  EXPECT_EQ(f.reader.chunkCount(), 2);
}

TEST(DemoReader, FileOfTwoWholeChunksEndsWithAReadError) {
  std::string bytes(2 * kChunkSize, 'a');
  bytes[kChunkSize] = 'b';
  Fixture f(bytes);
  for (int64_t i = 0; i < kChunkSize; ++i) f.reader.ReadByte();
  EXPECT_EQ(f.reader.ReadByte(), 'b');
  for (int64_t i = 1; i < kChunkSize; ++i) f.reader.ReadByte();
  EXPECT_EQ(f.source.requests, (std::vector<int64_t>{kChunkSize, kChunkSize}));
  // The size is a multiple of the chunk size, so the third load computes 0 bytes to read and fails
  // without asking the source, whose request list stays at two.
  EXPECT_EQ(ReadErrorCode([&] { f.reader.ReadByte(); }), kDiskReadError);
}

TEST(DemoReader, EveryReadPastTheEndIsAReadError) {
  EXPECT_EQ(ReadErrorCode([] { Fixture f(Bytes({1, 2, 3})); f.reader.ReadLong(); }), kDiskReadError);
  EXPECT_EQ(ReadErrorCode([] { Fixture f(Bytes({'a', 'b'})); f.reader.ReadString(); }), kDiskReadError);
  EXPECT_EQ(ReadErrorCode([] { Fixture f(Bytes({'-', '1'})); f.reader.SkipHeaderLine(); }), kDiskReadError);
  // The 20 bytes are used up by the 16-byte block header and one long, so the last ReadByte() is
  // the one that fails.
  EXPECT_EQ(ReadErrorCode([] { Fixture f(std::string(20, 0)); f.reader.ReadBlockHeader(); f.reader.ReadLong(); f.reader.ReadByte(); }),
            kDiskReadError);
  // An empty file has nothing to load at all.
  EXPECT_EQ(ReadErrorCode([] { Fixture f(""); }), kDiskReadError);
}

TEST(DemoReader, FileShorterThanItsListedSizeIsAReadError) {
  MemorySource source("abc");
  // The reader is told 10 bytes but the source holds 3, so the first request comes back short.
  DemoReader reader(source, 10, "test.dem");
  EXPECT_EQ(ReadErrorCode([&] { reader.LoadNextChunk(); }), kDiskReadError);
}

TEST(DemoReader, LongStringsAreCutAt255Characters) {
  std::string text(300, 'q');
  Fixture f(text + std::string(1, '\0') + "z");
  EXPECT_EQ(f.reader.ReadString(), std::string(255, 'q'));
  // All 300 characters and the zero byte count as consumed, although only 255 are kept. No block
  // header was read, so the count runs from the start of the file.
  EXPECT_EQ(f.reader.blockConsumed(), 301);
  EXPECT_EQ(f.reader.ReadByte(), 'z');
}

TEST(DemoReader, StringStraddlingChunks) {
  std::string bytes(kChunkSize - 3, 'x');
  bytes += "abcdef";
  bytes += '\0';
  Fixture f(bytes);
  for (int64_t i = 0; i < kChunkSize - 3; ++i) f.reader.ReadByte();
  EXPECT_EQ(f.reader.ReadString(), "abcdef");
  // "abc" ends the first chunk; "def" and the zero byte are the four bytes taken from the second.
  EXPECT_EQ(f.reader.totalConsumed(), kChunkSize + 4);
}

TEST(DemoReader, HeaderLineAndBlockHeaderCounters) {
  std::string bytes = Bytes({0x2D, 0x31, 0x0A});
  // Block size 5, then the singles 0x3F800000, 0 and 0x42700000, which are 1, 0 and 60, and one
  // message byte. Reading the header does not check that five message bytes follow.
  bytes += Bytes({5, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x70, 0x42, 1});
  Fixture f(bytes);
  int polls = 0;
  f.reader.SkipHeaderLine([&] { ++polls; });
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(f.reader.totalConsumed(), 3);
  BlockHeader header = f.reader.ReadBlockHeader();
  EXPECT_EQ(header.blockSize, 5);
  EXPECT_EQ(header.viewAngles[0], 1.0);
  EXPECT_EQ(header.viewAngles[1], 0.0);
  EXPECT_EQ(header.viewAngles[2], 60.0);
  EXPECT_EQ(f.reader.blockConsumed(), 0);
  // 3 bytes of header line and 16 of block header.
  EXPECT_EQ(f.reader.totalConsumed(), 19);
  f.reader.ReadByte();
  EXPECT_EQ(f.reader.blockConsumed(), 1);
}

}  // namespace
}  // namespace demotools
