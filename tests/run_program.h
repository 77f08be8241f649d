// Runs a built program as a child process and captures what it writes to its console, under the
// limits a test sets: a deadline, a file size limit with SIGXFSZ ignored; the child's peak memory
// and run time are measured.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct RunLimits {
  double deadlineSeconds = 60;  // the child is killed when it runs longer
  int64_t fileSizeLimit = -1;   // RLIMIT_FSIZE in bytes; below 0: none
  // Asked every few milliseconds while the program runs, with its process id; the first time it
  // says true, the program is sent interruptSignal (SIGINT, as Ctrl-C on a terminal would).
  std::function<bool(int pid)> interruptWhen;
  int interruptSignal = SIGINT;
  // Not null: standard input is a pipe that is given these bytes, then closed, or with
  // keepInputOpen left open until the program ends, so that a read beyond them waits.
  const std::string* input = nullptr;
  bool keepInputOpen = false;
};

// The outcome of one run.
struct RunResult {
  int exitCode = -1;      // the exit status; -1 when the program did not exit normally
  int signal = 0;         // the signal that ended the program, if any
  bool timedOut = false;  // killed at the deadline
  std::string console;    // every byte the program wrote to standard output
  std::string errors;     // every byte the program wrote to standard error
  bool interrupted = false;  // the interrupt signal was sent
  int64_t peakMemoryKb = 0;
  double seconds = 0;  // wall time from start to end
};

// Runs program with args in the working directory cwd, with standard input from /dev/null (or
// the limits' input) and standard output and standard error captured through pipes (so neither
// is a terminal). The program starts with every signal's default action and no core files.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const RunLimits& limits = {});

}  // namespace e2e
