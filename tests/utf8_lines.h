// Checks of text files in the UTF-8 view, for the tests and the fuzz targets: a strict UTF-8
// decoder that splits the text into lines, the lines of a code page 437 file, and the comparison
// of the two views line by line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace utf8_testing {

// Decodes the code point that starts at bytes[at], which is within the bytes, into `c` and moves
// `at` past it; false when the bytes there are not one in UTF-8 (overlong forms, surrogates and
// code points beyond U+10FFFF included).
inline bool NextCodePoint(std::string_view bytes, size_t& at, char32_t& c) {
  const auto lead = static_cast<uint8_t>(bytes[at]);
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
  if (length == 0 || at + length > bytes.size()) return false;
  c = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(bytes[at + k]);
    if ((next & 0xc0) != 0x80) return false;
    c = (c << 6) | (next & 0x3f);
  }
  const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) return false;
  at += length;
  return true;
}

// Decodes UTF-8 text, handing each code point to `onCodePoint` (which returns false to stop);
// false when the bytes are not valid UTF-8 (see NextCodePoint) or `onCodePoint` stopped.
template <typename OnCodePoint>
inline bool DecodeUtf8(std::string_view bytes, OnCodePoint&& onCodePoint) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    if (!NextCodePoint(bytes, i, c) || !onCodePoint(c)) return false;
  }
  return true;
}

// The lines of a UTF-8 text with LF line ends, as code points, without their line ends; nullopt
// when the bytes are not valid UTF-8 (see DecodeUtf8) or hold a carriage return. A text that ends
// in LF has no empty line after it.
inline std::optional<std::vector<std::u32string>> Utf8Lines(std::string_view bytes) {
  std::vector<std::u32string> lines(1);
  const bool valid = DecodeUtf8(bytes, [&lines](char32_t c) {
    if (c == U'\r') return false;
    if (c == U'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
    return true;
  });
  if (!valid) return std::nullopt;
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
  if (!DecodeUtf8(utf8, [](char32_t c) { return c != U'\r'; })) {
    return "not UTF-8 text with LF line ends";
  }
  // Both texts are read a line at a time, without copies: the fuzz targets check every dump.
  const auto lineCount = [](std::string_view text) {
    size_t ends = 0;
    for (char c : text) ends += c == '\n';
    return ends + (!text.empty() && text.back() != '\n');
  };
  if (lineCount(utf8) != lineCount(cp437)) {
    return std::to_string(lineCount(utf8)) + " lines for " + std::to_string(lineCount(cp437));
  }
  const std::pair<uint8_t, char32_t> graph[] = {
      {177, U'\u2592'}, {176, U'\u2591'}, {2, U'\u263b'}, {250, U'\u00b7'}};
  size_t cp437Start = 0;
  size_t utf8Start = 0;
  for (size_t i = 0; cp437Start < cp437.size(); ++i) {
    const size_t cp437End = std::min(cp437.find('\n', cp437Start), cp437.size());
    const size_t utf8End = std::min(utf8.find('\n', utf8Start), utf8.size());
    std::string_view cp437Line = cp437.substr(cp437Start, cp437End - cp437Start);
    const std::string_view utf8Line = utf8.substr(utf8Start, utf8End - utf8Start);
    cp437Start = cp437End + 1;
    utf8Start = utf8End + 1;
    size_t characters = 0;
    for (char c : utf8Line) characters += (static_cast<uint8_t>(c) & 0xc0) != 0x80;
    // A demo text's byte 13 is a character of its line; the line end's is not.
    if (cp437Line.size() == characters + 1 && cp437Line.back() == '\r') cp437Line.remove_suffix(1);
    const auto where = [i] { return "line " + std::to_string(i + 1); };
    if (characters != cp437Line.size()) {
      return where() + " has " + std::to_string(characters) + " characters for " +
             std::to_string(cp437Line.size()) + " bytes: " + std::string(cp437Line);
    }
    size_t k = 0;
    std::string mismatch;
    DecodeUtf8(utf8Line, [&](char32_t c) {
      const auto b = static_cast<uint8_t>(cp437Line[k]);
      bool shown = b >= 32 && b < 127 ? c == b : c >= 32 && c < 127;
      for (const auto& [byte, glyph] : graph) shown = shown || (b == byte && c == glyph);
      if (!shown) {
        mismatch = where() + " column " + std::to_string(k + 1) + ": byte " + std::to_string(b) +
                   " shown as code point " + std::to_string(static_cast<uint32_t>(c));
      }
      ++k;
      return shown;
    });
    if (!mismatch.empty()) return mismatch;
  }
  return "";
}

}  // namespace utf8_testing
