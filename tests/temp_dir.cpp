/*
 * Makes and removes a scratch directory and reads files, directories and reports back for checks;
 * a failed creation, open or lookup shows up as an empty or false result.
 */
#include "tests/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace e2e {

TempDir::TempDir() {
  char pattern[] = "/tmp/morvane_e2e_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern must be a writable array.
  if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  std::error_code error;
  // With an error code, a directory that cannot be opened gives the end iterator, hence an empty
  // set.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string LineStartingWith(const std::string& report, const std::string& prefix) {
  for (size_t start = 0; start < report.size();) {
    size_t end = report.find("\r\n", start);
    if (end == std::string::npos) end = report.size();
    if (report.compare(start, prefix.size(), prefix) == 0) return report.substr(start, end - start);
    // In "ab\r\ncd", start goes 0, 4, then 8, past the size 6, which ends the loop.
    start = end + 2;
  }
  return "";
}

}  // namespace e2e
