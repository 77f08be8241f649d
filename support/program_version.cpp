/*
 * Hands out the version text that the MORVANE_VERSION macro supplies at compile time.
 */
#include "support/program_version.h"

namespace demotools {

std::string_view ProgramVersion() { return MORVANE_VERSION; }

}  // namespace demotools
