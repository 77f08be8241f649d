// Finding the demo that the user spelled. Parameters are upper-cased, while the demo usually lies
// in lower case on a file system that tells the two apart; so a path component that does not
// exist as spelled is matched ASCII-case-insensitively in its parent directory.
#pragma once

#include <optional>
#include <string>

namespace morvane {

// True when a and b are equal but for ASCII letter case.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// The existing path that `spelled` names: each component as spelled when it exists, else the
// first entry of its directory (in byte order) that matches it ignoring case. Empty when none.
std::optional<std::string> ResolveSpelledPath(const std::string& spelled);

// Where the report goes: the demo's directory and the report's spelled file name, or the entry of
// that directory that already matches the name ignoring case.
std::string ReportPathBeside(const std::string& demoPath, const std::string& spelledReport);

}  // namespace morvane
