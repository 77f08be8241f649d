/*
 * Checks the truncated leading digits of doubles three ways: against fixed expectations, against
 * the C library's own expansion, and one path against the other. The full expansion is compared
 * with the library first and then serves as the reference for the fast path, whose refusals are
 * accepted there. A separate test pins which magnitudes the fast path must take or refuse.
 */
#include "support/leading_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace demotools {
namespace {

// The twelve leading digits as the C library's exact "%e" expansion shows them.
LeadingDigits LibraryDigits(double x) {
  char text[1100];
  std::snprintf(text, sizeof text, "%.800e", std::fabs(x));  // every digit of a double, no rounding
  LeadingDigits lead;
  std::string digits;
  const char* p = text;
  // Needs a finite x: "inf" and "nan" hold no 'e' to stop this loop.
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && digits.size() < 12) digits.push_back(*p);
  }
  lead.digits = std::stoull(digits);
  lead.exponent = std::atoi(p + 1);
  if (lead.digits == 0) lead.exponent = 0;
  return lead;
}

void ExpectSame(const LeadingDigits& got, const LeadingDigits& want, double x) {
  EXPECT_EQ(got.digits, want.digits) << std::hexfloat << x;
  EXPECT_EQ(got.exponent, want.exponent) << std::hexfloat << x;
}

TEST(LeadingDigitsTest, TruncatesTheExactExpansion) {
  struct Case {
    double x;
    uint64_t digits;
    int exponent;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 100000000000, 0},
      {-64, 640000000000, 1},
      {0.0625, 625000000000, -2},
      {0.96, 959999999999, -1},  // 0.95999999999999996447...
      {0.1, 100000000000, -1},   // 0.10000000000000000555...
      {2.0 / 3, 666666666666, -1},
      {FLT_MAX, 340282346638, 38},
      {DBL_MAX, 179769313486, 308},
      {5e-324, 494065645841, -324},
  };
  for (const Case& c : cases) {
    ExpectSame(ExactLeadingDigits(c.x), {c.digits, c.exponent}, c.x);
    // The last two rows lie outside the fast path, so here they go through its fallback.
    ExpectSame(LeadingDigitsOf(c.x), {c.digits, c.exponent}, c.x);
  }
}

TEST(LeadingDigitsTest, FastPathCoversTheDumpedValues) {
  LeadingDigits lead;
  // The odd step brings up every eighth as a fraction.
  for (int v = -32768; v < 32768; v += 7) EXPECT_TRUE(FastLeadingDigits(v / 8.0, lead)) << v;
  for (int b = 0; b < 256; ++b) {
    EXPECT_TRUE(FastLeadingDigits(b * 360.0 / 256.0, lead)) << b;
    EXPECT_TRUE(FastLeadingDigits(b / 255.0, lead)) << b;
  }
  EXPECT_TRUE(FastLeadingDigits(0.1f, lead));
  // Close to the lower limit: the binary exponent -34 gives the estimate -11 and the scale 27, the
  // largest power of five in the table.
  EXPECT_TRUE(FastLeadingDigits(1e-10f, lead));
  EXPECT_TRUE(FastLeadingDigits(FLT_MAX, lead));
  EXPECT_TRUE(FastLeadingDigits(2147483647.0, lead));
  // Powers of ten sit on the boundary between the two digit counts of the scaled value.
  double power = 1;
  // For example, 1 scales to 10^16 and keeps the estimate 0, while 10 also has the estimate 0,
  // scales to 10^17 and takes the exponent 1. Up to 10^22 each power is exact in a double.
  for (int k = 0; k <= 22; ++k, power *= 10) {
    ASSERT_TRUE(FastLeadingDigits(power, lead)) << k;
    ExpectSame(lead, {100000000000, k}, power);
  }
  EXPECT_FALSE(FastLeadingDigits(1e-39, lead));
  EXPECT_FALSE(FastLeadingDigits(1e100, lead));
}

TEST(LeadingDigitsTest, BothPathsMatchTheLibraryExpansion) {
  std::mt19937_64 random(77);
  auto check = [](double x) {
    const LeadingDigits exact = ExactLeadingDigits(x);
    ExpectSame(exact, LibraryDigits(x), x);
    LeadingDigits fast;
    if (FastLeadingDigits(x, fast)) ExpectSame(fast, exact, x);
  };
  for (int i = 0; i < 20000; ++i) {
    const uint64_t r = random();
    const float f = std::bit_cast<float>(static_cast<uint32_t>(r));
    if (std::isfinite(f)) check(f);
    // 53 random bits convert without rounding; the exponents run from -170 to 69, so both paths
    // get values.
    check(std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 240) - 170));
    // The added 1 keeps the divisor from being zero.
    check(static_cast<double>(static_cast<int32_t>(r >> 32)) / static_cast<double>((r & 0xFFFF) + 1));
    if (i % 20 == 0) {
      const double d = std::bit_cast<double>(random());
      if (std::isfinite(d)) check(d);
    }
  }
}

}  // namespace
}  // namespace demotools
