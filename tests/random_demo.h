// Random valid demos of one protocol, for the differential tests: every block ends exactly at its
// size and every message is one the decoder reads in full, of every kind the protocol has
// (invalid ids too), with its fields drawn at random. Beside the bytes the generator keeps, for
// every message, the JSON object that msgdump --json must write for it, computed from the values
// it drew, not from the decoder.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demobytes {

struct RandomDemo {
  std::string bytes;
  // The JSON object of every block header and every message, in order, as written with every
  // dump switch on.
  std::vector<nlohmann::json> objects;
};

// A demo of `blocks` blocks in `protocol` (15, 666 or 999; the flags of 999 drawn), opened by a
// ServerInfo of that protocol; now and then a later block names the same protocol again.
RandomDemo MakeRandomDemo(std::mt19937& random, int32_t protocol, int blocks);

}  // namespace demobytes
