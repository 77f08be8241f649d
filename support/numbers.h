// Real-number helpers: the one rounding rule of whole figures and the exact text conversions of
// every printed number. None keeps state.
#pragma once

#include <cstdint>
#include <string>

namespace demotools {

// -1 when x < 0, 0 when x = 0, +1 when x > 0.
int16_t Sign(double x);

// base raised to exponent; 0 when base is 0 (also for exponent 0), 1 when exponent is 0.
double Power(double base, double exponent);

// x rounded to n decimals: sign * trunc(|x| * 10^n + 0.500001) / 10^n; never a negative zero.
double RoundTo(double x, uint8_t n);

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

// Decimal text of v, padded on the left with spaces to `width`.
std::string FormatInteger(int32_t v, int width);

// FormatInteger(v, 0) appended to `out`.
void AppendInteger(std::string& out, int32_t v);

}  // namespace demotools
