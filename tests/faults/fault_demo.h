// Demos for the fault tests, laid out block by block so that a test knows where every message
// and every block ends, and the scratch files the tests run the programs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "examples/demo_bytes.h"

namespace faults {

using demobytes::Bytes;

// A demo with the file offsets just past each block header, each message and each block.
struct LaidOutDemo {
  Bytes bytes;
  std::vector<std::vector<Bytes>> blocks;        // the messages of each block
  std::vector<size_t> headerEnds;                // per block: the offset after its 16-byte header
  std::vector<std::vector<size_t>> messageEnds;  // per block: the offset after each message
  std::vector<size_t> blockEnds;
};

// The header line, then one block per entry holding that entry's messages.
LaidOutDemo LayOut(const std::vector<std::vector<Bytes>>& blocks);

// A few hundred bytes shaped like a recorded deathmatch: the server greeting, names and colours,
// time stamps, a kill and a suicide each split over prints, a lightning kill in one print, and
// stuff text, stats and music messages between them.
LaidOutDemo SmallDeathmatchDemo();

// A block header with any size field (even one that does not match what follows) and zero angles.
Bytes BlockHeaderBytes(int32_t blockSize);

// Creates or replaces the file with exactly these bytes; false when that fails.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace faults
