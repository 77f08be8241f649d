#include "frontend/console.h"

#include <csignal>
#include <unistd.h>

#include <cerrno>

#include "support/numbers.h"
#include "support/run_end.h"

namespace demotools {

volatile std::sig_atomic_t gInterruptRequested = 0;

namespace {

extern "C" void OnInterruptSignal(int) { gInterruptRequested = 1; }

}  // namespace

bool DescriptorSink::Write(const char* data, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd_, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

Console::Console(ByteSink& sink, bool isTerminal)
    : sink_(sink), out_(sink, "console"), isTerminal_(isTerminal) {}

Console& Console::Standard() {
  static DescriptorSink sink(STDOUT_FILENO);
  static Console console(sink, ::isatty(STDOUT_FILENO) == 1);
  return console;
}

void Console::Flush() {
  try {
    out_.Flush();
  } catch (const RuntimeError&) {
    // A console that cannot be written to (a closed pipe, say) must not end the run.
  }
}

void InstallInterruptHandler() {
  struct sigaction action = {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void RequestInterrupt() { gInterruptRequested = 1; }

void PollConsoleSlow(Console& console) {
  gInterruptRequested = 0;
  console.Line("^C");
  console.Flush();
  throw Interrupted{};
}

void ShowProgress(Console& console, int64_t totalConsumed, int64_t fileSize) {
  double percent = static_cast<double>(totalConsumed) / static_cast<double>(fileSize) * 100.0;
  console.Write("\r");
  console.Write(FormatWholeNumber(percent));
  console.Write("%  ");
  if (console.isTerminal()) console.Flush();
}

}  // namespace demotools
