/*
 * Keeps one flag for the whole process, read from the environment on first use and changed later
 * only by SetReferenceMode.
 */
#include "support/reference_mode.h"

#include <cstdlib>
#include <cstring>

namespace demotools {
namespace {

bool FromEnvironment() {
  const char* value = std::getenv("MORVANE_REFERENCE_MODE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// A set as the first call still reads the environment, then overrides it.
bool& Mode() {
  static bool mode = FromEnvironment();
  return mode;
}

}  // namespace

bool ReferenceMode() { return Mode(); }

void SetReferenceMode(bool on) { Mode() = on; }

}  // namespace demotools
