// Runs a built program as a child process under the limits a fault test sets: a deadline, a file
// size limit with SIGXFSZ ignored, and the child's peak memory and run time measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace faults {

struct ChildLimits {
  double deadlineSeconds = 60;  // the child is killed when it runs longer
  int64_t fileSizeLimit = -1;   // RLIMIT_FSIZE in bytes; below 0: none
};

struct ChildResult {
  int exitCode = -1;      // the exit status; -1 when the child did not exit normally
  int signal = 0;         // the signal that ended the child, if any
  bool timedOut = false;  // killed at the deadline
  std::string console;    // everything written to standard output
  int64_t peakMemoryKb = 0;
  double seconds = 0;  // wall time from start to end
};

// Runs `program` with `args` in directory `cwd`, standard input from /dev/null and standard
// output captured through a pipe.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const ChildLimits& limits = {});

}  // namespace faults
