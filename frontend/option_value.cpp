/*
 * Parses the text front to back with one index and gives up at the first character that does not
 * fit. OptionValue folds that failure into 0, so only ParseOptionValue tells "0" from a bad text.
 */
#include "frontend/option_value.h"

namespace demotools {

std::optional<int32_t> ParseOptionValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint64_t value = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      char c = text[i];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      value = value * 16 + static_cast<uint64_t>(digit);
      // Tested after every digit, so the 64-bit value cannot wrap however long the text is.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
  } else {
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > 2147483647u) return std::nullopt;
    }
  }
  uint32_t pattern = static_cast<uint32_t>(value);
  // Unsigned negation wraps: "-$10" becomes 0xFFFFFFF0, which is -16, and "-$80000000" stays
  // INT32_MIN without signed overflow.
  if (negative) pattern = 0u - pattern;
  return static_cast<int32_t>(pattern);
}

int32_t OptionValue(std::string_view text) { return ParseOptionValue(text).value_or(0); }

}  // namespace demotools
