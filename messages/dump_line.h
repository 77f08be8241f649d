// The dump line of one message, built where it will be written: straight in the output's buffer
// when that has room for the longest line, else in a buffer of its own that is handed to the
// output whole. Either way the output takes the line in one piece and passes its buffer to the
// file at the same points as for a line written in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/files.h"
#include "support/numbers.h"
#include "support/text.h"

namespace demotools {

// The text of one dump line as it is written: a cursor in a buffer with room for the longest line.
// Held by value in the function that writes the line, so the cursor stays in a register.
class LineText {
 public:
  explicit LineText(char* at) : p_(at) {}

  template <size_t N>
  void Text(const char (&text)[N]) {
    std::memcpy(p_, text, N - 1);
    p_ += N - 1;
  }
  void Text(std::string_view text) { p_ = PutShortText(p_, text); }
  void Char(char c) { *p_++ = c; }
  // A text from the demo in the UTF-8 view: one ReadableQuakeChar per byte.
  void ReadableText(std::string_view text) {
    for (char c : text) *p_++ = ReadableQuakeChar(static_cast<uint8_t>(c));
  }
  // The first `length` characters of a text of 8 characters, copied as one word.
  void PaddedText(const char (&text)[9], size_t length) {
    std::memcpy(p_, text, 8);
    p_ += length;
  }
  // The first `length` characters of a text of 16 characters, copied as one move of 16 bytes.
  // Through a type of 16 bytes rather than memcpy: g++ makes both the same move, but clang
  // under AddressSanitizer makes a memcpy of 16 bytes a call that checks the copy (3 % of the
  // msgdump fuzz target's time), where it checks the move in line.
  void PaddedText(const char (&text)[17], size_t length) {
    using Bytes16 [[gnu::vector_size(16), gnu::aligned(1), gnu::may_alias]] = char;
    *reinterpret_cast<Bytes16*>(p_) = *reinterpret_cast<const Bytes16*>(text);
    p_ += length;
  }
  // c when `present`, without a branch.
  void OptionalChar(char c, bool present) {
    *p_ = c;
    p_ += present ? 1 : 0;
  }
  // FormatInteger's text of v below 100000.
  void Unsigned(uint32_t v) { p_ = number_text::PutBelow100000(p_, v); }
  void Integer(int32_t v) { p_ = PutInteger(p_, v); }
  // FormatInteger's text of an unsigned 32-bit value.
  void Unsigned32(uint32_t v) {
    p_ = v < 100000 ? number_text::PutBelow100000(p_, v) : number_text::PutUnsigned(p_, v);
  }
  // FormatFixed(x, 0, decimals).
  void Fixed(double x, int decimals) { p_ = PutFixed(p_, x, decimals); }
  void Exponent(double x) { p_ = PutExponent(p_, x); }
  // Fixed(raw * 0.125, 0) for a coord's raw count of eighths, by integer arithmetic: the
  // magnitude rounded half up, a "-" for any negative count.
  void WholeCoord(int16_t raw) {
    OptionalChar('-', raw < 0);
    const uint32_t eighths = raw < 0 ? static_cast<uint32_t>(-raw) : static_cast<uint32_t>(raw);
    p_ = number_text::PutBelow100000(p_, (eighths + 4) >> 3);
  }
  // Fixed(raw / 256.0 * 360.0, 0) for an angle's raw byte: raw x 45/32 rounded half up.
  void WholeAngle(uint8_t raw) { p_ = number_text::PutBelow100000(p_, (raw * 45u + 16) >> 5); }
  // Where the next character goes.
  char* end() const { return p_; }

 private:
  char* p_;
};

class DumpLine {
 public:
  // Room for the longest dump line (a label, a text of 255 bytes and a few numbers) and for the
  // scratch that a number's conversion may use beyond its text.
  static constexpr size_t kRoom = 1024;
  static_assert(kRoom >= 64 + kMaxText + kPutFixedRoom, "a label, a text and a number's scratch");

  explicit DumpLine(TextOutput& output)
      : output_(output),
        readable_(output.view() == TextView::kUtf8) {}
  DumpLine(const DumpLine&) = delete;
  DumpLine& operator=(const DumpLine&) = delete;

  // Starts a line.
  LineText Start() {
    char* room = output_.Room(kRoom);
    direct_ = room != nullptr;
    begin_ = direct_ ? room : own_;
    return LineText(begin_);
  }
  // Starts a line with its opening text.
  template <size_t N>
  LineText Start(const char (&opening)[N]) {
    LineText text = Start();
    text.Text(opening);
    return text;
  }
  LineText Start(std::string_view opening) {
    LineText text = Start();
    text.Text(opening);
    return text;
  }

  // A name or text from the demo, as the output's view shows it (TextOutput::DemoText).
  void DemoText(LineText& text, std::string_view demoText) const {
    if (readable_) {
      text.ReadableText(demoText);
    } else {
      text.Text(demoText);
    }
  }
  // Ends the line that `text` holds with CR LF and hands it to the output (which turns it into
  // LF in the UTF-8 view).
  void Finish(LineText text) {
    text.Text("\r\n");
    if (direct_) {
      output_.Commit(text.end());
    } else {
      output_.Write(std::string_view(begin_, static_cast<size_t>(text.end() - begin_)));
    }
  }

 private:
  TextOutput& output_;
  const bool readable_;  // demo texts in the UTF-8 view
  char* begin_ = own_;
  bool direct_ = false;
  char own_[kRoom];
};

}  // namespace demotools
