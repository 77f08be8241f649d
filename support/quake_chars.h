// The Quake character set as readable Unicode text. Names and texts in a demo are bytes of the
// game's own font (gfx/conchars): 32..126 are ASCII, 0..31 are special glyphs, and 128..255 draw
// the same glyphs as 0..127 in another colour. The readable form maps every byte to one character:
//
//   byte (and byte + 128)   character
//   32..126                 the same ASCII character
//   10                      line feed (a print's line end; 138 is '_')
//   0, 5, 14, 15, 28        '.'   (dots and bullets)
//   1..4, 6..9, 11, 12      '_'   (box and bar pieces)
//   13                      '>'   (arrow)
//   16, 17                  '[', ']'
//   18..27                  '0'..'9'
//   29, 30, 31              '<', '=', '>'   (the ends and middle of a slider bar)
//   127                     '<'   (left arrow)
//
// So a readable text never holds a control character other than line feed, and it has exactly as
// many characters as the demo text has bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace demotools {

// The ASCII character that stands for the Quake glyph `byte`.
char ReadableQuakeChar(uint8_t byte);

// The demo text with every byte mapped through ReadableQuakeChar; one character per byte.
std::string ReadableQuakeText(std::string_view text);

// The lossless form of a demo text: every byte b as the character U+00bb, in UTF-8 (so that
// decoding it as Latin-1 gives back the bytes).
std::string RawQuakeText(std::string_view text);

// Appends the UTF-8 encoding of the code point `c` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace demotools
