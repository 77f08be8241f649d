// morvane: scans deathmatch demos and writes a report of each game's statistics.
#include <string>
#include <vector>

#include "apps/morvane/analysis_run.h"
#include "frontend/console.h"
#include "support/run_end.h"

int main(int argc, char** argv) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  demotools::InstallInterruptHandler();
  const int code = morvane::RunAnalyzer(parameters, demotools::ProcessStreams());
  // An interrupted run ends by the signal itself, so that a shell loop stops as well.
  if (code == demotools::kInterruptedExitCode) demotools::EndByInterruptSignal();
  return code;
}
