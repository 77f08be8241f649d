// A fresh scratch directory for one test, and the file and report helpers the end-to-end tests
// share.
#pragma once

#include <set>
#include <string>

namespace e2e {

// Creates a new directory under /tmp and removes it with all its content when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path, empty when it could not be created.
  const std::string& path() const { return path_; }
  // The absolute path of a name inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// True when path names an existing file or directory.
bool Exists(const std::string& path);

// The names of the entries of a directory, without "." and "..".
std::set<std::string> FileNames(const std::string& dir);

// The line of a report that starts with prefix, without its CR LF end; empty when none does.
std::string LineStartingWith(const std::string& report, const std::string& prefix);

}  // namespace e2e
