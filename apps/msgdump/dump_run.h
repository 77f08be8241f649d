// One run of the dump tool: the usage text, or open the demo, create the dump file, decode every
// block and message, and end with the exit code of the run.
#pragma once

#include <string>
#include <string_view>

#include "apps/msgdump/dump_command_line.h"
#include "frontend/console.h"
#include "support/files.h"

namespace msgdump {

// Runs the dump tool as the settings ask: the usage or version text, or the dump of the demo
// into its dump file (or the output named); returns the exit code: 0, 2 after the usage text
// for a command line that cannot run, 255 after an interrupt (which the program turns into its
// end by SIGINT), or the run-time error code (reported on the console) of a failed file
// operation.
int RunDump(const DumpSettings& settings, demotools::StandardStreams streams);

// Dumps a demo held in memory into `dump` (replacing what it held, in the room it has), written in
// `view`, or as JSON lines when `json`; returns the exit code as RunDump does.
int DumpBytes(std::string_view demo, const demotools::DumpSwitches& switches, std::string& dump,
              demotools::Console& console,
              demotools::TextView view = demotools::TextView::kCodePage437, bool json = false);

}  // namespace msgdump
