// Real-number helpers: the one rounding rule of whole figures and the exact text conversions of
// every printed number. None keeps state.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace demotools {

// -1 when x < 0, 0 when x = 0, +1 when x > 0.
int16_t Sign(double x);

// base raised to exponent; 0 when base is 0 (also for exponent 0), 1 when exponent is 0.
double Power(double base, double exponent);

// x rounded to n decimals: sign * trunc(|x| * 10^n + 0.500001) / 10^n; never a negative zero.
double RoundTo(double x, uint8_t n);

// RoundTo(x, 0), worked out without a call where a conversion to a 64-bit integer truncates
// exactly: the progress figure is rounded so after every block.
inline double RoundWhole(double x) {
  const double shifted = std::fabs(x) + 0.500001;
  if (!(shifted < 4503599627370496.0)) return RoundTo(x, 0);  // 2^52; NaN as well
  const auto whole = static_cast<double>(static_cast<int64_t>(shifted));
  if (whole == 0) return 0.0;
  return x < 0 ? -whole : whole;
}

// RoundTo(x, 0) as decimal text: "3" for 2.5, "-3" for -2.5, "0" for -0.3.
std::string FormatWholeNumber(double x);

// Fixed-point text of x with `decimals` decimals (at most 11), from at most 11 significant digits
// rounded half away from zero on the first dropped digit; a "-" for any negative x; padded on the
// left with spaces to `width`; "Inf", "-Inf" and "NaN" for the values that are not finite.
std::string FormatFixed(double x, int width, int decimals);

// FormatFixed(x, 0, decimals) appended to `out`, without a temporary text.
void AppendFixed(std::string& out, double x, int decimals);

// AppendFixed with the digits always taken from the full decimal expansion of x: the reference the
// fast digit path must match.
void AppendFixedReference(std::string& out, double x, int decimals);

// 17-character exponent text: a blank or "-", d.dddddddddd, "E", the exponent's sign, two digits
// (three from 100 on); "Inf", "-Inf" and "NaN" for the values that are not finite.
std::string FormatExponent(double x);

// FormatExponent(x) appended to `out`.
void AppendExponent(std::string& out, double x);

// Bytes of room that PutFixed needs at `out`: it may write more than it keeps.
inline constexpr size_t kPutFixedRoom = 336;
// Bytes of room that PutExponent needs at `out`.
inline constexpr size_t kPutExponentRoom = 24;
// Bytes of room that PutInteger needs at `out`.
inline constexpr size_t kPutIntegerRoom = 12;

// FormatFixed(x, 0, decimals) written at `out`, which has kPutFixedRoom bytes of room; returns
// the end of the text.
inline char* PutFixed(char* out, double x, int decimals);

// FormatExponent(x) written at `out`, which has kPutExponentRoom bytes of room; returns the end
// of the text.
char* PutExponent(char* out, double x);

// Decimal text of v, padded on the left with spaces to `width`.
std::string FormatInteger(int32_t v, int width);

// FormatInteger(v, 0) appended to `out`.
void AppendInteger(std::string& out, int32_t v);

// FormatInteger(v, 0) written at `out`, which has kPutIntegerRoom bytes of room; returns the end
// of the text.
inline char* PutInteger(char* out, int32_t v);

namespace number_text {

// "00" to "99", two characters each.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The digits of v, without leading zeros; "0" for zero.
char* PutUnsigned(char* out, uint64_t v);

// The digits of v below 100000, without leading zeros, two at a time. The branches on the size
// follow the values, which keep their sizes from message to message.
inline char* PutBelow100000(char* out, uint32_t v) {
  auto pair = [](char* at, uint32_t twoDigits) {
    std::memcpy(at, &kDigitPairs[2 * twoDigits], 2);
  };
  if (v < 100) {
    if (v < 10) {
      *out = static_cast<char>('0' + v);
      return out + 1;
    }
    pair(out, v);
    return out + 2;
  }
  if (v < 1000) {
    *out = static_cast<char>('0' + v / 100);
    pair(out + 1, v % 100);
    return out + 3;
  }
  if (v < 10000) {
    pair(out, v / 100);
    pair(out + 2, v % 100);
    return out + 4;
  }
  *out = static_cast<char>('0' + v / 10000);
  pair(out + 1, v / 100 % 100);
  pair(out + 3, v % 100);
  return out + 5;
}

// PutFixed for any x and any decimals.
char* PutFixedAny(char* out, double x, int decimals);

}  // namespace number_text

inline char* PutInteger(char* out, int32_t v) {
  if (v < 0) {
    *out++ = '-';
    return number_text::PutUnsigned(out, uint64_t{0} - static_cast<uint64_t>(v));
  }
  const uint32_t u = static_cast<uint32_t>(v);
  return u < 100000 ? number_text::PutBelow100000(out, u) : number_text::PutUnsigned(out, u);
}

inline char* PutFixed(char* out, double x, int decimals) {
  const double magnitude = std::fabs(x);
  if (decimals == 0 && magnitude < 1e9) {  // false for NaN as well
    // Whole numbers: the integer part, one more when the exact fraction is a half or more.
    const auto whole = static_cast<uint32_t>(magnitude);
    const uint32_t rounded = whole + (magnitude - whole >= 0.5 ? 1 : 0);
    if (x < 0) *out++ = '-';
    return rounded < 100000 ? number_text::PutBelow100000(out, rounded)
                            : number_text::PutUnsigned(out, rounded);
  }
  return number_text::PutFixedAny(out, x, decimals);
}

}  // namespace demotools
