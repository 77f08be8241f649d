#include "frontend/console.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "support/numbers.h"
#include "support/run_end.h"

namespace demotools {

volatile std::sig_atomic_t gInterruptRequested = 0;

namespace {

extern "C" void OnInterruptSignal(int signal) {
  RecordStopSignal(signal);
  gInterruptRequested = 1;
}

// SIGPIPE that the kernel raises for a write of ours into a pipe whose reader went away comes as
// sent by this process itself, and is let pass: the write fails with EPIPE, which closes a console
// and stops a run whose report goes there. One sent by another process (kill -PIPE) stops the
// run as the other stop signals do.
extern "C" void OnPipeSignal(int signal, siginfo_t* info, void*) {
  if (info == nullptr || info->si_code > 0 || info->si_pid == 0 || info->si_pid == ::getpid()) {
    return;
  }
  OnInterruptSignal(signal);
}

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Console::Console(ByteSink& sink, bool isTerminal, ByteSink* warnings, std::string name)
    : sink_(sink), warnings_(warnings), out_(sink, "write " + name), isTerminal_(isTerminal) {}

bool ColourWanted(bool isTerminal, const char* noColor, const char* term) {
  if (!isTerminal) return false;
  if (noColor != nullptr && noColor[0] != '\0') return false;
  return term != nullptr && term[0] != '\0' && std::string_view(term) != "dumb";
}

namespace {

// A console on one of the process's descriptors, coloured where ColourWanted says.
void SetUpStandard(Console& console, int fd) {
  console.SetColour(ColourWanted(::isatty(fd) == 1, std::getenv("NO_COLOR"), std::getenv("TERM")));
}

}  // namespace

Console& Console::Standard() {
  static DescriptorSink sink(STDOUT_FILENO);
  static DescriptorSink errors(STDERR_FILENO);
  static Console console(sink, ::isatty(STDOUT_FILENO) == 1, &errors, "standard output");
  static const bool setUp = (SetUpStandard(console, STDOUT_FILENO), true);
  (void)setUp;
  return console;
}

Console& Console::StandardError() {
  static DescriptorSink sink(STDERR_FILENO);
  // Its warnings go to the same stream, after what the console holds.
  static Console console(sink, ::isatty(STDERR_FILENO) == 1, &sink, "standard error");
  static const bool setUp = (SetUpStandard(console, STDERR_FILENO), true);
  (void)setUp;
  return console;
}

StandardStreams ProcessStreams() {
  static DescriptorSink outputBytes(STDOUT_FILENO, DescriptorSink::BrokenPipe::kStops);
  return {Console::Standard(), Console::StandardError(), outputBytes};
}

int FlushProgramText(StandardStreams streams, std::string_view program) {
  try {
    streams.out.FlushOrFail();
    return 0;
  } catch (const RuntimeError& error) {
    streams.err.Line(std::string(program) + ": " + RuntimeErrorText(error));
    streams.err.Flush();
    return 1;
  }
}

void Console::ColouredLine(std::string_view text, std::string_view colourCode) {
  if (!colour_) {
    Line(text);
    return;
  }
  Write("\x1b[");
  Write(colourCode);
  Write("m");
  Write(text);
  Line("\x1b[0m");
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
  lastFlush_ = SteadyNanoseconds();
  flushPutOff_ = false;
  if (closed_) {
    out_.Discard();
    return;
  }
  try {
    out_.Flush();
  } catch (const RuntimeError&) {
    // A console that cannot be written to (a closed pipe, say) must not end the run.
    closed_ = true;
  } catch (const Interrupted&) {
    // A stop signal broke into the write: the run's next poll acts on it.
  }
}

void Console::FlushOrFail() { out_.Flush(); }

void Console::FlushWhenDue() {
  if (lastFlush_ == 0 || SteadyNanoseconds() - lastFlush_ >= kFlushIntervalNanoseconds) {
    Flush();
  } else {
    flushPutOff_ = true;
  }
}

void InstallInterruptHandler() {
  PrepareStopWake();
  for (int signal : kStopSignals) {
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns, and gives up
    sigaction(signal, &action, nullptr);
  }
  struct sigaction before = {};
  if (sigaction(SIGPIPE, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  struct sigaction pipe = {};
  pipe.sa_sigaction = OnPipeSignal;
  sigemptyset(&pipe.sa_mask);
  pipe.sa_flags = SA_SIGINFO;
  sigaction(SIGPIPE, &pipe, nullptr);
}

void EndByInterruptSignal() {
  const int signal = StopSignal() != 0 ? StopSignal() : SIGINT;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(signal);
  _exit(128 + signal);  // only if the signal could not end the process
}

void RequestInterrupt() { gInterruptRequested = 1; }

void PollConsoleSlow(Console& console) {
  gInterruptRequested = 0;
  if (StopSignal() == 0 || StopSignal() == SIGINT) console.Line("^C");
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

// Writes `text` unless it is the progress text last written for the demo, and keeps it as that.
void WriteProgressText(Console& console, const std::string& text) {
  Console::ProgressText& progress = console.progress();
  if (text.size() > Console::ProgressText::kRoom) return;  // never: the figures are short
  if (std::string_view(progress.text, progress.length) == text) {
    console.FlushWhenPutOff();
    return;
  }
  std::memcpy(progress.text, text.data(), text.size());
  progress.length = text.size();
  console.WriteProgress();
  console.FlushWhenDue();
}

}  // namespace

void ShowNewProgress(Console& console, int64_t totalConsumed, int64_t fileSize) {
  Console::ProgressText& progress = console.progress();
  if (fileSize <= 0) return;  // no demo holds no bytes: nothing to show
  const std::string text =
      "\r" + FormatFixed(ProgressFigure(totalConsumed, fileSize), 0, 0) + "%  ";
  progress.fileSize = fileSize;
  progress.from = totalConsumed;
  progress.until = NextProgressChange(totalConsumed, fileSize);
  WriteProgressText(console, text);
}

void ShowByteCount(Console& console, int64_t bytesRead) {
  if (console.progressHidden()) return;
  WriteProgressText(console, "\r" + std::to_string(bytesRead) + " bytes  ");
}

}  // namespace demotools
