// The HTML report: one self-contained page of the game's figures for a browser, with the summary
// table, the kill matrix as a heat map, a timeline chart per player on one time axis and a
// section per player. Inline CSS and SVG only, no request to any other file or host; readable
// without its small sort script, on a phone, a desktop and on paper.
#pragma once

#include <string>
#include <string_view>

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// The text with &, <, >, " and ' replaced by their character references.
std::string EscapeHtml(std::string_view text);

// A text of the demo (a name, a map title) as the page shows it: the Quake character set mapped to
// readable ASCII, then escaped.
std::string HtmlDemoText(std::string_view bytes);

// Writes the whole page of the figures, UTF-8 with line feeds, in pieces as it goes.
void WriteHtmlReport(const GameFigures& figures, demotools::TextOutput& out);

// The whole page of the figures as one text.
std::string HtmlReportText(const GameFigures& figures);

}  // namespace analyzer
