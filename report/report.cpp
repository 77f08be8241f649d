#include "report/report.h"

#include "report/player_section.h"
#include "report/summary.h"

namespace analyzer {

void WriteReport(const GameState& state, demotools::TextOutput& out) {
  WriteSummary(state, out);
  for (int32_t i = 1; i <= state.count(); ++i) WritePlayerSection(state, state.playerOrder[i], out);
}

}  // namespace analyzer
