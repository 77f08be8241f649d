// Fuzz target: the whole analyzer on arbitrary demo bytes, its three reports included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const char* fault = fuzzing::AnalyzeInput(input)) {
    std::fprintf(stderr, "%s\n", fault);
    __builtin_trap();
  }
  return 0;
}
