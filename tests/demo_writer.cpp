#include "tests/demo_writer.h"

#include <cstdio>

namespace demobytes {

Bytes GameScriptDemo(const std::vector<ScriptEvent>& events, float endTime) {
  std::vector<Bytes> blocks;
  for (size_t i = 0; i < events.size(); ++i) {
    if (i == 0 || events[i].time != events[i - 1].time) blocks.push_back(Time(events[i].time));
    blocks.back() += Prints(events[i].pieces);
  }
  blocks.push_back(Time(endTime));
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
