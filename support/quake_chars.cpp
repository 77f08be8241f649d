/*
 * Turns demo bytes into text in two forms: a readable one, looked up in a table built at compile
 * time, and a lossless one, which encodes each byte as a code point in UTF-8. Both go byte by byte
 * and keep no state.
 */
#include "support/quake_chars.h"

#include <array>

namespace demotools {

namespace {

// Indexed by the low seven bits of a byte, so both colour halves share an entry. The steps below
// fill all 128 entries: 32 to 126, 0 to 31, then 127.
constexpr std::array<char, 128> kReadable = [] {
  std::array<char, 128> t{};
  for (int b = 32; b < 127; ++b) t[b] = static_cast<char>(b);
  const char low[32] = {'.', '_', '_', '_', '_', '.', '_', '_', '_', '_', '\n',
                        '_', '_', '>', '.', '.', '[', ']', '0', '1', '2', '3',
                        '4', '5', '6', '7', '8', '9', '.', '<', '=', '>'};
  for (int b = 0; b < 32; ++b) t[b] = low[b];
  t[127] = '<';
  return t;
}();

}  // namespace

// 138 & 0x7f is 10, so without the test for 138 the table would give a line feed.
char ReadableQuakeChar(uint8_t byte) {
  // Only byte 10 ends a line in the game's prints; its coloured twin is just a glyph.
  return byte == 138 ? '_' : kReadable[byte & 0x7f];
}

std::string ReadableQuakeText(std::string_view text) {
  std::string out(text.size(), ' ');
  for (size_t i = 0; i < text.size(); ++i) out[i] = ReadableQuakeChar(static_cast<uint8_t>(text[i]));
  return out;
}

std::string RawQuakeText(std::string_view text) {
  std::string out;
  // A code point up to U+00FF takes at most two bytes in UTF-8.
  out.reserve(text.size() * 2);
  // Where char is signed, byte 0xff without the cast would become 0xffffffff instead of U+00FF.
  for (char c : text) AppendUtf8(out, static_cast<uint8_t>(c));
  return out;
}

// Each byte after the first carries six bits. U+00FF gives 0xc0 | 3 = 0xc3, then 0x80 | 0x3f =
// 0xbf.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

}  // namespace demotools
