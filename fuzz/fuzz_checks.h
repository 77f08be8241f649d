// What the fuzz targets check of the programs' outputs: msgdump's JSON lines, the analyzer's JSON
// report, the UTF-8 view of a text, and the analyzer's HTML page. The fuzz build compiles these
// without coverage instrumentation, so a check costs a fraction of the run it checks.
#pragma once

#include <string>
#include <string_view>

namespace fuzzing {

// What is wrong with a dump of JSON lines, or nullptr: every line is one JSON object (strict
// RFC 8259, UTF-8) with no key twice in any object, with "block" and "kind", and an "id" for each
// message; block headers are numbered 1 up, every message is in the block of the header before
// it, and the last line ends.
const char* JsonLinesMismatch(std::string_view dump);

// True when the text is exactly one JSON document (strict RFC 8259, UTF-8).
bool IsJsonDocument(std::string_view text);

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
