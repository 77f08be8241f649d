#include "tests/demo_writer.h"

#include <cstdio>
#include <utility>

namespace demobytes {

std::vector<Bytes> GameScriptBlocks(const std::vector<ScriptEvent>& events, float endTime) {
  std::vector<Bytes> blocks;
  for (size_t i = 0; i < events.size(); ++i) {
    if (i == 0 || events[i].time != events[i - 1].time) blocks.push_back(Time(events[i].time));
    blocks.back() += Prints(events[i].pieces);
  }
  blocks.push_back(Time(endTime));
  return blocks;
}

Bytes GameScriptDemo(const std::vector<ScriptEvent>& events, float endTime) {
  return DemoOfBlocks(GameScriptBlocks(events, endTime));
}

Bytes LevelsDemo(const std::vector<LevelScript>& levels) {
  std::vector<Bytes> blocks;
  for (const LevelScript& level : levels) {
    blocks.push_back(ServerInfo(15, 8, 1, level.title, {level.mapFile, "progs/player.mdl"},
                                {"weapons/r_exp3.wav"}) +
                     Signon(1));
    for (Bytes& block : GameScriptBlocks(level.events, level.endTime)) {
      blocks.push_back(std::move(block));
    }
  }
  return DemoOfBlocks(blocks);
}

Bytes DemoOfBlocks(const std::vector<Bytes>& blockMessages) {
  Bytes out(kHeaderLine);
  for (const Bytes& messages : blockMessages) out += Block(messages);
  return out;
}

bool WriteDemoFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace demobytes
