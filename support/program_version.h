// The version of both programs, as the build names it (the project's version in CMakeLists.txt).
#pragma once

#include <string_view>

namespace demotools {

// "1.00" for this release.
std::string_view ProgramVersion();

}  // namespace demotools
