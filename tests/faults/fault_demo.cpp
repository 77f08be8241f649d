/*
 * Builds demos in memory and notes where each part ends. LayOut appends the header line, then each
 * block's header and messages, and records the length of the byte string after each append, so the
 * offsets come from the layout itself and not from a parser. SmallDeathmatchDemo feeds it a fixed
 * script of five blocks, and WriteFile puts such bytes on disk.
 */
#include "tests/faults/fault_demo.h"

#include <fstream>

namespace faults {

using namespace demobytes;

LaidOutDemo LayOut(const std::vector<std::vector<Bytes>>& blocks) {
  LaidOutDemo demo;
  demo.blocks = blocks;
  demo.bytes = Bytes(kHeaderLine);
  for (const std::vector<Bytes>& messages : blocks) {
    // The messages are joined first because the size field stands before them and must hold their
    // total length, without the header's own 16 bytes.
    Bytes body;
    for (const Bytes& message : messages) body += message;
    demo.bytes += BlockHeaderBytes(static_cast<int32_t>(body.size()));
    demo.headerEnds.push_back(demo.bytes.size());
    std::vector<size_t> ends;
    for (const Bytes& message : messages) {
      demo.bytes += message;
      ends.push_back(demo.bytes.size());
    }
    demo.messageEnds.push_back(ends);
    demo.blockEnds.push_back(demo.bytes.size());
  }
  return demo;
}

LaidOutDemo SmallDeathmatchDemo() {
  auto withPrints = [](std::vector<Bytes> messages, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) messages.push_back(Print(piece));
    return messages;
  };
  return LayOut({
      {ServerInfo(15, 4, 1, "dm3", {"maps/dm3.bsp", "progs/player.mdl"}, {"weapons/rocket1i.wav"}),
       Signon(1)},
      {Time(1.0f), UpdateName(0, "Ranger"), UpdateName(1, "Vex"), UpdateColors(0, 0x4D),
       UpdateFrags(0, 0), SetView(1)},
      withPrints({Time(2.5f)}, KillPieces("Vex", kRocket, "Ranger")),
      withPrints({Time(3.25f), UpdateFrags(0, 1)}, SuicidePieces("Ranger", " fell to his death")),
      {StuffText("bf\n"), NoOp(), Time(4.0f), Print("Vex accepts Ranger's shaft\n"),
       UpdateStats(1, 100), CdTrack(2, 2)},
  });
}

Bytes BlockHeaderBytes(int32_t blockSize) {
  Bytes out;
  AppendLong(out, blockSize);
  // Three zero angles of 4 bytes follow the 4-byte size: 4 + 3 * 4 = 16.
  for (int i = 0; i < 3; ++i) AppendFloat(out, 0.0f);
  return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here lets an error on still buffered bytes reach the result; the destructor would
  // flush too late to report it.
  return static_cast<bool>(out.flush());
}

}  // namespace faults
