// msgdump: writes one text line for every decoded server message of the kinds switched on from
// the command line, optionally with a header line for every block.
#include <string>
#include <vector>

#include "apps/msgdump/dump_command_line.h"
#include "apps/msgdump/dump_run.h"
#include "frontend/console.h"
#include "support/run_end.h"

int main(int argc, char** argv) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  demotools::InstallInterruptHandler();
  const int code =
      msgdump::RunDump(msgdump::ParseDumpCommandLine(parameters), demotools::ProcessStreams());
  // An interrupted run ends by the signal itself, so that a shell loop stops as well.
  if (code == demotools::kInterruptedExitCode) demotools::EndByInterruptSignal();
  return code;
}
