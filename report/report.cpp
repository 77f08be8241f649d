/*
 * Both overloads end in one writer: a state is first turned into figures, with default DemoFacts,
 * so summary and sections read the same numbers.
 */
#include "report/report.h"

#include "report/player_section.h"
#include "report/summary.h"

namespace analyzer {

void WriteReport(const GameFigures& g, demotools::TextOutput& out) {
  WriteSummary(g, out);
  for (size_t i = 0; i < g.players.size(); ++i) WritePlayerSection(g, i, out);
}

void WriteReport(const GameState& state, demotools::TextOutput& out) {
  WriteReport(BuildFigures(state, GraphCounts(state), DemoFacts()), out);
}

}  // namespace analyzer
