#include "support/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "support/leading_digits.h"
#include "support/text.h"

namespace demotools {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kMaxDecimals = 11;
constexpr int kMaxKeptDigits = 11;

constexpr std::array<uint64_t, 20> kPow10 = [] {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// Room for a sign, the 310 integer digits of the largest double, a point and 11 decimals.
constexpr size_t kBufferSize = 336;

char* WriteLiteral(char* p, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(p, text, n);
  return p + n;
}

char* WriteZeros(char* p, int count) {
  if (count <= 0) return p;
  std::memset(p, '0', static_cast<size_t>(count));
  return p + count;
}

using number_text::kDigitPairs;

// Exactly `count` digits of v, zero-padded on the left; written two at a time from the right.
char* WriteDigits(char* p, uint64_t v, int count) {
  int i = count;
  while (i >= 2) {
    i -= 2;
    std::memcpy(p + i, &kDigitPairs[static_cast<size_t>(v % 100) * 2], 2);
    v /= 100;
  }
  if (i == 1) p[0] = static_cast<char>('0' + v % 10);
  return p + count;
}

// The number of decimal digits of v, at least 1.
int DigitCount(uint64_t v) {
  int count = 1;
  while (count < 20 && v >= kPow10[static_cast<size_t>(count)]) ++count;
  return count;
}

// The digits of v without leading zeros; "0" for zero.
char* WriteUnsigned(char* p, uint64_t v) { return WriteDigits(p, v, DigitCount(v)); }

// 10^(11 - d): below it, the d-decimal text of a value needs no more than eleven digits.
constexpr std::array<double, kMaxDecimals + 1> kExactFixedLimit = {
    1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};

// The fixed-point text of x with d decimals (0..11) straight from its binary value, for
// |x| < 10^(11 - d), where the text keeps every digit down to the d-th decimal: those digits,
// rounded half away from zero on the first one dropped, are round(|x| x 10^d), computed exactly.
// Returns null, writing nothing, for any other x (NaN included).
char* WriteFixedExact(char* p, double x, int d) {
  if (!(std::fabs(x) < kExactFixedLimit[static_cast<size_t>(d)])) return nullptr;
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int shift = 1074;  // |x| = m / 2^shift; subnormals keep the smallest step
  if (field != 0) {
    m |= uint64_t{1} << 52;
    shift = 1075 - field;  // at least 1 below 10^11 < 2^52
  }
  // m x 10^d < 2^53 x 2^37 = 2^90, so from a shift of 92 on the product rounds to 0.
  uint64_t scaled = 0;
  if (shift < 92) {
    const Uint128 product = Uint128{m} * kPow10[static_cast<size_t>(d)];
    scaled = static_cast<uint64_t>((product + (Uint128{1} << (shift - 1))) >> shift);
  }
  if (x < 0) *p++ = '-';
  switch (d) {  // the decimals of the dump lines, with constant divisors
    case 0:
      return WriteUnsigned(p, scaled);
    case 3:
      p = WriteUnsigned(p, scaled / 1000);
      *p++ = '.';
      return WriteDigits(p, scaled % 1000, 3);
    case 5:
      p = WriteUnsigned(p, scaled / 100000);
      *p++ = '.';
      return WriteDigits(p, scaled % 100000, 5);
    default: {
      const uint64_t unit = kPow10[static_cast<size_t>(d)];
      p = WriteUnsigned(p, scaled / unit);
      *p++ = '.';
      return WriteDigits(p, scaled % unit, d);
    }
  }
}

using DigitSource = LeadingDigits (*)(double);

int ClampDecimals(int decimals) {
  return decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
}

// Writes the fixed-point text of x into buffer (kBufferSize bytes); returns its length, cut at
// kMaxText.
size_t WriteFixed(char* buffer, double x, int decimals, DigitSource digitsOf) {
  char* p = buffer;
  if (std::isnan(x)) return static_cast<size_t>(WriteLiteral(p, "NaN") - buffer);
  if (x < 0) *p++ = '-';
  if (std::isinf(x)) return static_cast<size_t>(WriteLiteral(p, "Inf") - buffer);

  const int d = ClampDecimals(decimals);
  const LeadingDigits lead = digitsOf(x);
  // Keep the digits down to the d-th decimal, at most 11 of them; the next one rounds.
  const int keep = std::min(kMaxKeptDigits, lead.exponent + d + 1);
  uint64_t kept = 0;
  int lowest = -d;  // power of ten of the last kept digit
  if (keep >= 0) {
    kept = lead.digits / kPow10[static_cast<size_t>(12 - keep)];
    if (lead.digits / kPow10[static_cast<size_t>(11 - keep)] % 10 >= 5) ++kept;
    lowest = lead.exponent - keep + 1;
  }

  if (kept == 0) {
    *p++ = '0';
    if (d > 0) {
      *p++ = '.';
      p = WriteZeros(p, d);
    }
  } else if (lowest >= 0) {
    p = WriteUnsigned(p, kept);
    p = WriteZeros(p, lowest);
    if (d > 0) {
      *p++ = '.';
      p = WriteZeros(p, d);
    }
  } else {
    // lowest >= -d, so here d > 0 and the kept digits reach into the decimals.
    const int fraction = -lowest;
    const uint64_t unit = kPow10[static_cast<size_t>(fraction)];
    p = WriteUnsigned(p, kept / unit);
    *p++ = '.';
    p = WriteDigits(p, kept % unit, fraction);
    p = WriteZeros(p, d - fraction);
  }
  const size_t length = static_cast<size_t>(p - buffer);
  return length < kMaxText ? length : kMaxText;
}

// Writes the 17-character exponent text of x into buffer (at least 24 bytes); returns its length.
size_t WriteExponent(char* buffer, double x) {
  char* p = buffer;
  if (std::isnan(x)) return static_cast<size_t>(WriteLiteral(p, "NaN") - buffer);
  if (std::isinf(x)) return static_cast<size_t>(WriteLiteral(p, x < 0 ? "-Inf" : "Inf") - buffer);
  *p++ = x < 0 ? '-' : ' ';
  uint64_t kept = 0;
  int exponent = 0;
  if (x != 0) {
    const LeadingDigits lead = LeadingDigitsOf(x);
    kept = lead.digits / 10 + (lead.digits % 10 >= 5 ? 1 : 0);
    exponent = lead.exponent;
    if (kept == kPow10[kMaxKeptDigits]) {  // 9.99999999995 and up carry into a new digit
      kept = kPow10[kMaxKeptDigits - 1];
      ++exponent;
    }
  }
  *p++ = static_cast<char>('0' + kept / kPow10[10]);
  *p++ = '.';
  p = WriteDigits(p, kept % kPow10[10], 10);
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const uint64_t magnitude = static_cast<uint64_t>(exponent < 0 ? -exponent : exponent);
  p = WriteDigits(p, magnitude, magnitude >= 100 ? 3 : 2);
  return static_cast<size_t>(p - buffer);
}

// Writes the decimal text of v into buffer (at least 12 bytes); returns its length.
size_t WriteInteger(char* buffer, int32_t v) {
  char* p = buffer;
  if (v < 0) *p++ = '-';
  const uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  p = WriteUnsigned(p, magnitude);
  return static_cast<size_t>(p - buffer);
}

// The text in buffer with spaces in front up to `width`, cut at kMaxText.
std::string PaddedText(const char* buffer, size_t length, int width) {
  const size_t target = width <= 0 ? 0 : std::min(static_cast<size_t>(width), kMaxText);
  const size_t pad = target > length ? target - length : 0;
  std::string text;
  text.reserve(pad + length);
  text.append(pad, ' ');
  text.append(buffer, length);
  return text;
}

}  // namespace

int16_t Sign(double x) {
  if (x < 0) return -1;
  if (x > 0) return 1;
  return 0;
}

double Power(double base, double exponent) {
  if (base == 0) return 0;
  if (exponent == 0) return 1;
  return std::exp(exponent * std::log(base));
}

double RoundTo(double x, uint8_t n) {
  const double sign = static_cast<double>(Sign(x));
  const double scale = Power(10, n);
  const double t = std::trunc(std::fabs(x) * scale + 0.500001);
  const double result = t / scale * sign;
  return result == 0 ? 0.0 : result;
}

std::string FormatWholeNumber(double x) { return FormatFixed(RoundWhole(x), 0, 0); }

namespace {

// The fixed-point text of the system: straight from the binary value where that covers x, else
// through the leading digits.
size_t WriteFixedText(char* buffer, double x, int decimals) {
  if (char* end = WriteFixedExact(buffer, x, ClampDecimals(decimals))) {
    return static_cast<size_t>(end - buffer);
  }
  return WriteFixed(buffer, x, decimals, LeadingDigitsOf);
}

}  // namespace

std::string FormatFixed(double x, int width, int decimals) {
  char buffer[kBufferSize];
  const size_t length = static_cast<size_t>(PutFixed(buffer, x, decimals) - buffer);
  return PaddedText(buffer, length, width);
}

void AppendFixed(std::string& out, double x, int decimals) {
  char buffer[kBufferSize];
  out.append(buffer, PutFixed(buffer, x, decimals));
}

char* number_text::PutFixedAny(char* out, double x, int decimals) {
  return out + WriteFixedText(out, x, decimals);
}

char* number_text::PutUnsigned(char* out, uint64_t v) { return WriteUnsigned(out, v); }

void AppendFixedReference(std::string& out, double x, int decimals) {
  char buffer[kBufferSize];
  out.append(buffer, WriteFixed(buffer, x, decimals, ExactLeadingDigits));
}

std::string FormatExponent(double x) {
  char buffer[24];
  return std::string(buffer, WriteExponent(buffer, x));
}

void AppendExponent(std::string& out, double x) {
  char buffer[24];
  out.append(buffer, WriteExponent(buffer, x));
}

char* PutExponent(char* out, double x) { return out + WriteExponent(out, x); }

std::string FormatInteger(int32_t v, int width) {
  char buffer[12];
  const size_t length = WriteInteger(buffer, v);
  return PaddedText(buffer, length, width);
}

void AppendInteger(std::string& out, int32_t v) {
  char buffer[12];
  out.append(buffer, WriteInteger(buffer, v));
}


}  // namespace demotools
