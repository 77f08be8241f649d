// The integer value of an option's text, as both programs read their numeric options.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace demotools {

// Leading spaces, an optional "+" or "-", then decimal digits up to 2147483647 or "$" and
// hexadecimal digits taken as a 32-bit two's complement pattern; "-" negates. Anything else, an
// empty text, trailing characters or a value too large give 0.
int32_t OptionValue(std::string_view text);

// The same value, or nothing when the text is not such a whole number (where OptionValue gives 0).
std::optional<int32_t> ParseOptionValue(std::string_view text);

}  // namespace demotools
