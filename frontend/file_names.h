// Demo and output file names: an extension is whatever follows the last "." of the last path
// component, so "../x/demo" has none, "./demo.x.y" has ".y" and "Final Match v1.2.dem" ".dem".
#pragma once

#include <string>
#include <string_view>

namespace demotools {

// True when the last path component of `name` holds a ".".
bool HasExtension(std::string_view name);

// `name` up to, not including, the last "." of its last path component.
std::string CutExtension(std::string_view name);

}  // namespace demotools
