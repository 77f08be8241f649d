// Text helpers of the report's fixed-width columns and the time text. Texts are byte strings of at
// most 255 characters; a result that would grow longer is cut at 255. Only byte 32 is a blank.
#pragma once

#include <cstdint>
#include <string>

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

// Minutes, ":", two-digit seconds: 65 gives "1:05", 3725 gives "62:05".
std::string FormatTime(int32_t seconds);

// Seconds since 1970 as an ISO 8601 UTC time, "2024-05-01T18:30:00Z", without the locale; years
// outside 1..9999 are clamped to those.
std::string FormatUtcTime(int64_t seconds);

}  // namespace demotools
