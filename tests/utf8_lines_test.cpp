// The checks of the UTF-8 view hold real faults: they must reject what is not UTF-8 text and
// what does not show the default file line for line.

#include "tests/utf8_lines.h"

#include <gtest/gtest.h>

namespace utf8_testing {
namespace {

TEST(Utf8Lines, AcceptsOnlyUtf8TextWithLfLineEnds) {
  const auto good = Utf8Lines("a\xc2\xb7\n\xe2\x96\x92\n\n\xf0\x9f\x98\x80");
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, (std::vector<std::u32string>{U"a\u00b7", U"\u2592", U"", U"\U0001F600"}));
  for (const char* bad : {"\xb1", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                          "\xe2\x96", "\xe2\x41\x92", "a\r\n"}) {
    EXPECT_FALSE(Utf8Lines(bad)) << bad;
  }
}

TEST(Utf8ViewMismatch, FindsLinesAndColumnsThatMoved) {
  struct Case {
    std::string cp437;
    std::string utf8;
    bool shows;
  };
  const Case cases[] = {
      {"|Bob |\r\n \xb1\xfa\x02\xb0\r\n", "|Bob |\n \u2592\u00b7\u263b\u2591\n", true},
      {"|\xc2\xef\xe2 |\r\n", "|Bob |\n", true},        // a coloured name
      {"\"a\r\nb\"\r\n", "\"a>\nb\"\n", true},           // a print's own CR LF
      {"|Bob |\r\n", "|Bob|\n", false},                  // a column lost
      {"|\xc2\xef\xe2 |\r\n", "|\xc2\xef\xe2 |\n", false},  // raw bytes
      {"\xb1\r\n", "\u2591\n", false},                   // the wrong glyph
      {"a\r\nb\r\n", "a\n", false},                      // a line lost
      {"a\r\n", "a\r\n", false},                         // CR LF kept
      {"|Bob |\r\n", "|Bib |\n", false},                 // another character
      {"", "", true},
      {"a\r\n\r\nb", "a\n\nb", true},                 // an empty line, no end on the last
      {"a\r\nb", "a\nb\n", true},
      {"a\r\n", "a\n\n", false},                        // a line more
      {"a\r\nbc\r\n", "ab\nc\n", false},              // a line end moved
      {"abc\n", "ab\n", false},                        // the last byte lost, no CR to stand for
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ViewMismatch(c.cp437, c.utf8).empty(), c.shows) << c.utf8;
  }
}

}  // namespace
}  // namespace utf8_testing
