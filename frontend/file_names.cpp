#include "frontend/file_names.h"

namespace demotools {
namespace {

// Where the extension of the last path component begins, or npos when it has none.
size_t ExtensionStart(std::string_view name) {
  size_t slash = name.find_last_of('/');
  size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot < componentStart ? std::string_view::npos : dot;
}

}  // namespace

bool HasExtension(std::string_view name) { return ExtensionStart(name) != std::string_view::npos; }

std::string CutExtension(std::string_view name) {
  return std::string(name.substr(0, ExtensionStart(name)));
}

}  // namespace demotools
