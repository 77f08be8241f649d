// The JSON report: every figure of the model as one UTF-8 JSON document of schema version 1, for
// programs that read the game's figures (sites, league tables, scripts).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "report/figures.h"

namespace analyzer {

// Schema version of the document; it changes only when a field changes its meaning or goes away.
inline constexpr int kJsonReportVersion = 1;

// The readable form of a demo text: the Quake character set mapped to ASCII, one character per
// byte, as UTF-8.
std::string ReadableName(std::string_view bytes);

// The lossless form of a demo text: every byte b as the character U+00bb, as UTF-8.
std::string RawName(std::string_view bytes);

// The document of the figures, fields in their documented order.
nlohmann::ordered_json JsonReport(const GameFigures& figures);

// The document as text: two-space indentation, line feeds, a final line feed. Bytes of the demo's
// path that are not UTF-8 come out as U+FFFD.
std::string JsonReportText(const GameFigures& figures);

}  // namespace analyzer
