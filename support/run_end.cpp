/*
 * Supports the two early ends of a run: a stop signal, kept in a flag and announced by a byte in a
 * pipe, and a runtime error, thrown with a code and a location. Before PrepareStopWake has
 * succeeded, RecordStopSignal sets only the flag. The errno helpers turn a system error into fixed
 * wording and a runtime error code.
 */
#include "support/run_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace demotools {

namespace {
// 0 means no signal yet. This is the type that the standard lets a signal handler write while
// ordinary code reads it.
volatile std::sig_atomic_t gStopSignal = 0;
// The pipe that wakes waits: both ends non-blocking, so a handler never waits on a full pipe
// (one byte is all it takes).
int gWakeRead = -1;
int gWakeWrite = -1;
}  // namespace

int StopSignal() { return gStopSignal; }

void RecordStopSignal(int signal) {
  // The first signal is kept; later ones only write another wake byte.
  if (gStopSignal == 0) gStopSignal = signal;
  if (gWakeWrite >= 0) {
    // write may change errno, and the code that the signal interrupted may be about to read it.
    const int saved = errno;
    const char byte = 1;
    // The result can be ignored: if the pipe is full, the bytes already in it keep the read end
    // readable.
    [[maybe_unused]] const ssize_t put = ::write(gWakeWrite, &byte, 1);
    errno = saved;
  }
}

void PrepareStopWake() {
  // Later calls keep the first pipe, so a descriptor already handed out stays valid.
  if (gWakeRead >= 0) return;
  int ends[2];
  // On failure both ends stay -1, and stop signals are still recorded in the flag.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  gWakeRead = ends[0];
  gWakeWrite = ends[1];
}

int StopWakeDescriptor() { return gWakeRead; }

void FailRun(int code, std::string location) { throw RuntimeError{code, std::move(location)}; }

// Location "open" with ENOENT becomes "open (no such file or directory)".
void FailRunBecause(int code, std::string location, int err) {
  throw RuntimeError{code, std::move(location) + " (" + ErrnoReason(err) + ")"};
}

std::string ErrnoReason(int err) {
  // The wording of the C library's messages, without their capital: the text must not follow
  // the user's language, so that scripts and tests read the same line everywhere.
  struct Reason {
    int err;
    const char* text;
  };
  static constexpr Reason kReasons[] = {
      {EPERM, "operation not permitted"},
      {ENOENT, "no such file or directory"},
      {EINTR, "interrupted system call"},
      {EIO, "input/output error"},
      {ENXIO, "no such device or address"},
      {EBADF, "bad file descriptor"},
      {EAGAIN, "resource temporarily unavailable"},
      {ENOMEM, "cannot allocate memory"},
      {EACCES, "permission denied"},
      {EBUSY, "device or resource busy"},
      {EEXIST, "file exists"},
      {EXDEV, "invalid cross-device link"},
      {ENODEV, "no such device"},
      {ENOTDIR, "not a directory"},
      {EISDIR, "is a directory"},
      {EINVAL, "invalid argument"},
      {ENFILE, "too many open files in system"},
      {EMFILE, "too many open files"},
      {ETXTBSY, "text file busy"},
      {EFBIG, "file too large"},
      {ENOSPC, "no space left on device"},
      {ESPIPE, "illegal seek"},
      {EROFS, "read-only file system"},
      {EMLINK, "too many links"},
      {EPIPE, "broken pipe"},
      {ENAMETOOLONG, "file name too long"},
      {ELOOP, "too many levels of symbolic links"},
      {EOVERFLOW, "value too large for defined data type"},
      {EDQUOT, "disk quota exceeded"},
      {ESTALE, "stale file handle"},
  };
  for (const Reason& reason : kReasons) {
    if (reason.err == err) return reason.text;
  }
  // An error outside the table shows its number, so it can still be identified.
  return "system error " + std::to_string(err);
}

// Errors without a case of their own, such as ENOSPC, give the caller's fallback.
int RuntimeErrorCodeForErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    default:
      return fallback;
  }
}

// Code 5 with location "read" gives "Runtime error 5 at read."
std::string RuntimeErrorText(const RuntimeError& error) {
  return "Runtime error " + std::to_string(error.code) + " at " + error.location + ".";
}

}  // namespace demotools
