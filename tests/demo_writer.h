// Whole demos for the end-to-end tests: a game script of printed lines at given game times turned
// into blocks, each block opening with a Time message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "examples/demo_bytes.h"

namespace demobytes {

// One printed line of a game script: the game time it is printed at and its print pieces.
struct ScriptEvent {
  float time = 0;
  std::vector<std::string> pieces;
};

// The header line, then one block per run of events that share a time (a Time message and the
// events' prints), then a closing block holding the Time message of endTime.
Bytes GameScriptDemo(const std::vector<ScriptEvent>& events, float endTime);

// The header line, then one block for each entry, holding that entry's message bytes.
Bytes DemoOfBlocks(const std::vector<Bytes>& blockMessages);

// Creates or replaces the file with exactly these bytes; false when that fails.
bool WriteDemoFile(const std::string& path, std::string_view bytes);

}  // namespace demobytes
