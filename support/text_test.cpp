/*
 * Checks the text helpers mostly through tables of inputs and expected strings. The cases sit at
 * the edges: empty and all-blank texts, width 0 and width 255, bytes beside and above the ASCII
 * letters, and the extreme integer values of both time formats.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace demotools {
namespace {

TEST(TrimLeftTest, RemovesOnlyLeadingSpaces) {
  EXPECT_EQ(TrimLeft(""), "");
  EXPECT_EQ(TrimLeft("   "), "");
  EXPECT_EQ(TrimLeft("  a b "), "a b ");
  EXPECT_EQ(TrimLeft("\tx"), "\tx");  // only byte 32 is a blank
  EXPECT_EQ(TrimLeft(" \x80"), "\x80");
}

TEST(PadTest, PadsToWidthAndNeverCuts) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The calls run while the table is built; the loop only compares the stored results.
  const Case cases[] = {
      {PadRight("abc", 2), "abc"},
      {PadRight("", 3), "   "},
      {PadRight("ab", 4), "ab  "},
      {PadRight(" a", 0), " a"},
      {PadLeft("7", 3), "  7"},
      {PadLeft("abc", 3), "abc"},
      {PadLeft("", 0), ""},
      {PadLeftWith(" 5", 2, '0'), "05"},
      {PadLeftWith("123", 2, '0'), "123"},
      {PadLeftWith("   ", 2, '0'), "00"},
      {PadLeftWith("  ab", 4, '*'), "**ab"},  // the spaces go before the width is measured
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(PadTest, FullWidthTextStaysWithinLimit) {
  // 255 is both the largest uint8_t and kMaxText, so padding reaches the limit exactly and nothing
  // may be lost.
  EXPECT_EQ(PadLeft("x", 255), std::string(254, ' ') + "x");
  EXPECT_EQ(PadRight(std::string(255, 'a'), 255).size(), 255u);
  EXPECT_EQ(PadLeftWith("", 255, '0'), std::string(255, '0'));
}

TEST(UpperCaseTest, RaisesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("abZ9_x"), "ABZ9_X");
  EXPECT_EQ(UpperCase("`az{"), "`AZ{");  // the bytes around a..z stay
  // In Latin-1 0xe1 is a lower-case letter, so a conversion that followed such a locale would
  // change it. The q also ends the escape before it; a letter from a to f would be read as part of
  // the hex number.
  const std::string high = "\x80\xe1\xff\xa0q";
  EXPECT_EQ(UpperCase(high), "\x80\xe1\xff\xa0Q");
  // The explicit length keeps the bytes from the zero on, which a plain literal would drop.
  EXPECT_EQ(UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
  // A long command-line parameter keeps every byte.
  EXPECT_EQ(UpperCase(std::string(300, 'd')), std::string(300, 'D'));
}

TEST(FormatTimeTest, MinutesGrowPastAnHour) {
  struct Case {
    int32_t seconds;
    const char* want;
  };
  // The largest count splits into 35791394 * 60 + 7, so the minutes take eight digits and the
  // seconds still get their zero.
  const Case cases[] = {
      {0, "0:00"},     {59, "0:59"},          {60, "1:00"},
      {65, "1:05"},    {3725, "62:05"},       {600, "10:00"},
      {2147483647, "35791394:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.seconds), c.want) << c.seconds;
}

TEST(FormatTimeTest, NegativeCountsDoNotFail) {
  // Quotient and remainder both carry the sign, -1 and -5, and "-5" is already two characters
  // wide, so no zero is added.
  EXPECT_EQ(FormatTime(-65), "-1:-5");
  EXPECT_FALSE(FormatTime(INT32_MIN).empty());
}

// Leap days, the turn of a century that is no leap year, times before 1970 and the clamped ends.
TEST(FormatUtcTimeTest, CivilDatesInUtc) {
  // 4107542399 and 4107542400 are neighbouring seconds that step from 28 February to 1 March, as
  // 2100 has no leap day. The INT64 ends must be clamped before any date arithmetic.
  const struct {
    int64_t seconds;
    const char* want;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {4107542399, "2100-02-28T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {1714588200, "2024-05-01T18:30:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {INT64_MIN, "0001-01-01T00:00:00Z"},
      {INT64_MAX, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatUtcTime(c.seconds), c.want) << c.seconds;
}

}  // namespace
}  // namespace demotools
