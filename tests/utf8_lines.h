// Test helpers for text files in the UTF-8 view: a strict UTF-8 decoder that splits the text into
// lines, and the lines of a code page 437 file, to compare the two views line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The lines of a UTF-8 text with LF line ends, as code points, without their line ends; nullopt
// when the bytes are not valid UTF-8 (overlong forms, surrogates and code points beyond U+10FFFF
// included) or hold a carriage return. A text that ends in LF has no empty line after it.
inline std::optional<std::vector<std::u32string>> Utf8Lines(std::string_view bytes) {
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t length = 0;  // 0: a byte no character starts with
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xc2 && lead < 0xe0) {
      length = 2;
    } else if (lead >= 0xe0 && lead < 0xf0) {
      length = 3;
    } else if (lead >= 0xf0 && lead < 0xf5) {
      length = 4;
    }
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3f);
    }
    const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000) || c == U'\r') {
      return std::nullopt;
    }
    if (c == U'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
    i += length;
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// The lines of a text with CR LF line ends, without them; a text that ends in CR LF has no empty
// line after it.
inline std::vector<std::string> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
    lines.emplace_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

}  // namespace e2e
