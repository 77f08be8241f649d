// The console of both programs: buffered text on standard output, the signals that stop a run
// (Ctrl-C stands for Ctrl-Break), which take effect only where the run polls the console, and the
// progress figure, written whenever it changes.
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
  // Writes through `sink`, called `name` in error locations ("write NAME"); `isTerminal` tells
  // whether a person watches the output as it comes. Warnings go to `warnings`, or nowhere when it
  // is null.
  Console(ByteSink& sink, bool isTerminal, ByteSink* warnings = nullptr,
          std::string name = "console");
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
  // Hands what was written to the console. A failed write (a closed pipe, say) must not end the
  // run: it closes the console, and nothing more is written there.
  void Flush();
  // Flush for text that is the whole outcome of the run (the help, the version): throws the
  // RuntimeError 101 of a failed write, or of a console already closed.
  void FlushOrFail();
  // Flushes, then writes the line and CR LF to the warnings at once; a failed write is ignored.
  void Warn(std::string_view line);
  // Flush, unless the last one was less than kFlushIntervalNanoseconds ago: nobody can follow
  // faster updates. What this skips goes out with the next flush that is due (FlushWhenPutOff),
  // at the latest the one at the end of the run.
  void FlushWhenDue();
  // FlushWhenDue when the last FlushWhenDue put its flush off, looking at the clock only on every
  // kPutOffClockEvery-th call: the scan calls this after every block, and a clock read after
  // each one took 17 % of msgdump's time on bench/run.sh's P15 (0.40 s, 0.33 s with this).
  void FlushWhenPutOff() {
    if (flushPutOff_ && --putOffCalls_ == 0) {
      putOffCalls_ = kPutOffClockEvery;
      FlushWhenDue();
    }
  }
  bool isTerminal() const { return isTerminal_; }
  // True when coloured text is wanted (ColourWanted); off unless set.
  bool colour() const { return colour_; }
  void SetColour(bool colour) { colour_ = colour; }
  // Writes the line in the colour of the ANSI escape `colourCode` ("95": light magenta) when
  // colour is wanted, else plainly.
  void ColouredLine(std::string_view text, std::string_view colourCode);
  // With the progress hidden, ShowProgress writes nothing (the quiet option).
  void HideProgress() { progressHidden_ = true; }
  bool progressHidden() const { return progressHidden_; }
  // On a terminal, ends the line that the progress figure stands on, so that what follows (the
  // shell's prompt) starts on a line of its own; elsewhere the bytes stay as they are.
  void EndProgressLine() {
    if (isTerminal_) StartLine();
  }

  static constexpr int64_t kFlushIntervalNanoseconds = 4'000'000;
  // Calls of FlushWhenPutOff per look at the clock: a few microseconds of blocks.
  static constexpr int kPutOffClockEvery = 64;

  // The progress text last written for the demo and the range of bytes handed out that it stands
  // for.
  struct ProgressText {
    static constexpr size_t kRoom = 32;
    int64_t fileSize = 0;
    int64_t from = 0;   // the text is that of every count from `from`
    int64_t until = 0;  // up to, not including, `until`
    char text[kRoom] = {};
    size_t length = 0;  // 0: nothing written for this demo yet
  };
  ProgressText& progress() { return progress_; }
  // Forgets the progress text written, so that the next demo's first one is written.
  void StartProgress() { progress_ = ProgressText{}; }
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
  bool colour_ = false;
  bool closed_ = false;  // a write failed: nothing more is written
  bool flushPutOff_ = false;
  bool atLineStart_ = true;
  bool progressHidden_ = false;
  int64_t lastFlush_ = 0;         // steady-clock nanoseconds of the last flush, 0 before any
  int putOffCalls_ = kPutOffClockEvery;  // FlushWhenPutOff calls left before the next clock read
  ProgressText progress_;
};

// True when a console's text may be coloured: it is a terminal, NO_COLOR is not set (or empty),
// and TERM is set and not "dumb". The texts are the variables' values, null when not set.
bool ColourWanted(bool isTerminal, const char* noColor, const char* term);

// The process's standard streams as the programs use them: the consoles' colour as ColourWanted
// says, standard output as a report's destination ending the run as SIGPIPE would when its
// reader goes away.
struct StandardStreams {
  Console& out;          // console text, standard output
  Console& err;          // warnings; the console text when the output goes to standard output
  ByteSink& outputBytes; // standard output as the destination of a report or dump ("-o -")
};
// The streams of this process.
StandardStreams ProcessStreams();

// Hands the help or version text written to streams.out over: exit code 0, or 1 after the line
// "PROGRAM: Runtime error 101 at write standard output (WHY)." on standard error when it could not
// be written (a full disk, a closed output).
int FlushProgramText(StandardStreams streams, std::string_view program);

// The signals that stop a run as Ctrl-C does.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Makes each of kStopSignals a request that the next PollConsole acts on (a signal that the
// process was started with ignored stays ignored, as nohup wants); a read or write that one
// interrupts gives up (Interrupted), so that a run blocked on a pipe stops as well. A SIGPIPE of
// the process's own write is let pass (a console whose reader went away is closed, a report's
// destination stops the run); one sent by another process stops the run as kStopSignals do.
void InstallInterruptHandler();

// Ends the process by the signal that stopped the run (StopSignal; SIGINT when none was
// recorded) with its default action, so that the shell sees a program ended by it (status 128 +
// its number, 130 for Ctrl-C) and stops a loop; the caller has flushed and closed what it must.
[[noreturn]] void EndByInterruptSignal();

// Sets the pending interrupt request, as Ctrl-C does.
void RequestInterrupt();

// Where a pending interrupt takes effect: shows "^C" and a line break for Ctrl-C (nothing for the
// other signals) and throws Interrupted.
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

// ShowProgress for a count outside the range of the text kept.
void ShowNewProgress(Console& console, int64_t totalConsumed, int64_t fileSize);

// Shows the progress figure: a carriage return, the whole percentage of the demo handed out so
// far, "%" and two spaces, written only when it differs from the text last written for the demo
// (the first one always), on a terminal and in a file alike.
inline void ShowProgress(Console& console, int64_t totalConsumed, int64_t fileSize) {
  if (console.progressHidden()) return;
  // The text changes about a hundred times in a run; in between nothing is written, and only a
  // flush put off may be due, so that a terminal shows the latest text.
  const Console::ProgressText& progress = console.progress();
  if (fileSize != progress.fileSize || totalConsumed < progress.from ||
      totalConsumed >= progress.until) {
    ShowNewProgress(console, totalConsumed, fileSize);
    return;
  }
  console.FlushWhenPutOff();
}

// The progress of a demo of unknown size: a carriage return, the bytes read so far, " bytes" and
// two spaces, written only when it differs from the text last written for the demo.
void ShowByteCount(Console& console, int64_t bytesRead);

}  // namespace demotools
