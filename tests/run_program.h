// Runs a built program as a child process and captures what it writes to its console.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// The outcome of one run.
struct RunResult {
  int exitCode = -1;    // the exit status, or -1 when the program did not end normally
  std::string console;  // every byte the program wrote to standard output
};

// Runs program with args in the working directory cwd, with standard input from /dev/null and
// standard output captured through a pipe (so it is not a terminal).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd);

}  // namespace e2e
