// The JSON report: every figure of the model as one UTF-8 JSON document of schema version 1, for
// programs that read the game's figures (sites, league tables, scripts).
#pragma once

#include <string>
#include <string_view>

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// Schema version of the document; it changes only when a field changes its meaning or goes away.
inline constexpr int kJsonReportVersion = 1;

// The readable form of a demo text: the Quake character set mapped to ASCII, one character per
// byte, as UTF-8.
std::string ReadableName(std::string_view bytes);

// The lossless form of a demo text: every byte b as the character U+00bb, as UTF-8.
std::string RawName(std::string_view bytes);

// Writes the document of the figures, fields in their documented order: every top-level field
// on a line of its own, and each level, player and event on one line; with `oneLine`, the whole
// document on one line (a line of JSON Lines). Bytes of the demo's path that are not UTF-8 come
// out as U+FFFD.
void WriteJsonReport(const GameFigures& figures, demotools::TextOutput& out, bool oneLine = false);

// The document as WriteJsonReport writes it.
std::string JsonReportText(const GameFigures& figures, bool oneLine = false);

}  // namespace analyzer
