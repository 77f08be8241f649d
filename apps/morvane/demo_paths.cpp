/*
 * Finds files whose names may differ from the typed ones in ASCII letter case. A path is walked
 * from the left: each component is tried as spelled first, then searched for in the directory
 * resolved so far. A report name takes the same two steps in the demo's directory, but falls back
 * to its own spelling, since the report may still have to be created.
 */
#include "apps/morvane/demo_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace morvane {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool Exists(const std::string& path) {
  // lstat does not follow links, so a dangling link counts as existing.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The first entry of `directory`, in byte order, whose name matches `name` ignoring case.
std::optional<std::string> FindIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (EqualIgnoringCase(candidate, name)) matches.push_back(candidate);
  }
  ::closedir(dir);
  if (matches.empty()) return std::nullopt;
  // readdir promises no order, so the smallest name makes the choice repeatable: "DEMO.dem" comes
  // before "demo.dem".
  return *std::min_element(matches.begin(), matches.end());
}

std::string Join(const std::string& directory, const std::string& name) {
  // An empty directory means the current one and adds no "./".
  if (directory.empty()) return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

}  // namespace

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::optional<std::string> ResolveSpelledPath(const std::string& spelled) {
  if (spelled.empty()) return std::nullopt;
  std::string resolved;
  size_t start = 0;
  if (spelled[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= spelled.size()) {
    size_t slash = spelled.find('/', start);
    if (slash == std::string::npos) slash = spelled.size();
    std::string component = spelled.substr(start, slash - start);
    start = slash + 1;
    // Doubled slashes are skipped, so "a//b" resolves like "a/b".
    if (component.empty()) {
      if (slash == spelled.size()) break;  // a trailing slash
      continue;
    }
    std::string exact = Join(resolved, component);
    if (component == "." || component == ".." || Exists(exact)) {
      resolved = exact;
      continue;
    }
    std::optional<std::string> match =
        FindIgnoringCase(resolved.empty() ? "." : resolved, component);
    if (!match) return std::nullopt;
    resolved = Join(resolved, *match);
  }
  return resolved;
}

std::string ReportPathBeside(const std::string& demoPath, const std::string& spelledReport) {
  size_t slash = demoPath.find_last_of('/');
  std::string directory = slash == std::string::npos ? "" : demoPath.substr(0, slash);
  // For "/duel1.dem" the cut leaves an empty string, which Join would take for the current
  // directory.
  if (slash == 0) directory = "/";
  size_t reportSlash = spelledReport.find_last_of('/');
  std::string name =
      reportSlash == std::string::npos ? spelledReport : spelledReport.substr(reportSlash + 1);
  std::string exact = Join(directory, name);
  if (Exists(exact)) return exact;
  std::optional<std::string> match = FindIgnoringCase(directory.empty() ? "." : directory, name);
  return match ? Join(directory, *match) : exact;
}

}  // namespace morvane
