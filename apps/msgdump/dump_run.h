// One run of the dump tool: open the demo, create the dump file, decode every block and message,
// and end with the exit code of the run.
#pragma once

#include <string>
#include <string_view>

#include "apps/msgdump/dump_command_line.h"
#include "frontend/console.h"
#include "support/files.h"

namespace msgdump {

// Dumps the demo named by `settings` into its dump file; returns the exit code: 0, 255 after an
// interrupt, or the run-time error code (reported on the console) of a failed file operation.
int RunDump(const DumpSettings& settings, demotools::Console& console);

// Dumps a demo held in memory into `dump`, written in `view`; returns the exit code as RunDump
// does.
int DumpBytes(std::string_view demo, const demotools::DumpSwitches& switches, std::string& dump,
              demotools::Console& console,
              demotools::TextView view = demotools::TextView::kCodePage437);

}  // namespace msgdump
