// Checks of text files in the UTF-8 view, for the tests and the fuzz targets: a strict UTF-8
// decoder that splits the text into lines, the lines of a code page 437 file, and the comparison
// of the two views line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace utf8_testing {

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

// The lines of a code page 437 file, split at every line feed (a print's own line feed in a dump
// line too) and keeping any carriage return; a file that ends in a line feed has no empty line
// after it.
inline std::vector<std::string> Cp437Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

// How `utf8`, a file in the UTF-8 view, fails to show the code page 437 file `cp437` line for line
// and column for column; empty when it shows it: as many lines, one character for every byte (a
// line's closing carriage return aside, the CR of CR LF), each byte that is printable ASCII shown
// as itself, the graph bytes 177, 176, 2 and 250 as themselves or as U+2592, U+2591, U+263B and
// U+00B7, and every other byte (of a demo text) as printable ASCII.
inline std::string Utf8ViewMismatch(std::string_view cp437, std::string_view utf8) {
  const auto lines = Utf8Lines(utf8);
  if (!lines) return "not UTF-8 text with LF line ends";
  const std::vector<std::string> bytes = Cp437Lines(cp437);
  if (lines->size() != bytes.size()) {
    return std::to_string(lines->size()) + " lines for " + std::to_string(bytes.size());
  }
  const std::pair<uint8_t, char32_t> graph[] = {
      {177, U'\u2592'}, {176, U'\u2591'}, {2, U'\u263b'}, {250, U'\u00b7'}};
  for (size_t i = 0; i < bytes.size(); ++i) {
    const std::u32string& line = (*lines)[i];
    std::string_view cp437Line = bytes[i];
    // A demo text's byte 13 is a character of its line; the line end's is not.
    if (cp437Line.size() == line.size() + 1 && cp437Line.back() == '\r') cp437Line.remove_suffix(1);
    const std::string where = "line " + std::to_string(i + 1);
    if (line.size() != cp437Line.size()) {
      return where + " has " + std::to_string(line.size()) + " characters for " +
             std::to_string(cp437Line.size()) + " bytes: " + std::string(cp437Line);
    }
    for (size_t k = 0; k < line.size(); ++k) {
      const auto b = static_cast<uint8_t>(cp437Line[k]);
      const char32_t c = line[k];
      bool shown = b >= 32 && b < 127 ? c == b : c >= 32 && c < 127;
      for (const auto& [byte, glyph] : graph) shown = shown || (b == byte && c == glyph);
      if (!shown) {
        return where + " column " + std::to_string(k + 1) + ": byte " + std::to_string(b) +
               " shown as code point " + std::to_string(static_cast<uint32_t>(c));
      }
    }
  }
  return "";
}

}  // namespace utf8_testing
