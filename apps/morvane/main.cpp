// morvane: scans a deathmatch demo and writes a report of the game's statistics.
#include <string>
#include <vector>

#include "apps/morvane/analysis_run.h"
#include "frontend/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  demotools::InstallInterruptHandler();
  return morvane::RunAnalyzer(parameters, demotools::Console::Standard());
}
