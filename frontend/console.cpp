#include "frontend/console.h"

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "support/numbers.h"
#include "support/run_end.h"

namespace demotools {

volatile std::sig_atomic_t gInterruptRequested = 0;

namespace {

extern "C" void OnInterruptSignal(int) { gInterruptRequested = 1; }

// SIGTERM after InstallTerminationHandler: the same request, and the end by SIGTERM.
volatile std::sig_atomic_t gTerminationRequested = 0;
extern "C" void OnTerminationSignal(int) {
  gTerminationRequested = 1;
  gInterruptRequested = 1;
}

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Console::Console(ByteSink& sink, bool isTerminal, ByteSink* warnings)
    : sink_(sink), warnings_(warnings), out_(sink, "console"), isTerminal_(isTerminal) {}

Console& Console::Standard() {
  static DescriptorSink sink(STDOUT_FILENO);
  static DescriptorSink errors(STDERR_FILENO);
  static Console console(sink, ::isatty(STDOUT_FILENO) == 1, &errors);
  return console;
}

Console& Console::StandardError() {
  static DescriptorSink sink(STDERR_FILENO);
  // Its warnings go to the same stream, after what the console holds.
  static Console console(sink, ::isatty(STDERR_FILENO) == 1, &sink);
  return console;
}

StandardStreams ProcessStreams() {
  static DescriptorSink outputBytes(STDOUT_FILENO);
  return {Console::Standard(), Console::StandardError(), outputBytes};
}

void Console::Warn(std::string_view line) {
  // On a terminal the warning gets a line of its own, not the end of the progress figure's.
  if (isTerminal_) StartLine();
  Flush();
  if (warnings_ == nullptr) return;
  const std::string text = std::string(line) + "\r\n";
  warnings_->Write(text.data(), text.size());
}

void Console::Flush() {
  if (isTerminal_) lastFlush_ = SteadyNanoseconds();
  try {
    out_.Flush();
  } catch (const RuntimeError&) {
    // A console that cannot be written to (a closed pipe, say) must not end the run.
  }
}

void Console::FlushWhenDue() {
  if (lastFlush_ == 0 || SteadyNanoseconds() - lastFlush_ >= kFlushIntervalNanoseconds) Flush();
}

void InstallInterruptHandler() {
  struct sigaction before = {};
  if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void InstallTerminationHandler() {
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

void EndByInterruptSignal() {
  const int signal = gTerminationRequested ? SIGTERM : SIGINT;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, signal);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  raise(signal);
  _exit(128 + signal);  // only if the signal could not end the process
}

void RequestInterrupt() { gInterruptRequested = 1; }

void PollConsoleSlow(Console& console) {
  gInterruptRequested = 0;
  console.Line("^C");
  console.Flush();
  throw Interrupted{};
}

namespace {

// The progress figure of `consumed` bytes: FormatWholeNumber's figure of the percentage.
double ProgressFigure(int64_t consumed, int64_t fileSize) {
  return RoundWhole(static_cast<double>(consumed) / static_cast<double>(fileSize) * 100.0);
}

// The least count after `consumed` whose figure differs from that of `consumed`, looked for up to
// the file's size (one past it when there is none). The figure never falls as the count grows:
// each step of its computation keeps the order of its operands.
int64_t NextProgressChange(int64_t consumed, int64_t fileSize) {
  const double figure = ProgressFigure(consumed, fileSize);
  int64_t same = consumed;
  int64_t changed = std::max(consumed, fileSize) + 1;
  while (changed - same > 1) {
    const int64_t middle = same + (changed - same) / 2;
    (ProgressFigure(middle, fileSize) == figure ? same : changed) = middle;
  }
  return changed;
}

}  // namespace

void ShowNewProgress(Console& console, int64_t totalConsumed, int64_t fileSize) {
  const std::string text =
      "\r" + FormatFixed(ProgressFigure(totalConsumed, fileSize), 0, 0) + "%  ";
  Console::ProgressText& progress = console.progress();
  if (fileSize <= 0 || text.size() > Console::ProgressText::kRoom) {
    progress = Console::ProgressText{};  // nothing kept: an empty range
    console.Write(text);
  } else {
    progress.fileSize = fileSize;
    progress.from = totalConsumed;
    progress.until = NextProgressChange(totalConsumed, fileSize);
    std::memcpy(progress.text, text.data(), text.size());
    progress.length = text.size();
    console.WriteProgress();
  }
  if (console.isTerminal()) console.FlushWhenDue();
}

}  // namespace demotools
