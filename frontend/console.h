// The console of both programs: buffered text on standard output, the keyboard interrupt (Ctrl-C
// stands for Ctrl-Break) that takes effect only where the run polls the console, and the progress
// figure rewritten after every block.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/files.h"

namespace demotools {

// A ByteSink over an already open file descriptor, such as standard output.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool Write(const char* data, size_t n) override;

 private:
  int fd_;
};

class Console {
 public:
  // Writes through `sink`; `isTerminal` tells whether a person watches the output as it comes.
  Console(ByteSink& sink, bool isTerminal);
  // The process's standard output.
  static Console& Standard();

  void Write(std::string_view text) {
    if (text.empty()) return;
    out_.Write(text);
    atLineStart_ = text.back() == '\n';
  }
  // Writes text and the line end CR LF.
  void Line(std::string_view text) {
    out_.Line(text);
    atLineStart_ = true;
  }
  // Ends the current line unless nothing stands on it yet.
  void StartLine() {
    if (!atLineStart_) Line("");
  }
  // Hands what was written to the console; a failed console write is ignored.
  void Flush();
  bool isTerminal() const { return isTerminal_; }

 private:
  ByteSink& sink_;
  TextOutput out_;
  bool isTerminal_;
  bool atLineStart_ = true;
};

// Makes Ctrl-C (SIGINT) a request that the next PollConsole acts on.
void InstallInterruptHandler();

// Sets the pending interrupt request, as Ctrl-C does.
void RequestInterrupt();

// Where a pending interrupt takes effect: shows "^C" and a line break and throws Interrupted.
void PollConsoleSlow(Console& console);
extern volatile std::sig_atomic_t gInterruptRequested;
inline void PollConsole(Console& console) {
  if (gInterruptRequested) PollConsoleSlow(console);
}

// Rewrites the progress figure: a carriage return, the whole percentage of the demo handed out so
// far, "%" and two spaces.
void ShowProgress(Console& console, int64_t totalConsumed, int64_t fileSize);

}  // namespace demotools
