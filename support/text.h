// Text helpers of the report's fixed-width columns and the time text. Texts are byte strings of at
// most 255 characters; a result that would grow longer is cut at 255. Only byte 32 is a blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace demotools {

// Longest text the system keeps.
inline constexpr size_t kMaxText = 255;

// The text without its leading spaces.
std::string TrimLeft(std::string text);

// The text with spaces appended until it is `width` long; never cut.
std::string PadRight(std::string text, uint8_t width);

// The text with spaces put in front until it is `width` long; never cut.
std::string PadLeft(std::string text, uint8_t width);

// TrimLeft of the text, then `fill` put in front until it is `width` long.
std::string PadLeftWith(std::string text, uint8_t width, char fill);

// The text with a..z replaced by A..Z; every other byte unchanged, no locale; never cut.
std::string UpperCase(std::string text);

// Copies `text` to `out`, which has room for it, and returns the end. Written for the short labels
// and keys of the dump and JSON lines: two overlapping copies of a fixed width stay in line, where
// a call of memcpy would not (8 % of msgdump --json all's time on qs666_lqdm2.dem). Only the
// text's own bytes are read.
inline char* PutShortText(char* out, std::string_view text) {
  const char* t = text.data();
  const size_t n = text.size();
  if (n >= 8 && n <= 16) {
    std::memcpy(out, t, 8);
    std::memcpy(out + n - 8, t + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, t, 4);
    std::memcpy(out + n - 4, t + n - 4, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) out[i] = t[i];
  } else {
    std::memcpy(out, t, n);
  }
  return out + n;
}

// Minutes, ":", two-digit seconds: 65 gives "1:05", 3725 gives "62:05".
std::string FormatTime(int32_t seconds);

// Seconds since 1970 as an ISO 8601 UTC time, "2024-05-01T18:30:00Z", without the locale; years
// outside 1..9999 are clamped to those.
std::string FormatUtcTime(int64_t seconds);

}  // namespace demotools
