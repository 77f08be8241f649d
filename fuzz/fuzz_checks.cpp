#include "fuzz/fuzz_checks.h"

#include <array>
#include <cstddef>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/utf8_lines.h"

namespace fuzzing {
namespace {

// --- JSON

// Whether two short texts are equal, compared in place: the library's comparison calls memcmp,
// which the fuzz build's AddressSanitizer intercepts even here, and that took 7 % of the msgdump
// target's time.
bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Deeper nesting than any of the programs' documents is taken for a fault.
constexpr int kDeepestNesting = 64;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at text[at] on, as a code unit, moving `at` past them; -1 when they are not
// four hex digits.
int32_t CodeUnit(std::string_view text, size_t& at) {
  if (at + 4 > text.size()) return -1;
  int32_t unit = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = HexValue(text[at + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  at += 4;
  return unit;
}

// Reads the JSON string at text[at] (RFC 8259: UTF-8, no control character, only the escapes it
// names, a high surrogate escaped with its low one) and moves `at` past it; `content`, when
// given, receives what is between its quotes as written. False at its first fault.
bool ReadString(std::string_view text, size_t& at, std::string_view* content) {
  if (at >= text.size() || text[at] != '"') return false;
  const size_t begin = ++at;
  bool ascii = true;
  for (;;) {
    if (at >= text.size()) return false;
    const auto c = static_cast<uint8_t>(text[at++]);
    if (c == '"') break;
    if (c < 0x20) return false;
    ascii = ascii && c < 0x80;
    if (c != '\\') continue;
    if (at >= text.size()) return false;
    const char escape = text[at++];
    if (escape == 'u') {
      const int32_t unit = CodeUnit(text, at);
      if (unit < 0 || (unit >= 0xdc00 && unit < 0xe000)) return false;
      // A high surrogate comes with its low one.
      if (unit >= 0xd800 && unit < 0xdc00) {
        if (at + 2 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
        at += 2;
        const int32_t low = CodeUnit(text, at);
        if (low < 0xdc00 || low >= 0xe000) return false;
      }
    } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
      return false;
    }
  }
  const std::string_view written = text.substr(begin, at - 1 - begin);
  if (!ascii && !utf8_testing::DecodeUtf8(written, [](char32_t) { return true; })) return false;
  if (content) *content = written;
  return true;
}

// Which of the keys that the check of the lines reads a key of the top-level object is.
enum class TopKey : uint8_t { kOther, kBlock, kKind, kId };
TopKey TopKeyOf(std::string_view key) {
  if (Same(key, "block")) return TopKey::kBlock;
  if (Same(key, "kind")) return TopKey::kKind;
  return Same(key, "id") ? TopKey::kId : TopKey::kOther;
}

// The value of "block" written at text[begin, end): an integer that fits `block`, else nothing.
void ReadBlock(std::string_view text, size_t begin, size_t end, JsonLineFields& fields) {
  fields.hasBlock = false;
  const bool negative = begin < end && text[begin] == '-';
  size_t i = begin + (negative ? 1 : 0);
  if (i == end) return;
  // The magnitude, up to that of the least int64_t.
  const uint64_t limit = uint64_t{INT64_MAX} + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) return;
    magnitude = magnitude * 10 + digit;
  }
  fields.hasBlock = true;
  fields.block = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// A strict reader of one JSON document (RFC 8259: UTF-8, no trailing commas, no comments, every
// number within the range of a double) that allocates nothing once it is warm, unlike a general
// parser that copies every token: it notes the top-level object's "block", "kind" and "id", and
// finds an object with a key written twice. One reader serves every line of a dump.
// On the 27.6 MB of msgdump's JSON lines of dm_lqdm2_bots, built without sanitizers, it takes
// 150 ms where nlohmann-json's accept and parse of every line took 1.6 s (accept alone 0.5 s); its
// agreement with that parser is tested on documents and on every one-byte change of a line.
class JsonReader {
 public:
  // Reads `text` as one document; false at its first fault.
  bool Read(std::string_view text) {
    text_ = text;
    at_ = 0;
    fields_ = {};
    keys_.clear();
    Space();
    fields_.object = at_ < text_.size() && text_[at_] == '{';
    if (!Value(0)) return false;
    Space();
    return at_ == text_.size();
  }

  const JsonLineFields& fields() const { return fields_; }

 private:
  bool More() const { return at_ < text_.size(); }
  char Next() const { return text_[at_]; }
  void Space() {
    while (More() && (Next() == ' ' || Next() == '\t' || Next() == '\n' || Next() == '\r')) ++at_;
  }
  bool Take(char c) {
    if (!More() || Next() != c) return false;
    ++at_;
    return true;
  }

  bool Value(int depth) {
    if (!More()) return false;
    switch (Next()) {
      case '{':
        return Object(depth + 1);
      case '[':
        return Array(depth + 1);
      case '"':
        return ReadString(text_, at_, nullptr);
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number(nullptr);
    }
  }

  bool Word(std::string_view word) {
    if (!Same(text_.substr(at_, word.size()), word)) return false;
    at_ += word.size();
    return true;
  }

  bool Object(int depth) {
    if (depth > kDeepestNesting) return false;
    ++at_;
    const size_t firstKey = keys_.size();
    Space();
    if (Take('}')) return true;
    for (;;) {
      Space();
      std::string_view key;
      if (!ReadString(text_, at_, &key)) return false;
      for (size_t i = firstKey; i < keys_.size(); ++i) {
        fields_.duplicateKey = fields_.duplicateKey || Same(keys_[i], key);
      }
      keys_.push_back(key);
      Space();
      if (!Take(':')) return false;
      Space();
      if (depth == 1 && !TopLevelValue(key)) return false;
      if (depth > 1 && !Value(depth)) return false;
      Space();
      if (Take('}')) break;
      if (!Take(',')) return false;
    }
    keys_.resize(firstKey);
    return true;
  }

  // A value of the top-level object: "block" counts only as an integer, "kind" only as a string.
  bool TopLevelValue(std::string_view key) {
    const TopKey which = TopKeyOf(key);
    if (which == TopKey::kBlock && More() && Next() != '"') {
      int64_t value = 0;
      bool integer = false;
      if (!Number(&value, &integer)) return false;
      fields_.hasBlock = integer;
      fields_.block = value;
      return true;
    }
    if (which == TopKey::kKind && More() && Next() == '"') {
      fields_.hasKind = true;
      return ReadString(text_, at_, &fields_.kind);
    }
    fields_.hasId = fields_.hasId || which == TopKey::kId;
    return Value(1);
  }

  bool Array(int depth) {
    if (depth > kDeepestNesting) return false;
    ++at_;
    Space();
    if (Take(']')) return true;
    for (;;) {
      Space();
      if (!Value(depth)) return false;
      Space();
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }

  // A number; `integer`, when given, tells whether it is one that fits `value`.
  bool Number(int64_t* value, bool* integer = nullptr) {
    const size_t begin = at_;
    Take('-');
    if (Take('0')) {
    } else if (More() && Next() >= '1' && Next() <= '9') {
      while (More() && Next() >= '0' && Next() <= '9') ++at_;
    } else {
      return false;
    }
    bool whole = true;
    if (Take('.')) {
      whole = false;
      if (!Digits()) return false;
    }
    if (Take('e') || Take('E')) {
      whole = false;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    const char* first = text_.data() + begin;
    const char* last = text_.data() + at_;
    if (whole) {
      int64_t n = 0;
      if (std::from_chars(first, last, n).ec == std::errc()) {
        if (value) *value = n;
        if (integer) *integer = true;
        return true;
      }
    }
    double real = 0;
    return std::from_chars(first, last, real).ec == std::errc();
  }

  bool Digits() {
    const size_t begin = at_;
    while (More() && Next() >= '0' && Next() <= '9') ++at_;
    return at_ > begin;
  }

  std::string_view text_;
  size_t at_ = 0;
  JsonLineFields fields_;
  std::vector<std::string_view> keys_;  // the keys of every object open, outermost first
};

// What a byte outside the strings of a document can be.
enum class ByteClass : uint8_t { kFault, kSpace, kOpen, kClose, kComma, kColon, kQuote, kScalar };
constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (char c : std::string_view(" \t\n\r")) classes[static_cast<uint8_t>(c)] = ByteClass::kSpace;
  for (char c : std::string_view("{[")) classes[static_cast<uint8_t>(c)] = ByteClass::kOpen;
  for (char c : std::string_view("}]")) classes[static_cast<uint8_t>(c)] = ByteClass::kClose;
  classes[','] = ByteClass::kComma;
  classes[':'] = ByteClass::kColon;
  classes['"'] = ByteClass::kQuote;
  // The bytes of numbers and of true, false and null.
  for (char c : std::string_view("0123456789+-.eEtrufalsn")) {
    classes[static_cast<uint8_t>(c)] = ByteClass::kScalar;
  }
  return classes;
}();

// The bytes of a string that stand for themselves: ASCII but the controls, the quote and the
// backslash.
constexpr std::array<bool, 256> kPlainInString = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// The cheap check of a line that the full reader reads only on a sample: one pass over its bytes
// without recursion, conversions or the list of keys. It checks every string as JsonReader does
// (UTF-8, escapes, no control character), that brackets and braces pair up in order around
// exactly one value, and that nothing else but the bytes of numbers, true, false and null, commas,
// colons and blanks stand between the strings; it does not check where commas and colons stand,
// how numbers and words are spelled, or that no key comes twice. It takes every document that
// JsonReader takes, with the same top-level fields (tested on documents and on every one-byte
// change of a line). The msgdump target's full check of every line took a fifth of its time.
class JsonShapeReader {
 public:
  // Reads `text`; false at its first fault.
  bool Read(std::string_view text) {
    fields_ = {};
    size_t at = 0;
    int depth = 0;
    uint64_t arrays = 0;  // bit k: the value open at depth k + 1 is an array
    bool done = false;    // the document's value has ended
    bool key = false;     // the next string is a key of the top-level object
    TopKey pending = TopKey::kOther;  // the key of the top-level value that comes next
    while (at < text.size()) {
      const char c = text[at];
      const ByteClass kind = kByteClasses[static_cast<uint8_t>(c)];
      if (kind == ByteClass::kSpace) {
        ++at;
        continue;
      }
      if (done || kind == ByteClass::kFault) return false;
      switch (kind) {
        case ByteClass::kOpen:
          if (depth == kDeepestNesting) return false;
          if (depth == 0) fields_.object = c == '{';
          arrays = c == '[' ? arrays | (uint64_t{1} << depth) : arrays & ~(uint64_t{1} << depth);
          ++depth;
          key = depth == 1 && fields_.object;
          pending = TopKey::kOther;
          ++at;
          break;
        case ByteClass::kClose:
          if (depth == 0 || ((arrays >> (depth - 1)) & 1) != (c == ']' ? 1u : 0u)) return false;
          --depth;
          done = depth == 0;
          ++at;
          break;
        case ByteClass::kComma:
          if (depth == 0) return false;
          key = depth == 1 && fields_.object;
          ++at;
          break;
        case ByteClass::kColon:
          if (depth == 0) return false;
          ++at;
          break;
        case ByteClass::kQuote: {
          // Bytes that need no look of their own are passed over here; the string's end, an
          // escape or a byte beyond ASCII leaves the rest to ReadString.
          size_t end = at + 1;
          while (end < text.size() && kPlainInString[static_cast<uint8_t>(text[end])]) ++end;
          std::string_view content;
          if (end < text.size() && text[end] == '"') {
            content = text.substr(at + 1, end - at - 1);
            at = end + 1;
          } else if (!ReadString(text, at, &content)) {
            return false;
          }
          done = depth == 0;
          if (key) {
            key = false;
            pending = TopKeyOf(content);
            fields_.hasId = fields_.hasId || pending == TopKey::kId;
          } else if (depth == 1 && pending == TopKey::kKind) {
            fields_.hasKind = true;
            fields_.kind = content;
            pending = TopKey::kOther;
          }
          // The colon after a key taken at once, and below the comma after a number or word:
          // one turn of the loop less for most fields of a line (a fifth of the pass's time).
          if (at < text.size() && text[at] == ':' && depth > 0) ++at;
          break;
        }
        default: {  // ByteClass::kScalar
          const size_t begin = at;
          while (at < text.size() && kByteClasses[static_cast<uint8_t>(text[at])] ==
                                         ByteClass::kScalar) {
            ++at;
          }
          if (depth == 1 && pending == TopKey::kBlock) ReadBlock(text, begin, at, fields_);
          pending = TopKey::kOther;
          done = depth == 0;
          if (at < text.size() && text[at] == ',' && depth > 0) {
            key = depth == 1 && fields_.object;
            ++at;
          }
          break;
        }
      }
    }
    return done;
  }

  const JsonLineFields& fields() const { return fields_; }

 private:
  JsonLineFields fields_;
};

// The line of every kind met first in a dump, each kind as written; it allocates nothing.
class FirstKinds {
 public:
  // True when `kind` is met for the first time; false also once the table is full.
  bool First(std::string_view kind) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : kind) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    for (size_t probe = 0; probe < kSlots; ++probe) {
      const size_t slot = (hash + probe) % kSlots;
      if (!taken_[slot]) {
        taken_[slot] = true;
        kinds_[slot] = kind;
        return true;
      }
      if (Same(kinds_[slot], kind)) return false;
    }
    return false;
  }

 private:
  static constexpr size_t kSlots = 256;  // several times the kinds of the JSON lines
  std::array<std::string_view, kSlots> kinds_{};
  std::array<bool, kSlots> taken_{};
};

// --- HTML

constexpr std::string_view kVoidElements[] = {"area", "base", "br",   "col",   "embed",
                                              "hr",   "img",  "input", "link", "meta",
                                              "source", "track", "wbr"};
// Elements that load, embed or submit something.
constexpr std::string_view kForeignElements[] = {"link",   "iframe", "frame", "frameset",
                                                 "object", "embed",  "applet", "base",
                                                 "form",   "portal"};
// Attributes whose value names a resource.
constexpr std::string_view kReferenceAttributes[] = {
    "href", "src", "xlink:href", "action", "formaction", "srcset", "poster",
    "data", "background", "cite", "ping", "manifest", "srcdoc"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` is `lower`, a lower-case word, in any case.
bool SameIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

template <size_t N>
bool OneOf(std::string_view word, const std::string_view (&words)[N]) {
  for (std::string_view w : words) {
    if (SameIgnoringCase(word, w)) return true;
  }
  return false;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsSpace(char c) { return c == ' ' || c == '\n'; }

// True when CSS text loads nothing: no @import, and none of the functions that name an image or
// a file: url(), image(), image-set() and expression(), blanks allowed before the parenthesis.
// Each "@" and "(" is found by memchr and looked at around: the page's style sheet is long, and a
// look at every byte of it took a third of the page check's time.
bool CssLoadsNothing(std::string_view css) {
  for (size_t at = css.find('@'); at != std::string_view::npos; at = css.find('@', at + 1)) {
    if (SameIgnoringCase(css.substr(at, 7), "@import")) return false;
  }
  constexpr std::string_view kFunctions[] = {"url", "image", "image-set", "expression"};
  for (size_t open = css.find('('); open != std::string_view::npos;
       open = css.find('(', open + 1)) {
    size_t end = open;  // where the name before the parenthesis ends
    while (end > 0 && (css[end - 1] == ' ' || css[end - 1] == '\n')) --end;
    for (std::string_view function : kFunctions) {
      if (end >= function.size() &&
          SameIgnoringCase(css.substr(end - function.size(), function.size()), function)) {
        return false;
      }
    }
  }
  return true;
}

// Reads a page front to back; the first fault found stops it.
class PageReader {
 public:
  explicit PageReader(std::string_view page) : page_(page) {}

  std::string Read() {
    if (!IsPlainUtf8()) return fault_;
    const std::string_view doctype = "<!DOCTYPE html>";
    if (page_.substr(0, doctype.size()) != doctype) return Fault("no <!DOCTYPE html> first");
    at_ = doctype.size();
    while (at_ < page_.size()) {
      const size_t lt = page_.find('<', at_);
      const size_t end = lt == std::string_view::npos ? page_.size() : lt;
      if (!Text(at_, end, false)) return fault_;
      at_ = end;
      if (at_ == page_.size()) break;
      if (!Markup()) return fault_;
    }
    if (!open_.empty()) return Fault("<" + std::string(open_.back()) + "> is never closed");
    if (!sawHtml_) return Fault("no <html> element");
    return "";
  }

 private:
  std::string Fault(const std::string& what) {
    size_t line = 1;
    for (size_t i = 0; i < at_ && i < page_.size(); ++i) line += page_[i] == '\n';
    fault_ = "line " + std::to_string(line) + ": " + what;
    return fault_;
  }
  bool Fail(const std::string& what) {
    Fault(what);
    return false;
  }

  // UTF-8 throughout, and no control character but the line feed.
  bool IsPlainUtf8() {
    for (size_t at = 0; at < page_.size();) {
      // Printable ASCII and line feeds, the most of a page, without a decoder's call (which took
      // half of the page check's time).
      const auto b = static_cast<uint8_t>(page_[at]);
      if ((b >= 0x20 && b < 0x7f) || b == '\n') {
        ++at;
        continue;
      }
      const size_t start = at;
      char32_t c = 0;
      if (!utf8_testing::NextCodePoint(page_, at, c)) {
        at_ = start;
        return Fail("bytes that are not UTF-8");
      }
      if ((c < 0x20 && c != U'\n') || (c >= 0x7f && c < 0xa0)) {
        at_ = at;
        return Fail("a control character");
      }
    }
    return true;
  }

  // Text from `begin` to `end`, of an element or of an attribute's value: nothing that would be
  // markup if it were not escaped.
  bool Text(size_t begin, size_t end, bool value) {
    for (size_t i = begin; i < end; ++i) {
      const char c = page_[i];
      if (c == '>' || (value && c == '<')) {
        at_ = i;
        return Fail(std::string("a ") + c + (value ? " in an attribute's value" : " in text"));
      }
      if (c == '&' && !Reference(i, end)) {
        at_ = i;
        return Fail("an & that starts no character reference");
      }
    }
    return true;
  }

  // True when the & at `i` starts a character reference, named or numbered, that ends before
  // `end`.
  bool Reference(size_t i, size_t end) const {
    const std::string_view rest = page_.substr(i + 1, end - i - 1);
    size_t k = 0;
    if (k < rest.size() && rest[k] == '#') {
      ++k;
      const bool hex = k < rest.size() && (rest[k] == 'x' || rest[k] == 'X');
      if (hex) ++k;
      const size_t digits = k;
      while (k < rest.size() && (hex ? IsHexDigit(rest[k]) : IsDigit(rest[k]))) ++k;
      return k > digits && k < rest.size() && rest[k] == ';';
    }
    while (k < rest.size() && (IsLetter(rest[k]) || (k > 0 && IsDigit(rest[k])))) ++k;
    return k > 0 && k < rest.size() && rest[k] == ';';
  }

  // A comment, an end tag or a start tag at at_.
  bool Markup() {
    const std::string_view rest = page_.substr(at_);
    if (Same(rest.substr(0, 4), "<!--")) {
      const size_t close = page_.find("-->", at_ + 4);
      if (close == std::string_view::npos) return Fail("a comment that does not end");
      at_ = close + 3;
      return true;
    }
    if (rest.size() >= 2 && rest[1] == '/') return EndTag();
    if (rest.size() >= 2 && IsLetter(rest[1])) return StartTag();
    return Fail("a < that opens no tag");
  }

  std::string_view Name() {
    const size_t begin = at_;
    while (at_ < page_.size() && (IsLetter(page_[at_]) || IsDigit(page_[at_]) ||
                                  page_[at_] == '-' || page_[at_] == ':' || page_[at_] == '_' ||
                                  page_[at_] == '.')) {
      ++at_;
    }
    return page_.substr(begin, at_ - begin);
  }

  void SkipSpace() {
    while (at_ < page_.size() && IsSpace(page_[at_])) ++at_;
  }

  bool EndTag() {
    at_ += 2;
    const std::string_view name = Name();
    SkipSpace();
    if (name.empty() || at_ >= page_.size() || page_[at_] != '>') return Fail("a broken end tag");
    ++at_;
    if (OneOf(name, kVoidElements)) return Fail("</" + std::string(name) + "> of a void element");
    if (open_.empty()) return Fail("</" + std::string(name) + "> with no element open");
    if (open_.back() != name) {
      return Fail("</" + std::string(name) + "> closes <" + std::string(open_.back()) + ">");
    }
    open_.pop_back();
    if (SameIgnoringCase(name, "svg")) --svgDepth_;
    return true;
  }

  bool StartTag() {
    ++at_;
    const std::string_view name = Name();
    const bool svg = SameIgnoringCase(name, "svg");
    const bool script = SameIgnoringCase(name, "script");
    if (OneOf(name, kForeignElements)) return Fail("a <" + std::string(name) + "> element");
    if (script && ++scripts_ > 1) return Fail("a second script");
    if (SameIgnoringCase(name, "html")) sawHtml_ = true;
    bool selfClosing = false;
    for (;;) {
      const size_t before = at_;
      SkipSpace();
      if (at_ >= page_.size()) return Fail("a tag that does not end");
      if (page_[at_] == '>') {
        ++at_;
        break;
      }
      if (Same(page_.substr(at_, 2), "/>")) {
        at_ += 2;
        selfClosing = true;
        break;
      }
      if (at_ == before) return Fail("attributes run together in <" + std::string(name) + ">");
      if (!Attribute(name)) return false;
    }
    if (svg) ++svgDepth_;
    if (selfClosing) {
      if (svgDepth_ == 0) return Fail("<" + std::string(name) + "/> closes itself outside SVG");
      if (svg) --svgDepth_;
      return true;
    }
    if (OneOf(name, kVoidElements)) return true;
    open_.push_back(name);
    if (script) return RawText("script");
    if (SameIgnoringCase(name, "style")) return RawText("style");
    return true;
  }

  bool Attribute(std::string_view tag) {
    const std::string element(tag);
    const std::string_view name = Name();
    if (name.empty()) return Fail("a character that starts no attribute in <" + element + ">");
    if (SameIgnoringCase(name.substr(0, 2), "on")) {
      return Fail("<" + element + "> has the event handler " + std::string(name));
    }
    if (at_ >= page_.size() || page_[at_] != '=') {
      if (OneOf(name, kReferenceAttributes)) {
        return Fail("a " + std::string(name) + " without its value");
      }
      return true;  // an attribute without a value
    }
    ++at_;
    if (at_ >= page_.size() || page_[at_] != '"') {
      return Fail("the value of " + std::string(name) + " in <" + element +
                  "> is not double-quoted");
    }
    const size_t begin = at_ + 1;
    const size_t end = page_.find('"', begin);
    if (end == std::string_view::npos) return Fail("a value that does not end");
    if (!Text(begin, end, true)) return false;
    const std::string_view value = page_.substr(begin, end - begin);
    at_ = end + 1;
    if (OneOf(name, kReferenceAttributes) && !value.starts_with("#")) {
      return Fail("<" + element + " " + std::string(name) + "=\"" + std::string(value) +
                  "\"> refers outside the page");
    }
    if (SameIgnoringCase(name, "style") && !CssLoadsNothing(value)) {
      return Fail("a style that loads a resource");
    }
    if (SameIgnoringCase(name, "http-equiv") && SameIgnoringCase(value, "refresh")) {
      return Fail("a refresh");
    }
    if (at_ < page_.size() && !IsSpace(page_[at_]) && page_[at_] != '>' && page_[at_] != '/') {
      return Fail("a value in <" + element + "> followed by more than its quote");
    }
    return true;
  }

  // The content of a script or style element, up to its end tag.
  bool RawText(std::string_view element) {
    const std::string close = "</" + std::string(element);
    size_t end = at_;
    for (;; ++end) {
      end = page_.find("</", end);
      if (end == std::string_view::npos) {
        return Fail("<" + std::string(element) + "> is never closed");
      }
      if (SameIgnoringCase(page_.substr(end, close.size()), close)) break;
    }
    if (element == "style" && !CssLoadsNothing(page_.substr(at_, end - at_))) {
      return Fail("a style sheet that loads a resource");
    }
    at_ = end;
    return true;
  }

  std::string_view page_;
  size_t at_ = 0;
  std::vector<std::string_view> open_;  // the names of the elements open, outermost first
  int svgDepth_ = 0;
  int scripts_ = 0;
  bool sawHtml_ = false;
  std::string fault_;
};

// --- The UTF-8 view

// Utf8ViewMismatch's verdict in one pass over both texts, a line of each at a time, without
// copies or calls of the library: the dumps of a 16 KiB demo run to 150 KB and more, and the
// plain form took 1.3 ms for one, 11 % of the msgdump target's time. Its agreement with the plain
// form is tested on pairs of views and on every one-byte change of them.
class Utf8ViewReader {
 public:
  Utf8ViewReader(std::string_view cp437, std::string_view utf8) : cp437_(cp437), utf8_(utf8) {}

  bool Shows() {
    // A line starts wherever a text goes on, so both have as many lines when they end together.
    while (i_ < cp437_.size() || j_ < utf8_.size()) {
      if (i_ == cp437_.size() || j_ == utf8_.size()) return false;
      if (!Line()) return false;
      i_ += i_ < cp437_.size() ? 1 : 0;  // past the line feeds
      j_ += j_ < utf8_.size() ? 1 : 0;
    }
    return true;
  }

 private:
  // Compares a line of each text, from i_ and j_ up to their line feeds or ends.
  bool Line() {
    while (j_ < utf8_.size() && utf8_[j_] != '\n') {
      char32_t c = 0;
      if (!CodePoint(c)) return false;
      if (i_ == cp437_.size() || cp437_[i_] == '\n') return false;  // a character more
      if (!Shown(static_cast<uint8_t>(cp437_[i_]), c)) return false;
      ++i_;
    }
    // The carriage return of the line's end has no character of its own.
    if (i_ < cp437_.size() && cp437_[i_] == '\r' &&
        (i_ + 1 == cp437_.size() || cp437_[i_ + 1] == '\n')) {
      ++i_;
    }
    return i_ == cp437_.size() || cp437_[i_] == '\n';
  }

  // Decodes the code point at j_ and moves past it; false for bytes that are not UTF-8 and for a
  // carriage return.
  bool CodePoint(char32_t& c) {
    const auto lead = static_cast<uint8_t>(utf8_[j_]);
    if (lead < 0x80) {  // the most of every line, without a call
      c = lead;
      ++j_;
      return lead != '\r';
    }
    return utf8_testing::NextCodePoint(utf8_, j_, c);
  }

  // A printable ASCII byte as itself; a graph byte as itself or as its glyph; any other byte (of
  // a demo text) as printable ASCII.
  static bool Shown(uint8_t b, char32_t c) {
    const bool printable = c >= 32 && c < 127;
    if (b >= 32 && b < 127) return c == b;
    return printable || (b == 177 && c == U'\u2592') || (b == 176 && c == U'\u2591') ||
           (b == 2 && c == U'\u263b') || (b == 250 && c == U'\u00b7');
  }

  std::string_view cp437_;
  std::string_view utf8_;
  size_t i_ = 0;  // in cp437_
  size_t j_ = 0;  // in utf8_
};

// The end of the line that begins at `start` in `text`, or npos, found a word of 8 bytes at a
// time. A loop of its own: the checks are built without sanitizers, but memchr
// (string_view::find) still goes through AddressSanitizer's interceptor, which checks the room it
// is given first; called for every JSON line, that took 2.5 % of the msgdump target's time (and
// a plain loop over the bytes as much).
size_t LineEnd(std::string_view text, size_t start) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t at = start;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    const uint64_t apart = word ^ (kOnes * '\n');  // a zero byte where the word holds a line end
    if (((apart - kOnes) & ~apart & kHighBits) != 0) break;
  }
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') return at;
  }
  return std::string_view::npos;
}

}  // namespace

const char* JsonLinesMismatch(std::string_view dump) {
  JsonReader reader;
  JsonShapeReader shape;
  FirstKinds kinds;
  std::string_view lastKind;
  // The lines read in full: the first of each kind and every kFullEvery-th, from a line that the
  // dump's length picks, so that the sample is the same whenever the input comes again.
  constexpr size_t kFullEvery = 16;
  const size_t sampled = dump.size() % kFullEvery;
  int64_t block = 0;
  size_t start = 0;
  size_t index = 0;
  for (size_t end; (end = LineEnd(dump, start)) != std::string_view::npos;
       start = end + 1, ++index) {
    const std::string_view line = dump.substr(start, end - start);
    if (!shape.Read(line)) return "a line that does not parse";
    const JsonLineFields& fields = shape.fields();
    // (A run of lines of one kind asks the table once.)
    const bool newKind = fields.hasKind && !Same(fields.kind, lastKind) && kinds.First(fields.kind);
    if (fields.hasKind) lastKind = fields.kind;
    const bool full = index % kFullEvery == sampled || newKind;
    if (full && !reader.Read(line)) return "a line that does not parse";
    if (!fields.object) return "a line that is not an object";
    if (full && reader.fields().duplicateKey) return "an object with a key twice";
    if (!fields.hasBlock || !fields.hasKind) return "an object without block or kind";
    if (Same(fields.kind, "BlockHeader")) {
      if (fields.block != ++block) return "block headers out of order";
    } else if (!fields.hasId || fields.block != block) {
      return "a message without its id or its block";
    }
  }
  return start == dump.size() ? nullptr : "the last line has no end";
}

bool ReadJsonLine(std::string_view line, bool full, JsonLineFields& fields) {
  if (full) {
    JsonReader reader;
    const bool read = reader.Read(line);
    fields = reader.fields();
    return read;
  }
  JsonShapeReader shape;
  const bool read = shape.Read(line);
  fields = shape.fields();
  return read;
}

bool IsJsonDocument(std::string_view text) { return JsonReader().Read(text); }

nlohmann::json JsonTree(std::string_view text) { return nlohmann::json::parse(text); }

bool ShowsInUtf8View(std::string_view cp437, std::string_view utf8) {
  return Utf8ViewReader(cp437, utf8).Shows();
}

std::string HtmlPageMismatch(std::string_view page) { return PageReader(page).Read(); }

}  // namespace fuzzing
