/*
 * Checks the number helpers in two ways: tables that pair hand-picked values with the exact result
 * wanted, and long runs that compare a fast form with its plain form. RoundWhole must equal
 * RoundTo bit for bit, and AppendFixed must give the same text as AppendFixedReference. The random
 * generators start from constant seeds, so a failing value comes up again on the next run.
 */
#include "support/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace demotools {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// -0.0 compares equal to 0.0, so it must give 0, while 1e-300 must give 1: there is no tolerance
// around zero.
TEST(SignTest, NegativeZeroCountsAsZero) {
  EXPECT_EQ(Sign(-0.0001), -1);
  EXPECT_EQ(Sign(0.0), 0);
  EXPECT_EQ(Sign(-0.0), 0);
  EXPECT_EQ(Sign(1e-300), 1);
  EXPECT_EQ(Sign(-kInf), -1);
}

TEST(PowerTest, ZeroBaseAndZeroExponent) {
  // A zero base wins over a zero exponent, unlike std::pow, which gives 1 here.
  EXPECT_EQ(Power(0, 0), 0.0);
  EXPECT_EQ(Power(0, 3), 0.0);
  EXPECT_EQ(Power(7, 0), 1.0);
  EXPECT_EQ(Power(10, 0), 1.0);
  // Ordinary powers may be off in the last bits; the special cases above must be exact.
  EXPECT_NEAR(Power(10, 3), 1000.0, 1e-9);
  EXPECT_NEAR(Power(10, -2), 0.01, 1e-15);
}

TEST(RoundToTest, HalvesGoAwayFromZeroAndZeroIsUnsigned) {
  struct Case {
    double x;
    uint8_t n;
    double want;
  };
  // The added 0.500001 puts the threshold slightly below a half: 0.4999995 becomes 1.0000005 and
  // truncates to 1, while 0.4999985 becomes 0.9999995 and truncates to 0. The values 1e300 and
  // -9.3e18 lie outside the signed 64-bit range.
  const Case cases[] = {
      {2.5, 0, 3},          {-2.5, 0, -3},      {0.4999995, 0, 1},   {0.4999985, 0, 0},
      {99.5, 0, 100},       {-0.3, 0, 0},       {-0.0, 0, 0},        {1e300, 0, 1e300},
      {-9.3e18, 0, -9.3e18}, {1.25, 1, 1.3},    {-1.24, 1, -1.2},
  };
  for (const Case& c : cases) {
    const double got = RoundTo(c.x, c.n);
    // The tolerance scales with the wanted value, so a wanted 0 must be met exactly.
    EXPECT_NEAR(got, c.want, std::fabs(c.want) * 1e-15) << c.x << " to " << int{c.n};
    // The comparison above accepts -0.0 as 0, so the sign bit needs its own check.
    EXPECT_FALSE(got == 0 && std::signbit(got)) << c.x;
  }
}

TEST(RoundToTest, RoundWholeIsRoundToWithoutDecimals) {
  std::mt19937_64 random(17);
  // 4503599627370495 is 2^52 - 1, which RoundWhole still converts through an integer; from 2^52
  // on, and for the infinities, it hands over to RoundTo.
  std::vector<double> values = {0.0, -0.0, 0.499999, 0.4999989, 0.5, -0.5, 99.4999989, 99.5,
                                4503599627370495.0, 4503599627370496.0, -1e300, kInf, -kInf};
  for (int i = 0; i < 100000; ++i) {
    // Fractions scaled to 0 up to just below 100.
    values.push_back(static_cast<double>(random() % 1000000007) / 1000000007.0 * 100.0);
    // The shift leaves 53 random bits, as many as a double holds exactly. Scaling by 2^-80 to 2^39
    // then spreads the magnitudes over both sides of the 2^52 limit, with alternating signs.
    const double mantissa = static_cast<double>(random() >> 11);
    values.push_back(std::ldexp(mantissa, static_cast<int>(random() % 120) - 80) * (i % 2 ? 1 : -1));
  }
  for (double x : values) {
    const double want = RoundTo(x, 0);
    const double got = RoundWhole(x);
    // Comparing the bits also tells 0.0 from -0.0, which an ordinary comparison would let pass.
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << std::hexfloat << x;
  }
  EXPECT_TRUE(std::isnan(RoundWhole(kNaN)));
}

// -0.3 gives "0" here, because the value is rounded first and loses its sign; FormatFixed keeps
// the sign and gives "-0" for the same value.
TEST(FormatWholeNumberTest, Table) {
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {
      {2.5, "3"},          {-2.5, "-3"},        {-0.3, "0"},          {0.4999995, "1"},
      {0.4999985, "0"},    {99.5, "100"},       {0, "0"},             {-0.0, "0"},
      {-0.5, "-1"},        {66.666666, "67"},   {2147483648.0, "2147483648"},
      // beyond eleven significant digits and beyond the 64-bit range: eleven digits, then zeros
      {123456789012345.0, "123456789010000"},
      {1e20, "100000000000000000000"},
      {-1.5e19, "-15000000000000000000"},
      {kInf, "Inf"},       {-kInf, "-Inf"},     {kNaN, "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatWholeNumber(c.x), c.want) << c.x;
}

struct FixedCase {
  double x;
  int width;
  int decimals;
  const char* want;
};

// Only the first dropped digit decides. 0.015625 to five decimals drops a 5 and becomes 0.01563;
// 0.45 to none drops a 4 and becomes 0. A negative value keeps its "-" even when all its printed
// digits are zero.
TEST(FormatFixedTest, RoundsHalfAwayFromZeroOnTheDecimalDigits) {
  const FixedCase cases[] = {
      {0.0625, 0, 3, "0.063"},  // a binary tie: "%.3f" would give 0.062
      {2.8125, 0, 3, "2.813"},
      {-0.0625, 0, 3, "-0.063"},
      {0.0004, 0, 3, "0.000"},
      {-0.0004, 0, 3, "-0.000"},
      {2.4, 7, 3, "  2.400"},
      {22.5, 0, 0, "23"},
      {0.96, 0, 1, "1.0"},
      {9.96, 0, 1, "10.0"},
      {0.00123, 0, 5, "0.00123"},
      {0.015625, 0, 5, "0.01563"},
      {12, 0, 5, "12.00000"},
      {10, 0, 0, "10"},
      {1000, 0, 2, "1000.00"},
      {359.6484375, 0, 3, "359.648"},
      {0.05, 0, 0, "0"},
      {0.5, 0, 0, "1"},
      {0.45, 0, 0, "0"},
      {-0.3, 0, 0, "-0"},
      {-22.5, 0, 0, "-23"},
      {0, 0, 0, "0"},
      {0, 0, 3, "0.000"},
      {-0.0, 0, 3, "0.000"},  // a negative zero is zero, not a negative value
      {1e-300, 0, 11, "0.00000000000"},
      {-1e-300, 0, 11, "-0.00000000000"},
      {0.0000000000051, 0, 11, "0.00000000001"},
      {0.000000000005, 0, 11, "0.00000000000"},  // the double is 4.99999...e-12
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.width, c.decimals), c.want) << c.x << " d=" << c.decimals;
  }
}

// Digits past the eleventh are printed as zeros. 123456789.123456 has nine digits before the
// point, so two decimals survive and the other three are 0. FLT_MAX begins 34028234663|8, which
// rounds to 34028234664 before the zeros follow.
TEST(FormatFixedTest, KeepsAtMostElevenSignificantDigits) {
  const FixedCase cases[] = {
      {123456789.123456, 0, 5, "123456789.12000"},
      {1.23456789012345, 0, 11, "1.23456789010"},
      {0.123456789012345, 0, 11, "0.12345678901"},
      {99999999999.5, 0, 0, "100000000000"},   // the carry adds a twelfth digit
      {99999999999.4, 0, 0, "99999999999"},
      {12345678901234567.0, 0, 2, "12345678901000000.00"},
      {FLT_MAX, 0, 0, "340282346640000000000000000000000000000"},
      {-FLT_MAX, 0, 1, "-340282346640000000000000000000000000000.0"},
      {1e38, 0, 0, "100000000000000000000000000000000000000"},
      {1.401298464324817e-45, 0, 11, "0.00000000000"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.width, c.decimals), c.want) << c.x << " d=" << c.decimals;
  }
}

TEST(FormatFixedTest, TwelveDigitsAreTruncatedNotRounded) {
  // 0.4999999999996 starts 0.499999999999|6: rounding the twelve digits first would give 1.
  EXPECT_EQ(FormatFixed(0.4999999999996, 0, 0), "0");
  // To one decimal the first dropped digit is the 4 in the hundredths place, so the nines after it
  // must not carry into it.
  EXPECT_EQ(FormatFixed(0.04999999999996, 0, 1), "0.0");
  EXPECT_EQ(FormatFixed(2.4999999999996, 0, 0), "2");
}

// A count above 11 acts as 11 and a negative one as 0, so 2.5 with -1 decimals rounds to "3".
TEST(FormatFixedTest, DecimalsAreClampedToZeroThroughEleven) {
  EXPECT_EQ(FormatFixed(1.0 / 3, 0, 12), "0.33333333333");
  EXPECT_EQ(FormatFixed(1.0 / 3, 0, 200), "0.33333333333");
  EXPECT_EQ(FormatFixed(2.5, 0, -1), "3");
}

// A width that is negative or shorter than the text adds nothing. The texts for values that are
// not finite are padded like numbers, and NaN shows no sign even when negated.
TEST(FormatFixedTest, WidthPadsOnTheLeftButNeverCutsAndStopsAt255) {
  const FixedCase cases[] = {
      {-1.5, 6, 1, "  -1.5"},
      {-1.5, 4, 1, "-1.5"},
      {-1.5, 2, 1, "-1.5"},
      {12345, -3, 0, "12345"},
      {kInf, 5, 0, "  Inf"},
      {-kInf, 0, 3, "-Inf"},
      {kNaN, 4, 3, " NaN"},
      {-kNaN, 0, 3, "NaN"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.width, c.decimals), c.want) << c.x << " w=" << c.width;
  }
  // A width of 300 acts as 255: 254 blanks and the one digit.
  EXPECT_EQ(FormatFixed(1, 300, 0), std::string(254, ' ') + "1");
}

// The full text would have 322 characters: the sign, 309 integer digits, the point and 11
// decimals. The cut drops the right end, leaving the sign, eleven significant digits and 243
// zeros.
TEST(FormatFixedTest, HugeDoublesAreCutAt255Characters) {
  const std::string text = FormatFixed(-DBL_MAX, 0, 11);
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 12), "-17976931349");
  EXPECT_EQ(text.substr(12), std::string(243, '0'));
  EXPECT_EQ(FormatFixed(DBL_MAX, 400, 0).size(), 255u);
}

// Existing text must stay in front, and a second append must continue right after the first.
TEST(AppendFixedTest, AppendsWhatFormatFixedGives) {
  std::string line = "x=";
  AppendFixed(line, -0.0625, 3);
  line += ',';
  AppendFixed(line, 22.5, 0);
  EXPECT_EQ(line, "x=-0.063,23");
}

// Eleven significant digits are kept, rounded on the twelfth. 999.999999999 is twelve nines, so
// the carry runs through all the digits and raises the exponent from 2 to 3. Values that are not
// finite get no leading blank.
TEST(FormatExponentTest, Table) {
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {
      {0, " 0.0000000000E+00"},
      {-0.0, " 0.0000000000E+00"},
      {128, " 1.2800000000E+02"},
      {-64, "-6.4000000000E+01"},
      {0.001, " 1.0000000000E-03"},
      {1, " 1.0000000000E+00"},
      {0.0625, " 6.2500000000E-02"},
      {1.0 / 3, " 3.3333333333E-01"},
      {2.0 / 3, " 6.6666666667E-01"},
      {999.999999999, " 1.0000000000E+03"},   // the rounding carries into the exponent
      {9.99999999995, " 1.0000000000E+01"},
      {9.99999999994999, " 9.9999999999E+00"},
      {1.0000000000499998, " 1.0000000000E+00"},  // 1.00000000004999978...: the twelfth digit is a 4
      {FLT_MAX, " 3.4028234664E+38"},
      {1e-39, " 1.0000000000E-39"},
      {1.401298464324817e-45, " 1.4012984643E-45"},
      {1e100, " 1.0000000000E+100"},
      {-DBL_MAX, "-1.7976931349E+308"},
      {5e-324, " 4.9406564584E-324"},
      {kInf, "Inf"},
      {-kInf, "-Inf"},
      {kNaN, "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatExponent(c.x), c.want) << c.x;
  std::string line = "v ";
  AppendExponent(line, -64);
  EXPECT_EQ(line, "v -6.4000000000E+01");
}

// INT32_MIN is the critical value: its magnitude, 2147483648, does not fit in an int32_t, so
// negating it in that type would overflow.
TEST(FormatIntegerTest, FullRangeAndWidth) {
  struct Case {
    int32_t v;
    int width;
    const char* want;
  };
  const Case cases[] = {
      {-3, 0, "-3"},
      {42, 5, "   42"},
      {0, 0, "0"},
      {0, 3, "  0"},
      {12345, 2, "12345"},
      {INT32_MAX, 0, "2147483647"},
      {INT32_MIN, 0, "-2147483648"},
      {INT32_MIN, 12, " -2147483648"},
      {-7, -1, "-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatInteger(c.v, c.width), c.want) << c.v;
  // The padded length stops at 255 here too, whatever the width.
  EXPECT_EQ(FormatInteger(5, 1000), std::string(254, ' ') + "5");
  std::string line = "id ";
  AppendInteger(line, INT32_MIN);
  AppendInteger(line, 0);
  // The final 0 is the second number, appended without a separator.
  EXPECT_EQ(line, "id -21474836480");
}

// The fast digit path must give the text of the full decimal expansion for every value it takes.
TEST(AppendFixedTest, FastPathMatchesFullExpansion) {
  std::mt19937_64 random(20240611);
  // The generator is captured by reference, so each check also draws from the sequence that
  // supplies the values; adding or removing a check changes all later values. A failed ASSERT_EQ
  // leaves only this lambda, and the loop below goes on.
  auto check = [&random](double x) {
    // Three fixed counts and a random one from 0 to 11.
    for (int decimals : {0, 3, 5, static_cast<int>(random() % 12)}) {
      std::string fast;
      std::string reference;
      AppendFixed(fast, x, decimals);
      AppendFixedReference(reference, x, decimals);
      ASSERT_EQ(fast, reference) << std::hexfloat << x << " d=" << decimals;
    }
  };
  for (int i = 0; i < 5000; ++i) {
    const uint64_t r = random();
    // Different bit ranges of one draw feed the different kinds of value; the low 16 bits, read as
    // signed and divided by 8, cover -4096 to 4095.875.
    const int16_t word = static_cast<int16_t>(r & 0xFFFF);
    const uint8_t byte = static_cast<uint8_t>(r >> 16);
    check(word / 8.0);                                          // coords
    check(byte * 360.0 / 256.0);                                // angles
    check(byte / 255.0);
    check(byte / 64.0 - word / 16.0);
    check(static_cast<double>(static_cast<int32_t>(r >> 32)));  // whole numbers
    // Any 32 bits form some float, including infinities and NaNs, which are skipped.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(r >> 24));
    if (std::isfinite(f)) check(f);                             // IEEE singles, every exponent
    // Adding 1 keeps the divisor between 1 and 256, never zero.
    check(static_cast<double>(word) / (byte + 1));              // ratios
    // 53 random bits scaled by 2^-150 to 2^49.
    check(std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 200) - 150));
    if (i % 10 == 0) {                                          // doubles, every exponent
      const double d = std::bit_cast<double>(random());
      if (std::isfinite(d)) check(d);
    }
  }
}


// Values at the edges of the binary path: just either side of 10^(11 - d), halves, the smallest
// magnitudes and the integers of 53 bits.
TEST(AppendFixedTest, EdgesOfTheBinaryPathMatchFullExpansion) {
  std::vector<double> values = {0.5, 1.5, 2.5, 0.0005, 0.0015, 0.0025, 4095.875, -4096.0,
                                5e-324, -5e-324, DBL_MIN, 1e-300, 0x1p52, 0x1p53 - 1};
  for (int d = 0; d <= 11; ++d) {
    // Below this limit a value with d decimals needs at most eleven digits; for d = 3 the limit is
    // 10^8.
    const double limit = std::pow(10.0, 11 - d);
    // For d = 0, limit - 0.5 is 99999999999.5, whose rounding carries into a twelfth digit.
    for (double x : {limit, std::nextafter(limit, 0.0), limit - 0.5, limit / 2}) {
      values.push_back(x);
      values.push_back(-x);
    }
    // Odd multiples of half a unit in the last kept decimal, such as 0.0015 for d = 3. For d = 0
    // they are exact ties; for larger d the nearest double may lie just above or below the tie.
    for (int k = 1; k < 40; ++k) values.push_back((2 * k + 1) * 0.5 * std::pow(10.0, -d));
  }
  for (double x : values) {
    // Every value runs with every count, not just the one it was built for; -1 and 12 reach the
    // clamping.
    for (int d = -1; d <= 12; ++d) {
      std::string fast;
      std::string reference;
      AppendFixed(fast, x, d);
      AppendFixedReference(reference, x, d);
      ASSERT_EQ(fast, reference) << std::hexfloat << x << " d=" << d;
    }
  }
}
}  // namespace
}  // namespace demotools
