#include "report/report.h"

#include "report/player_section.h"
#include "report/summary.h"

namespace analyzer {

void WriteReport(const GameState& state, demotools::TextOutput& out) {
  WriteReport(state, GraphCounts(state), out);
}

void WriteReport(const GameState& state, const GraphCounts& counts, demotools::TextOutput& out) {
  WriteSummary(state, out);
  for (int32_t i = 1; i <= state.count(); ++i) {
    WritePlayerSection(state, counts, state.playerOrder[i], out);
  }
}

}  // namespace analyzer
