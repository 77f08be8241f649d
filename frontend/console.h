// The console of both programs: buffered text on standard output, the keyboard interrupt (Ctrl-C
// stands for Ctrl-Break) that takes effect only where the run polls the console, and the progress
// figure rewritten after every block.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/files.h"
#include "support/run_end.h"

namespace demotools {

class Console {
 public:
  // Writes through `sink`; `isTerminal` tells whether a person watches the output as it comes.
  // Warnings go to `warnings`, or nowhere when it is null.
  Console(ByteSink& sink, bool isTerminal, ByteSink* warnings = nullptr);
  // The process's standard output, with warnings on standard error.
  static Console& Standard();
  // The process's standard error.
  static Console& StandardError();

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
  // Flushes, then writes the line and CR LF to the warnings at once; a failed write is ignored.
  void Warn(std::string_view line);
  // Flush, unless the last one was less than kFlushIntervalNanoseconds ago: nobody can follow
  // faster updates. What this skips goes out with the next flush, at the latest the one at the
  // end of the run.
  void FlushWhenDue();
  bool isTerminal() const { return isTerminal_; }
  // With the progress hidden, ShowProgress writes nothing (the quiet option).
  void HideProgress() { progressHidden_ = true; }
  bool progressHidden() const { return progressHidden_; }
  // On a terminal, ends the line that the progress figure stands on, so that what follows (the
  // shell's prompt) starts on a line of its own; elsewhere the bytes stay as they are.
  void EndProgressLine() {
    if (isTerminal_) StartLine();
  }

  static constexpr int64_t kFlushIntervalNanoseconds = 4'000'000;

  // The progress text last shown and the range of bytes handed out that it stands for.
  struct ProgressText {
    static constexpr size_t kRoom = 32;
    int64_t fileSize = 0;
    int64_t from = 0;   // the text is that of every count from `from`
    int64_t until = 0;  // up to, not including, `until`
    char text[kRoom] = {};
    size_t length = 0;
  };
  ProgressText& progress() { return progress_; }
  // Writes the progress text kept, copied as a whole.
  void WriteProgress() {
    if (char* room = out_.Room(ProgressText::kRoom)) {
      std::memcpy(room, progress_.text, ProgressText::kRoom);
      out_.Commit(room + progress_.length);
    } else {
      out_.Write(std::string_view(progress_.text, progress_.length));
    }
    atLineStart_ = false;  // the text ends in blanks
  }

 private:
  ByteSink& sink_;
  ByteSink* warnings_;
  TextOutput out_;
  bool isTerminal_;
  bool atLineStart_ = true;
  bool progressHidden_ = false;
  int64_t lastFlush_ = 0;         // steady-clock nanoseconds of the last flush, 0 before any
  ProgressText progress_;
};

// The process's standard streams as the programs use them.
struct StandardStreams {
  Console& out;          // console text, standard output
  Console& err;          // warnings; the console text when the output goes to standard output
  ByteSink& outputBytes; // standard output as the destination of a report or dump ("-o -")
};
// The streams of this process.
StandardStreams ProcessStreams();

// Makes Ctrl-C (SIGINT) a request that the next PollConsole acts on; a SIGINT that the process
// was started with ignored stays ignored.
void InstallInterruptHandler();

// Makes SIGTERM the same request as Ctrl-C, for runs that must finish or undo the piece of work in
// hand before they end (the season import); the process then ends by SIGTERM.
void InstallTerminationHandler();

// Ends the process by SIGINT itself (SIGTERM when that was the request), so that the shell sees an
// interrupted program (status 130) and stops a loop; the caller has flushed and closed what it
// must.
[[noreturn]] void EndByInterruptSignal();

// Sets the pending interrupt request, as Ctrl-C does.
void RequestInterrupt();

// Where a pending interrupt takes effect: shows "^C" and a line break and throws Interrupted.
void PollConsoleSlow(Console& console);
extern volatile std::sig_atomic_t gInterruptRequested;
inline void PollConsole(Console& console) {
  if (gInterruptRequested) PollConsoleSlow(console);
}

// True, after showing "^C" as PollConsole does, when an interrupt came since the last poll: for
// the end of a run, where no later poll would act on it.
inline bool InterruptCame(Console& console) {
  try {
    PollConsole(console);
  } catch (const Interrupted&) {
    return true;
  }
  return false;
}

// ShowProgress for a figure other than the one kept.
void ShowNewProgress(Console& console, int64_t totalConsumed, int64_t fileSize);

// Rewrites the progress figure: a carriage return, the whole percentage of the demo handed out so
// far, "%" and two spaces.
inline void ShowProgress(Console& console, int64_t totalConsumed, int64_t fileSize) {
  if (console.progressHidden()) return;
  // The text changes about a hundred times in a run; in between it is written as it stands.
  const Console::ProgressText& progress = console.progress();
  if (fileSize != progress.fileSize || totalConsumed < progress.from ||
      totalConsumed >= progress.until) {
    ShowNewProgress(console, totalConsumed, fileSize);
    return;
  }
  console.WriteProgress();
  if (console.isTerminal()) console.FlushWhenDue();
}

}  // namespace demotools
