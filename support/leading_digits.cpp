#include "support/leading_digits.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

namespace demotools {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kMaxPow5 = 27;  // the largest power of five below 2^64

constexpr std::array<uint64_t, kMaxPow5 + 1> kPow5 = [] {
  std::array<uint64_t, kMaxPow5 + 1> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();

constexpr uint64_t kTen16 = 10'000'000'000'000'000ULL;
constexpr uint64_t kTen17 = 100'000'000'000'000'000ULL;
constexpr uint64_t kTen18 = 1'000'000'000'000'000'000ULL;

// |x| as m x 2^q with m odd, or m = 0 for zero.
struct Binary {
  uint64_t m = 0;
  int q = 0;
};

Binary Decompose(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  Binary b;
  b.m = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0) {
    b.q = -1074;  // subnormal
  } else {
    b.m |= uint64_t{1} << 52;
    b.q = field - 1075;
  }
  if (b.m != 0) {
    const int zeros = std::countr_zero(b.m);
    b.m >>= zeros;
    b.q += zeros;
  }
  return b;
}

// Multi-word unsigned integer, least significant 32-bit word first.
using BigNumber = std::vector<uint32_t>;

void ShiftLeft(BigNumber& n, int bits) {
  const size_t words = static_cast<size_t>(bits / 32);
  const int rest = bits % 32;
  if (rest != 0) {
    uint32_t carry = 0;
    for (uint32_t& w : n) {
      const uint32_t next = w >> (32 - rest);
      w = (w << rest) | carry;
      carry = next;
    }
    if (carry != 0) n.push_back(carry);
  }
  n.insert(n.begin(), words, 0);
}

void MultiplySmall(BigNumber& n, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& w : n) {
    const uint64_t product = uint64_t{w} * factor + carry;
    w = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) n.push_back(static_cast<uint32_t>(carry));
}

void MultiplyByPowerOfFive(BigNumber& n, int exponent) {
  while (exponent > 0) {
    const int step = exponent < 13 ? exponent : 13;  // 5^13 still fits one word
    MultiplySmall(n, static_cast<uint32_t>(kPow5[static_cast<size_t>(step)]));
    exponent -= step;
  }
}

// The decimal digits of n, most significant first, without leading zeros.
std::string ToDecimal(BigNumber n) {
  std::vector<uint32_t> groups;  // base 10^9, least significant first
  while (!n.empty()) {
    uint64_t remainder = 0;
    for (size_t i = n.size(); i-- > 0;) {
      const uint64_t current = (remainder << 32) | n[i];
      n[i] = static_cast<uint32_t>(current / 1'000'000'000);
      remainder = current % 1'000'000'000;
    }
    groups.push_back(static_cast<uint32_t>(remainder));
    while (!n.empty() && n.back() == 0) n.pop_back();
  }
  std::string text = groups.empty() ? std::string("0") : std::to_string(groups.back());
  for (size_t i = groups.size() - 1; i-- > 0;) {
    const std::string group = std::to_string(groups[i]);
    text.append(9 - group.size(), '0');
    text += group;
  }
  return text;
}

}  // namespace

bool FastLeadingDigits(double x, LeadingDigits& out) {
  const Binary b = Decompose(x);
  if (b.m == 0) {
    out = LeadingDigits{};
    return true;
  }
  // floor(log10 |x|) is `estimate` or one more; scaling by 10^(16 - estimate) puts
  // floor(|x| x 10^scale) in [10^16, 10^18), which holds the twelve digits and fits 64 bits.
  const int binaryExponent = static_cast<int>(std::bit_width(b.m)) - 1 + b.q;
  const int estimate = (binaryExponent * 78913) >> 18;  // floor(binaryExponent x log10 2)
  const int scale = 16 - estimate;
  if (scale > kMaxPow5 || scale < -kMaxPow5) return false;

  Uint128 scaled = 0;
  if (scale >= 0) {
    // |x| x 10^scale = m x 5^scale x 2^(q + scale)
    scaled = Uint128{b.m} * kPow5[static_cast<size_t>(scale)];
    const int shift = b.q + scale;
    if (shift >= 64 || shift <= -128) return false;
    scaled = shift >= 0 ? scaled << shift : scaled >> -shift;
  } else {
    // |x| / 10^t = m x 2^(q - t) / 5^t, truncated
    const int t = -scale;
    const uint64_t divisor = kPow5[static_cast<size_t>(t)];
    if (b.q >= t) {
      const int shift = b.q - t;
      if (static_cast<int>(std::bit_width(b.m)) + shift > 127) return false;
      scaled = (Uint128{b.m} << shift) / divisor;
    } else {
      const int shift = t - b.q;
      if (shift >= 64) return false;
      scaled = (b.m >> shift) / divisor;
    }
  }
  if (scaled < kTen16 || scaled >= kTen18) return false;

  const uint64_t v = static_cast<uint64_t>(scaled);
  if (v >= kTen17) {
    out.digits = v / 1'000'000;
    out.exponent = estimate + 1;
  } else {
    out.digits = v / 100'000;
    out.exponent = estimate;
  }
  return true;
}

LeadingDigits ExactLeadingDigits(double x) {
  const Binary b = Decompose(x);
  if (b.m == 0) return LeadingDigits{};
  // |x| = n / 10^fractionDigits with n an integer.
  BigNumber n = {static_cast<uint32_t>(b.m), static_cast<uint32_t>(b.m >> 32)};
  if (n.back() == 0) n.pop_back();
  int fractionDigits = 0;
  if (b.q >= 0) {
    ShiftLeft(n, b.q);
  } else {
    MultiplyByPowerOfFive(n, -b.q);  // m x 2^q = m x 5^-q / 10^-q
    fractionDigits = -b.q;
  }
  const std::string text = ToDecimal(n);
  LeadingDigits result;
  for (size_t i = 0; i < 12; ++i) {
    result.digits = result.digits * 10 + (i < text.size() ? static_cast<uint64_t>(text[i] - '0') : 0);
  }
  result.exponent = static_cast<int>(text.size()) - 1 - fractionDigits;
  return result;
}

LeadingDigits LeadingDigitsOf(double x) {
  LeadingDigits result;
  if (FastLeadingDigits(x, result)) return result;
  return ExactLeadingDigits(x);
}

}  // namespace demotools
