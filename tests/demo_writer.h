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

// The blocks of GameScriptDemo, without the header line.
std::vector<Bytes> GameScriptBlocks(const std::vector<ScriptEvent>& events, float endTime);

// One level of a recording: the server's greeting and a game script whose times are the level's
// own, starting again near 0.
struct LevelScript {
  std::string title;
  std::string mapFile;  // the first model name, such as "maps/dm4.bsp"
  std::vector<ScriptEvent> events;
  float endTime = 0;
};

// The header line, then for every level a block with its ServerInfo (protocol 15, 8 clients,
// deathmatch; the map file and a player model, one sound) and a Signon, followed by the blocks
// of its game script.
Bytes LevelsDemo(const std::vector<LevelScript>& levels);

// The header line, then one block for each entry, holding that entry's message bytes.
Bytes DemoOfBlocks(const std::vector<Bytes>& blockMessages);

// Creates or replaces the file with exactly these bytes; false when that fails.
bool WriteDemoFile(const std::string& path, std::string_view bytes);

}  // namespace demobytes
