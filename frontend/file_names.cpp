#include "frontend/file_names.h"

namespace demotools {
namespace {

size_t LastComponentStart(std::string_view name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

bool HasExtension(std::string_view name) {
  return name.find('.', LastComponentStart(name)) != std::string_view::npos;
}

std::string CutExtension(std::string_view name) {
  size_t dot = name.find('.', LastComponentStart(name));
  return std::string(name.substr(0, dot));
}

}  // namespace demotools
