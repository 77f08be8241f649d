// What the fuzz targets check of the programs' outputs: msgdump's JSON lines, the analyzer's JSON
// report (and its tree for the checks of its figures), the UTF-8 view of a text, and the
// analyzer's HTML page. The fuzz build compiles these without coverage instrumentation, so a check
// costs a fraction of the run it checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fuzzing {

// What is wrong with a dump of JSON lines, or nullptr: every line is one JSON object with
// "block" and "kind", and an "id" for each message; block headers are numbered 1 up, every
// message is in the block of the header before it, and the last line ends. Every line is read as
// ReadJsonLine does without `full`; the first line of each kind and every 16th line, from one that
// the dump's length picks, also in full (strict RFC 8259, UTF-8, with no key twice in any object).
const char* JsonLinesMismatch(std::string_view dump);

// What the check of the JSON lines reads of a line.
struct JsonLineFields {
  bool object = false;        // the document is an object
  bool duplicateKey = false;  // an object of it has a key twice (found only in full)
  bool hasBlock = false;      // its "block" is an integer
  bool hasKind = false;       // its "kind" is a string
  bool hasId = false;         // it has an "id"
  int64_t block = 0;
  std::string_view kind;  // as written, escapes and all
};

// Reads `line` as one JSON document into `fields`; false at its first fault. In full: strict
// RFC 8259 and UTF-8. Without `full`, one pass over the bytes: every string as in full, brackets
// and braces paired around one value, and nothing between the strings but the bytes of numbers,
// true, false and null, commas, colons and blanks; every line that passes in full passes so too,
// with the same fields.
bool ReadJsonLine(std::string_view line, bool full, JsonLineFields& fields);

// True when the text is exactly one JSON document (strict RFC 8259, UTF-8).
bool IsJsonDocument(std::string_view text);

// The tree of a JSON document that IsJsonDocument takes, parsed by nlohmann-json here, where the
// fuzz build does not instrument the parser (the morvane target's parse of its JSON report took a
// quarter less time so); throws nlohmann::json::parse_error for any other text.
nlohmann::json JsonTree(std::string_view text);

// True when `utf8`, a file in the UTF-8 view, shows the code page 437 file `cp437` line for line
// and column for column (see tests/utf8_lines.h).
bool ShowsInUtf8View(std::string_view cp437, std::string_view utf8);

// What is wrong with an HTML page, with its line, or "" when it is a well-formed page of its own:
// UTF-8 without control characters but line feeds, "<!DOCTYPE html>" first; every element but the
// void ones closed in the order it was opened ("/>" only within SVG); attributes double-quoted,
// without event handlers; no reference to anything outside the page (a link, a source or a CSS
// url() that is not a "#" fragment, an element that loads or submits) and at most one script;
// and every text escaped: no "<" that opens no tag, no ">" in text or in a value, no "<" in a
// value, and every "&" the start of a character reference.
std::string HtmlPageMismatch(std::string_view page);

}  // namespace fuzzing
