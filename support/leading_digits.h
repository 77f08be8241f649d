// The leading decimal digits of a real: the first twelve significant digits of its exact decimal
// expansion, truncated, with the power of ten of the first one. Every printed real starts here.
#pragma once

#include <cstdint>

namespace demotools {

// Twelve significant digits d1..d12 as one integer in [10^11, 10^12), and the decimal exponent of
// d1, so that the value is digits x 10^(exponent - 11) plus what was truncated; zero is 0 and 0.
struct LeadingDigits {
  uint64_t digits = 0;
  int exponent = 0;
};

// The leading digits of |x| (x finite) by 64- and 128-bit integer arithmetic; false, with `out`
// untouched, when |x| lies outside the magnitudes this covers (about 1e-11 to 1e43).
bool FastLeadingDigits(double x, LeadingDigits& out);

// The leading digits of |x| (x finite) from the full decimal expansion; any magnitude.
LeadingDigits ExactLeadingDigits(double x);

// The leading digits of |x| (x finite): the fast path where it applies, else the full expansion.
LeadingDigits LeadingDigitsOf(double x);

}  // namespace demotools
