#include "support/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace demotools {
namespace {

// The bytes that `write` puts into a text file of the view.
std::string Written(TextView view, const std::function<void(TextOutput&)>& write) {
  StringSink sink;
  TextOutput out(sink, "test", view);
  write(out);
  out.Flush();
  return sink.bytes;
}

TEST(TextOutputView, EachPieceAsEachViewWritesIt) {
  struct Case {
    const char* what;
    std::function<void(TextOutput&)> write;
    std::string codePage437;
    std::string utf8;
  };
  const Case cases[] = {
      {"fixed text and line ends",
       [](TextOutput& out) {
         out.Line("Total Time: 5:00");
         out.Put('|');
         out.EndLine();
       },
       "Total Time: 5:00\r\n|\r\n", "Total Time: 5:00\n|\n"},
      {"a coloured name",
       [](TextOutput& out) { out.DemoText("\xc2\xef\xe2 x"); },
       "\xc2\xef\xe2 x", "Bob x"},
      {"the special glyphs",
       [](TextOutput& out) { out.DemoText(std::string("\x10\x12\x11\x00\x0d\x7f\x9d\x9e\x9f", 9)); },
       std::string("\x10\x12\x11\x00\x0d\x7f\x9d\x9e\x9f", 9), "[0].><<=>"},
      {"a print's line feed, and its coloured twin inside a line",
       [](TextOutput& out) { out.DemoText("a\x8a" "b\n"); },
       "a\x8a" "b\n", "a_b\n"},
      {"the graph glyphs and a blank",
       [](TextOutput& out) {
         for (char glyph : {'\xb1', '\xb0', '\x02', '\xfa', ' ', '|'}) out.Glyph(glyph);
       },
       "\xb1\xb0\x02\xfa |", "\u2592\u2591\u263b\u00b7 |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(TextView::kCodePage437, c.write), c.codePage437) << c.what;
    EXPECT_EQ(Written(TextView::kUtf8, c.write), c.utf8) << c.what;
  }
}

TEST(TextOutputView, EveryDemoByteIsOnePrintableCharacterAndOnlyByte10EndsALine) {
  for (int b = 0; b < 256; ++b) {
    const char c = Utf8ViewChar(static_cast<uint8_t>(b));
    if (b == 10) {
      EXPECT_EQ(c, '\n');
    } else {
      EXPECT_TRUE(c >= 32 && c < 127) << b;
    }
  }
}

// Line ends written through every path: a line built in the buffer, large texts that pass the
// buffer by, and a line end split by a flush all come out as LF, and nothing else is lost.
TEST(TextOutputView, Utf8LineEndsSurviveFlushesAndLargeWrites) {
  const std::string big(200000, 'x');
  auto write = [&](TextOutput& out) {
    for (int i = 0; i < 70000; ++i) out.Line("ab");
    out.Write(big + "\r\n" + big);
    out.Put('\r');
    out.Flush();
    out.Put('\n');
    out.EndLine();
  };
  std::string expected;
  for (int i = 0; i < 70000; ++i) expected += "ab\n";
  expected += big + "\n" + big + "\n\n";
  EXPECT_EQ(Written(TextView::kUtf8, write), expected);

  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Written(TextView::kCodePage437, write), crlf);
}

}  // namespace
}  // namespace demotools
