// How a run ends early: a failed file operation (the run-time error report) or the user's
// interrupt. Both are thrown as exceptions so that the one loop of each program stays free of
// error codes; the program's entry point catches them, flushes what it must and exits.
#pragma once

#include <string>

namespace demotools {

// Run-time error codes of failed file operations; the code is also the exit code.
enum RuntimeErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kInvalidFloatOperation = 207,
};

// A failed file operation or a fatal value; shown as "Runtime error N at LOCATION.".
struct RuntimeError {
  int code;
  std::string location;
};

// The run was asked to stop: the user pressed Ctrl-C (our Ctrl-Break), another signal that stops
// a run came, or the reader of a report on standard output went away; the run ends at once.
struct Interrupted {};

// What a run that was asked to stop returns; the programs then end by the signal that stopped it,
// which a shell shows as status 128 + its number (130 for Ctrl-C).
inline constexpr int kInterruptedExitCode = 255;

// The signal that asked the run to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT, or SIGPIPE for a report
// whose reader went away), 0 while none did. The first one counts.
int StopSignal();

// Records `signal` as the one that stops the run, unless one came before, and wakes a wait on
// StopWakeDescriptor(); async-signal-safe.
void RecordStopSignal(int signal);

// Makes the pipe behind StopWakeDescriptor() once; called before the handlers of the stop signals
// are installed. Without it (or when the system has no pipe to give) waits are not woken.
void PrepareStopWake();

// The read end of a pipe that holds a byte once a stop signal is recorded, -1 before
// PrepareStopWake(): a wait for a pipe, a terminal or a device polls it beside its own
// descriptor, so that a signal which came just before the wait, after the last look at
// StopSignal(), still ends it.
int StopWakeDescriptor();

// Throws RuntimeError{code, location}.
[[noreturn]] void FailRun(int code, std::string location);

// Throws the run-time error of a file operation that the operating system refused with `err`:
// the location is followed by the reason in parentheses, "create DUEL1.txt (permission denied)".
[[noreturn]] void FailRunBecause(int code, std::string location, int err);

// The reason for an errno value as lower-case English text, the same whatever the locale
// ("permission denied"); "system error N" for a value not in the table.
std::string ErrnoReason(int err);

// Maps an errno value of a failed open, stat or read to a run-time error code.
int RuntimeErrorCodeForErrno(int err, int fallback);

// The console text of a run-time error: "Runtime error N at LOCATION.".
std::string RuntimeErrorText(const RuntimeError& error);

}  // namespace demotools
