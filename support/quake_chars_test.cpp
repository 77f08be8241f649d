/*
 * Checks the readable mapping on sample texts and then on all 256 byte values, and the UTF-8
 * encoder with one code point for each encoded length.
 */
#include "support/quake_chars.h"

#include <gtest/gtest.h>

namespace demotools {
namespace {

TEST(QuakeChars, ReadableTextMapsEveryByteToOnePrintableCharacter) {
  struct Case {
    std::string demo;
    std::string readable;
  };
  // Texts that hold byte 0 need an explicit length, since a plain literal would end there. "b"
  // stands apart from "\x8a" because the escape would otherwise take it as another hex digit.
  const Case cases[] = {
      {"Bob", "Bob"},
      {"\xc2\xef\xe2", "Bob"},                    // the coloured half draws the same letters
      {std::string("\x10\x12\x1b\x11", 4), "[09]"},  // bracketed digits
      {std::string("\x00\x05\x0d\x1d\x1e\x1f\x7f", 7), "..><=><"},
      {"\x90\x92\x9b\x91\xff", "[09]<"},
      {"line\n", "line\n"},
      {"a\x8a" "b", "a_b"},  // only byte 10 itself ends a line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadableQuakeText(c.demo), c.readable) << c.readable;
  }
  // The counter is an int: a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) {
    const char c = ReadableQuakeChar(static_cast<uint8_t>(b));
    EXPECT_TRUE((c >= 32 && c < 127) || c == '\n') << b;
  }
}

TEST(QuakeChars, Utf8EncodesEachLength) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"}, {U'\u00ff', "\xc3\xbf"}, {U'\u2592', "\xe2\x96\x92"}, {U'\U0001F600', "\xf0\x9f\x98\x80"}};
  for (const auto& [c, bytes] : cases) {
    std::string out;
    AppendUtf8(out, c);
    EXPECT_EQ(out, bytes);
  }
}

}  // namespace
}  // namespace demotools
