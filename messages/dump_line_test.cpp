#include "messages/dump_line.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/numbers.h"

namespace demotools {
namespace {

std::string Written(void (*write)(LineText&, int), int value) {
  char buffer[64];
  LineText line(buffer);
  write(line, value);
  return std::string(buffer, line.end());
}

// The integer paths of coords and angles give FormatFixed's text of the decoded value, for every
// raw value there is.
TEST(LineTextTest, WholeCoordsAndAnglesMatchFormatFixed) {
  for (int raw = -32768; raw <= 32767; ++raw) {
    const std::string got = Written(
        [](LineText& line, int v) { line.WholeCoord(static_cast<int16_t>(v)); }, raw);
    ASSERT_EQ(got, FormatFixed(raw * 0.125, 0, 0)) << raw;
  }
  for (int raw = 0; raw <= 255; ++raw) {
    const std::string got =
        Written([](LineText& line, int v) { line.WholeAngle(static_cast<uint8_t>(v)); }, raw);
    ASSERT_EQ(got, FormatFixed(raw / 256.0 * 360.0, 0, 0)) << raw;
  }
}

TEST(LineTextTest, IntegersMatchFormatInteger) {
  for (int v : {0, 7, 10, 99, 100, 999, 1000, 9999, 10000, 65535, 99999, 100000, 2147483647,
                -1, -99999, -100000, -2147483647 - 1}) {
    ASSERT_EQ(Written([](LineText& line, int x) { line.Integer(x); }, v), FormatInteger(v, 0));
  }
}

// A line goes to the output whole, through the output's own buffer or beside it, and the output
// passes its buffer on at the same points as for a line written in one piece.
TEST(DumpLineTest, LinesReachTheOutputWholeWhereverTheyAreBuilt) {
  StringSink viaLines;
  StringSink viaWrites;
  TextOutput lines(viaLines, "lines");
  TextOutput writes(viaWrites, "writes");
  DumpLine line(lines);
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string text = std::string(static_cast<size_t>(i % 300), 'a') + std::to_string(i);
    LineText l = line.Start("x ");
    l.Text(text);
    line.Finish(l);
    writes.Write("x " + text + "\r\n");
    ASSERT_EQ(viaLines.bytes.size(), viaWrites.bytes.size()) << i;
    expected += "x " + text + "\r\n";
  }
  lines.Flush();
  EXPECT_EQ(viaLines.bytes, expected);
}

}  // namespace
}  // namespace demotools
