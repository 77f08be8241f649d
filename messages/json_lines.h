// The dump as JSON Lines: one JSON object per dumped message or block header, each on a line of
// its own ended by a line feed, in UTF-8.
//
//   {"block":6,"kind":"Time","id":7,"time":5.625}
//   {"block":6,"kind":"BlockHeader","size":70,"angles":[-3.1640625,115.3125,0]}
//   {"block":6,"kind":"Invalid","id":0}
//
// Every object starts with "block" (the number of the block it is in, 1 first), "kind" and, for
// messages, "id"; the fields of the kind follow in wire order. Integers are written as integers;
// coordinates, angles and other reals as the full double the decoder read (the text dump rounds
// them to its fixed decimals), and a real that is infinite or not a number as null. A text from
// the demo is written twice: under its key in the readable form of ReadableQuakeText, and under
// the key with "_raw" added with every byte b as the character U+00bb.
//
// The decoder writes through this class only when the dump is JSON; the text dump never reaches
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "demo/reader.h"
#include "messages/dump_text.h"
#include "messages/message_kind.h"
#include "messages/wire_layout.h"
#include "support/files.h"
#include "support/text.h"

namespace demotools {

// The name of `kind` in the JSON lines: its name in MessageKind.
std::string_view JsonKindName(MessageKind kind);

// Writes `value` as the JSON lines write a real: the shortest text that reads back as the same
// double (std::to_chars), with ".0" after a whole number so that it reads as a real, as
// nlohmann-json writes it; null for infinities and NaN, which JSON lacks. Returns the end.
char* PutJsonReal(char* out, double value);

// PutJsonReal's text for a value that is a whole number of 1/32 steps below 2^15 in magnitude
// (every coordinate of eighths and every angle of a byte), by integer arithmetic; null for any
// other value, whose text PutJsonReal writes. msgdump --json qs666_lqdm2.dem all runs 643 million
// instructions with it, 1245 million in the reference mode, which writes every real with
// PutJsonReal.
char* PutJsonThirtySeconds(char* out, double value);

// PutJsonReal's text for a value that is a whole number of 2^-13 steps below 2^10 in magnitude
// (also every angle of a short, 45/8192 of a degree each), by integer arithmetic: its exact
// decimal, which is the shortest text that reads back as it; null for any other value.
char* PutJsonEighthThousandths(char* out, double value);

// The text of PutJsonReal, from one of the two above where they write it.
inline char* PutFastJsonReal(char* out, double value) {
  if (char* end = PutJsonThirtySeconds(out, value)) return end;
  if (char* end = PutJsonEighthThousandths(out, value)) return end;
  return PutJsonReal(out, value);
}

// Writes `utf8` as a JSON string, in quotes, as nlohmann-json's dump writes it: the quote, the
// backslash and every control character escaped (\b \f \n \r \t, else \u00xx), every
// other byte as it is. At most 2 + 6 x utf8.size() bytes. Returns the end.
char* PutJsonString(char* out, std::string_view utf8);

// The JSON key of a field of a mask-driven layout: its dump label without blanks and colon
// (" mdlndx:" gives "mdlndx").
std::string_view JsonFieldKey(const LayoutField& field);

// A demo text as the value of a field: written readable under its key and lossless under the key
// with "_raw" added.
struct JsonText {
  std::string_view bytes;
};

// One field of an object written by WriteJsonObject: key and value; a field not present is left
// out.
template <class T>
struct JsonField {
  std::string_view key;
  T value;
  bool present;
};

// The field `key` with `value`, left out unless `present`.
template <class T>
JsonField<T> JsonOf(std::string_view key, T value, bool present = true) {
  return {key, value, present};
}

class JsonLines {
 public:
  // Writes the lines to `output`, which should be in the code page 437 view (bytes as they are).
  explicit JsonLines(TextOutput& output);
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  // Block `number` starts; with `dump`, its header's object is written.
  void Block(int64_t number, const BlockHeader& header, bool dump);

  // Starts the object of a message of `kind` whose id byte is `id`.
  JsonLines& Start(MessageKind kind, uint8_t id);
  // Starts the object of a message of `kind`, its id the kind's own.
  JsonLines& Start(MessageKind kind) { return Start(kind, static_cast<uint8_t>(kind)); }
  // Writes the object of an id that names no message.
  void Invalid(uint8_t id);

  // Fields of the object started last, each key once.
  JsonLines& Integer(std::string_view key, int64_t value);
  JsonLines& Real(std::string_view key, double value);
  // Three reals as an array: a position, a set of angles or a vector.
  JsonLines& Reals(std::string_view key, const Triple& value);
  JsonLines& Flag(std::string_view key, bool value);
  // A demo text under `key` (readable) and under `key` + "_raw" (lossless).
  JsonLines& Text(std::string_view key, std::string_view text);
  // A list of demo texts, each entry an object {"name": readable, "name_raw": lossless}: opened
  // under `key`, one Entry per text, then closed. A list may be of any length: its object is
  // handed to the output in pieces once it grows long.
  JsonLines& OpenList(std::string_view key);
  void Entry(std::string_view text);
  JsonLines& CloseList();
  // Ends the object and writes its line.
  void Finish();

  // A field of any of the kinds above: an integer, a real, a Triple, a flag or a JsonText.
  template <class T>
  JsonLines& Value(std::string_view key, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      return Flag(key, value);
    } else if constexpr (std::is_integral_v<T>) {
      return Integer(key, value);
    } else if constexpr (std::is_floating_point_v<T>) {
      return Real(key, value);
    } else if constexpr (std::is_same_v<T, Triple>) {
      return Reals(key, value);
    } else {
      static_assert(std::is_same_v<T, JsonText>, "a field is a number, a Triple, a flag or a text");
      return Text(key, value.bytes);
    }
  }

 private:
  // Room for the longest piece of a line written between two checks: a text field written twice
  // with every byte escaped, its keys and a number. The line is written straight into the
  // output's buffer; a list longer than that is held aside in pieces (`held_`).
  static constexpr size_t kRoom = 8192;
  // The longest line held aside whole: a line is handed to the output only once finished, so a
  // demo cut inside it leaves no unfinished line, unless it outgrows this; then it is handed over
  // in pieces, so memory stays bounded.
  static constexpr size_t kLongestHeldLine = size_t{1} << 20;

  // Starts a new line: drops what an unfinished one held aside, and takes room for it.
  void BeginLine() {
    if (!held_.empty()) [[unlikely]] held_.clear();
    Begin();
  }
  // Ends a line held aside: hands it to the output whole. Out of line, so that the common end of
  // a line stays as short as it was.
  void FinishHeldLine();
  // Takes room in the output's buffer for the next piece of a line.
  void Begin();

  void Key(std::string_view key);
  // Makes room for `n` more bytes: hands the line so far to the output when they would not fit.
  void Need(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) Spill();
  }
  void Spill();
  template <size_t N>
  void Put(const char (&text)[N]) {
    std::memcpy(p_, text, N - 1);
    p_ += N - 1;
  }
  void Put(std::string_view text) { p_ = PutShortText(p_, text); }

  TextOutput& output_;
  const bool fastReals_;    // reals of 1/32 steps written by integer arithmetic
  int64_t block_ = 0;       // the block the messages are in
  bool firstEntry_ = true;  // no entry yet in the open list
  char* start_ = nullptr;   // where the room taken in the output's buffer begins
  char* p_ = nullptr;       // where the line goes on, in the output's buffer
  char* end_ = nullptr;     // the end of the room taken there
  std::string held_;        // the pieces of the line so far that outgrew the room, not yet output
};

// Writes the object of a message of `kind` (its id the kind's own) with `fields` in order. Out
// of line, so that the values are handed over in registers and the decoder's paths without JSON
// keep the code they had: with the JSON calls written in line, the text dump of a 999 demo
// (qs999_lqdm2, all) took 5 % more instructions and its decoding alone 2 % (callgrind).
template <class... T>
[[gnu::noinline]] void WriteJsonObject(JsonLines& json, MessageKind kind, JsonField<T>... fields) {
  json.Start(kind);
  ((fields.present ? (void)json.Value(fields.key, fields.value) : (void)0), ...);
  json.Finish();
}

}  // namespace demotools
