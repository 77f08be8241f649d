// The report's opening section: the boxed summary table of all players, the kill matrix and the
// total game time.
#pragma once

#include "report/figures.h"
#include "support/files.h"

namespace analyzer {

// Writes the summary table, the kill matrix, the total time and the end marker of the figures,
// players in report order.
void WriteSummary(const GameFigures& g, demotools::TextOutput& out);

}  // namespace analyzer
