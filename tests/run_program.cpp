#include "tests/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace e2e {

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const RunLimits& limits) {
  RunResult result;
  int pipeEnds[2];
  int errorEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  if (pipe2(errorEnds, O_CLOEXEC) != 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  int inputEnds[2] = {-1, -1};
  if (limits.input && pipe2(inputEnds, O_CLOEXEC) != 0) {
    for (int fd : {pipeEnds[0], pipeEnds[1], errorEnds[0], errorEnds[1]}) close(fd);
    return result;
  }
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    for (int fd : {pipeEnds[0], pipeEnds[1], errorEnds[0], errorEnds[1]}) close(fd);
    return result;
  }
  if (child == 0) {
    // Only async-signal-safe calls until exec. An ignored SIGXFSZ stays ignored across exec, so
    // a write beyond the size limit fails with EFBIG instead of killing the program.
    if (limits.fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(limits.fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The program meets the signals as a program started from a shell does; a SIGQUIT that ends
    // it leaves no core file in the test's directory.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (limits.input) {
      dup2(inputEnds[0], 0);
    } else {
      const int nullInput = open("/dev/null", O_RDONLY);
      if (nullInput >= 0) dup2(nullInput, 0);
      if (nullInput > 2) close(nullInput);
    }
    dup2(pipeEnds[1], 1);
    dup2(errorEnds[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  close(errorEnds[1]);
  // The input goes in from a thread of its own, as the program takes it; a program that ends
  // before it took all makes the write fail (SIGPIPE is ignored here).
  std::thread feeder;
  if (limits.input) {
    close(inputEnds[0]);
    signal(SIGPIPE, SIG_IGN);
    feeder = std::thread([&limits, fd = inputEnds[1]] {
      const std::string& bytes = *limits.input;
      for (size_t at = 0; at < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        at += static_cast<size_t>(put);
      }
      if (!limits.keepInputOpen) close(fd);
    });
  }

  const auto deadline = start + std::chrono::duration<double>(limits.deadlineSeconds);
  struct pollfd waitFor[2] = {{pipeEnds[0], POLLIN, 0}, {errorEnds[0], POLLIN, 0}};
  std::string* into[2] = {&result.console, &result.errors};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (limits.interruptWhen && !result.interrupted && limits.interruptWhen(child)) {
      kill(child, limits.interruptSignal);
      result.interrupted = true;
    }
    const bool watching = limits.interruptWhen && !result.interrupted;
    const int wait = watching ? std::min<int>(2, static_cast<int>(left.count()))
                              : static_cast<int>(left.count());
    const int ready = poll(waitFor, 2, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (waitFor[i].fd < 0 || waitFor[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(waitFor[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(waitFor[i].fd);
        waitFor[i].fd = -1;
        --open;
      }
    }
  }
  for (const struct pollfd& end : waitFor) {
    if (end.fd >= 0) close(end.fd);
  }

  int status = 0;
  struct rusage usage = {};
  // The console pipes close when the program ends; its exit follows at once, or after the kill.
  bool waited = true;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      waited = false;
      break;
    }
  }
  if (feeder.joinable()) {
    feeder.join();
    if (limits.keepInputOpen) close(inputEnds[1]);
  }
  if (!waited) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakMemoryKb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace e2e
