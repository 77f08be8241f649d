#include "support/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/quake_chars.h"
#include "support/run_end.h"

namespace demotools {
namespace {

// The directory part of a path, "." when it has none.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Waits until `fd` has bytes to read (or its end); throws Interrupted when a stop signal came,
// also one that came before the wait began: its byte is waiting on the stop wake pipe. A signal
// only breaks into a call that is already blocked, so without this a signal caught between the
// run's last look at StopSignal() and the next read of a pipe left the run waiting for bytes
// that may never come.
void WaitReadableOrStop(int fd) {
  const int wake = StopWakeDescriptor();
  for (;;) {
    if (StopSignal() != 0) throw Interrupted{};
    if (wake < 0) return;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the read itself then tells what is wrong
    }
    if (StopSignal() != 0) throw Interrupted{};
    if (fds[0].revents != 0) return;
  }
}

// Writes all n bytes, going on after partial writes and interrupted calls; a write that a signal
// stopping the run interrupted throws Interrupted. (Writes go on after a stop signal: a dump keeps
// its whole lines.)
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno != EINTR) return false;
      if (StopSignal() != 0) throw Interrupted{};
      continue;
    }
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// Opens `path` for writing, created when missing, with the extra open flags given; throws the
// run-time error at "create NAME" when that fails.
int CreateOrFail(const std::string& path, const std::string& name, int flags) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    int err = errno;
    // Opening a pipe waits for its reader; a signal that stops the run ends the wait.
    if (err == EINTR && StopSignal() != 0) throw Interrupted{};
    int code = RuntimeErrorCodeForErrno(err, kAccessDenied);
    if (err == ENOENT) code = kPathNotFound;
    FailRunBecause(code, "create " + name, err);
  }
  return fd;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FileEntry LookUpFile(const std::string& path) {
  FileEntry entry;
  if (path.empty()) {
    entry.error = kFileNotFound;
    return entry;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    entry.reason = err;
    entry.error = RuntimeErrorCodeForErrno(err, kFileNotFound);
    if (err == ENOENT && !IsDirectory(ParentOf(path))) entry.error = kPathNotFound;
    return entry;
  }
  entry.isDirectory = S_ISDIR(st.st_mode);
  entry.isRegular = S_ISREG(st.st_mode);
  entry.size = static_cast<int64_t>(st.st_size);
  entry.modified = static_cast<int64_t>(st.st_mtime);
  return entry;
}

bool IsSystemFileName(const std::string& path) {
  return path.starts_with("/dev/") || path.starts_with("/proc/");
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FileSource::FileSource(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    // Opening a pipe waits for its writer; a signal that stops the run ends the wait.
    if (err == EINTR && StopSignal() != 0) throw Interrupted{};
    int code = RuntimeErrorCodeForErrno(err, kFileNotFound);
    if (err == ENOENT && !IsDirectory(ParentOf(path))) code = kPathNotFound;
    FailRunBecause(code, "open " + path, err);
  }
  MeasureOrFail();
}

FileSource::FileSource(int fd, std::string name) : fd_(fd), owned_(false), path_(std::move(name)) {
  MeasureOrFail();
}

void FileSource::MeasureOrFail() {
  struct stat st;
  const bool known = ::fstat(fd_, &st) == 0;
  if (!known || S_ISDIR(st.st_mode)) {
    int err = known ? EISDIR : errno;
    if (owned_) ::close(fd_);
    fd_ = -1;
    FailRunBecause(kAccessDenied, "open " + path_, err);
  }
  if (S_ISREG(st.st_mode)) {
    // Standard input may be a regular file read from within.
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    start_ = at > 0 ? static_cast<int64_t>(at) : 0;
    size_ = static_cast<int64_t>(st.st_size) - start_;
    if (size_ < 0) size_ = 0;
  }
}

FileSource::~FileSource() {
  if (fd_ >= 0 && owned_) ::close(fd_);
}

bool FileSource::Holds(const std::string& path) const {
  struct stat reading;
  struct stat named;
  if (fd_ < 0 || ::fstat(fd_, &reading) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return reading.st_dev == named.st_dev && reading.st_ino == named.st_ino;
}

namespace {

// Calls `readFrom(done)` (a read of the bytes after the first `done`) until `n` bytes are read or
// the end comes; returns how many, or -1 for a failed read. A read that a stop signal breaks into
// throws Interrupted; one that another signal breaks into is made again.
template <class ReadFrom>
int64_t ReadUntilDone(int64_t n, ReadFrom readFrom) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = readFrom(done);
    if (got < 0) {
      if (errno != EINTR) return -1;
      if (StopSignal() != 0) throw Interrupted{};
      continue;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

int64_t FileSource::Read(uint8_t* buffer, int64_t n) {
  // A regular file never keeps a read waiting; a pipe, a terminal or a device may.
  const bool mayWait = size_ == kUnknownSize;
  return ReadUntilDone(n, [&](int64_t done) {
    if (mayWait) WaitReadableOrStop(fd_);
    return ::read(fd_, buffer + done, static_cast<size_t>(n - done));
  });
}

int64_t FileSource::ReadAt(uint8_t* buffer, int64_t n, int64_t offset) {
  if (size_ == kUnknownSize) return kCannotReadAt;
  return ReadUntilDone(n, [&](int64_t done) {
    return ::pread(fd_, buffer + done, static_cast<size_t>(n - done),
                   static_cast<off_t>(start_ + offset + done));
  });
}

void FileSource::ReadAtUpTo(int64_t end) {
  if (size_ != kUnknownSize) ::lseek(fd_, static_cast<off_t>(start_ + end), SEEK_SET);
}

void FileSource::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && owned_ && ::close(fd) != 0) FailRunBecause(kDiskReadError, "close " + path_, errno);
}

int64_t MemorySource::Read(uint8_t* buffer, int64_t n) {
  size_t take = std::min(static_cast<size_t>(n), bytes_.size() - pos_);
  if (take > 0) std::memcpy(buffer, bytes_.data() + pos_, take);
  pos_ += take;
  return static_cast<int64_t>(take);
}

int64_t MemorySource::ReadAt(uint8_t* buffer, int64_t n, int64_t offset) {
  if (offset < 0 || static_cast<size_t>(offset) >= bytes_.size()) return 0;
  const size_t take = std::min(static_cast<size_t>(n), bytes_.size() - static_cast<size_t>(offset));
  if (take > 0) std::memcpy(buffer, bytes_.data() + offset, take);
  return static_cast<int64_t>(take);
}

int64_t ByteSource::ReadAt(uint8_t*, int64_t, int64_t) { return kCannotReadAt; }

void ByteSource::ReadAtUpTo(int64_t) {}

FileSink::FileSink(const std::string& path) {
  fd_ = CreateOrFail(path, path, O_TRUNC);
}

FileSink::~FileSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSink::Write(const char* data, size_t n) { return WriteAll(fd_, data, n); }

bool DescriptorSink::Write(const char* data, size_t n) {
  if (WriteAll(fd_, data, n)) return true;
  if (errno == EPIPE && brokenPipe_ == BrokenPipe::kStops) {
    RecordStopSignal(SIGPIPE);
    throw Interrupted{};
  }
  return false;
}

bool FileSink::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

namespace {

// The path under which the kernel shows the file of an open descriptor, for linkat.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

WholeFileSink::WholeFileSink(const std::string& path, Waiting waiting)
    : path_(path), target_(path) {
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) FailRunBecause(kAccessDenied, "create " + path, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = CreateOrFail(path, path, O_TRUNC);
    return;
  }
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (!exists) {  // a link to nothing yet: the file it names is created
      fd_ = CreateOrFail(path, path, O_TRUNC);
      return;
    }
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (resolved) target_ = resolved.get();
  }
  if (waiting == Waiting::kUnnamedWherePossible) {
    // A file of the target's directory that has no name; linkat gives it one through the
    // descriptor's /proc path, so that path must be there.
    fd_ = ::open(ParentOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    struct stat shown;
    if (fd_ >= 0 && ::stat(DescriptorPath(fd_).c_str(), &shown) == 0) {
      unnamed_ = true;
    } else if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (!unnamed_) CreateNamedTemporary();
  // The report that replaces an older one keeps the older one's permissions.
  if (exists) (void)::fchmod(fd_, st.st_mode & 07777);
}

void WholeFileSink::CreateNamedTemporary() {
  // A name of its own in the same directory, so that the rename stays on one file system; the
  // process id and a count keep two runs, and two files of one run, apart.
  static unsigned count = 0;
  size_t slash = target_.find_last_of('/');
  std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string base = target_.substr(directory.size());
  if (base.size() > 200) base.resize(200);  // room for the additions within a name's 255 bytes
  for (int attempt = 0;; ++attempt) {
    std::string candidate = directory + "." + base + "." + std::to_string(::getpid()) + "." +
                            std::to_string(++count) + ".tmp";
    if (fd_ >= 0) {
      // The unnamed file is linked in under this name, to be renamed over the file.
      if (::linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, candidate.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = candidate;
        return;
      }
      const int err = errno;
      if (err != EEXIST || attempt == 100) {
        FailRunBecause(RuntimeErrorCodeForErrno(err, kAccessDenied), "replace " + path_, err);
      }
      continue;
    }
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = candidate;
      return;
    }
    if (errno != EEXIST || attempt == 100) CreateOrFail(candidate, path_, O_EXCL);
  }
}

WholeFileSink::~WholeFileSink() {
  if (fd_ >= 0) ::close(fd_);
  RemoveTemporary();
}

void WholeFileSink::RemoveTemporary() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool WholeFileSink::Write(const char* data, size_t n) { return WriteAll(fd_, data, n); }

void WholeFileSink::LinkUnnamed() {
  // The file gets its name in one step when the name is free; else it is linked under a
  // temporary name first and renamed over the older file, which stays whole until then.
  if (::linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, target_.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    return;
  }
  const int err = errno;
  if (err != EEXIST) FailRunBecause(RuntimeErrorCodeForErrno(err, kAccessDenied), "replace " + path_, err);
  CreateNamedTemporary();
}

void WholeFileSink::Commit() {
  if (unnamed_) {
    unnamed_ = false;
    // A second descriptor keeps the file open for linkat while the first one's close reports
    // what the file system could not write.
    const int kept = ::dup(fd_);
    const int fd = fd_;
    fd_ = kept;
    if (kept < 0 || ::close(fd) != 0) {
      const int err = errno;
      if (kept < 0) ::close(fd);
      FailRunBecause(kDiskWriteError, "close " + path_, err);
    }
    LinkUnnamed();
  }
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    int err = errno;
    RemoveTemporary();
    FailRunBecause(kDiskWriteError, "close " + path_, err);
  }
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    RemoveTemporary();
    FailRunBecause(RuntimeErrorCodeForErrno(err, kAccessDenied), "replace " + path_, err);
  }
  temporary_.clear();
}


char32_t Utf8GlyphChar(uint8_t byte) {
  switch (byte) {
    case 177: return U'\u2592';
    case 176: return U'\u2591';
    case 2: return U'\u263B';
    case 250: return U'\u00B7';
    default: return byte < 0x80 ? char32_t{byte} : U'\uFFFD';
  }
}

TextOutput::TextOutput(ByteSink& sink, std::string location, TextView view)
    : sink_(sink),
      location_(std::move(location)),
      view_(view),
      buffer_(new char[kCapacity]) {}

void TextOutput::PutUtf8(char32_t c) {
  std::string bytes;
  AppendUtf8(bytes, c);
  Write(bytes);
}

void TextOutput::Flush() {
  if (view_ == TextView::kUtf8) DropCarriageReturns();
  size_t n = used_;
  used_ = 0;
  if (n > 0) WriteOrFail(buffer_.get(), n);
}

void TextOutput::WriteOrFail(const char* data, size_t n) {
  errno = 0;
  if (sink_.Write(data, n)) return;
  int err = errno;
  if (err != 0) FailRunBecause(kDiskWriteError, location_, err);
  FailRun(kDiskWriteError, location_);
}

void TextOutput::DropCarriageReturns() {
  char* out = buffer_.get();
  const char* in = out;
  const char* const end = out + used_;
  // memchr finds each line end far faster than a test of every byte: "msgdump qfm_demo2 all
  // --utf8" runs 159 million instructions this way, 342 million with std::remove.
  while (const void* found = std::memchr(in, '\r', static_cast<size_t>(end - in))) {
    const auto cr = static_cast<const char*>(found);
    std::memmove(out, in, static_cast<size_t>(cr - in));
    out += cr - in;
    in = cr + 1;
  }
  std::memmove(out, in, static_cast<size_t>(end - in));
  out += end - in;
  used_ = static_cast<size_t>(out - buffer_.get());
}

void TextOutput::WriteLarge(std::string_view text) {
  Flush();
  if (text.size() >= kCapacity && view_ == TextView::kCodePage437) {
    WriteOrFail(text.data(), text.size());
    return;
  }
  for (; text.size() >= kCapacity; text.remove_prefix(kCapacity)) {
    std::memcpy(buffer_.get(), text.data(), kCapacity);
    used_ = kCapacity;
    Flush();
  }
  std::memcpy(buffer_.get(), text.data(), text.size());
  used_ = text.size();
}

}  // namespace demotools
