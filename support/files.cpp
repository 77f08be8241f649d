#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// Writes all n bytes, going on after partial writes and interrupted calls.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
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
    entry.error = RuntimeErrorCodeForErrno(err, kFileNotFound);
    if (err == ENOENT && !IsDirectory(ParentOf(path))) entry.error = kPathNotFound;
    return entry;
  }
  entry.isDirectory = S_ISDIR(st.st_mode);
  entry.size = static_cast<int64_t>(st.st_size);
  return entry;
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
    int code = RuntimeErrorCodeForErrno(errno, kFileNotFound);
    if (errno == ENOENT && !IsDirectory(ParentOf(path))) code = kPathNotFound;
    FailRun(code, "open " + path);
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    FailRun(kAccessDenied, "open " + path);
  }
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t FileSource::Read(uint8_t* buffer, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd_, buffer + done, static_cast<size_t>(n - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void FileSource::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) FailRun(kDiskReadError, "close " + path_);
}

int64_t MemorySource::Read(uint8_t* buffer, int64_t n) {
  size_t take = std::min(static_cast<size_t>(n), bytes_.size() - pos_);
  if (take > 0) std::memcpy(buffer, bytes_.data() + pos_, take);
  pos_ += take;
  return static_cast<int64_t>(take);
}

FileSink::FileSink(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    int code = RuntimeErrorCodeForErrno(errno, kAccessDenied);
    if (errno == ENOENT) code = kPathNotFound;
    FailRun(code, "create " + path);
  }
}

FileSink::~FileSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSink::Write(const char* data, size_t n) { return WriteAll(fd_, data, n); }

bool DescriptorSink::Write(const char* data, size_t n) { return WriteAll(fd_, data, n); }

bool FileSink::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

char Utf8ViewChar(uint8_t byte) { return byte == 138 ? '_' : ReadableQuakeChar(byte); }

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
  if (n > 0 && !sink_.Write(buffer_.get(), n)) FailRun(kDiskWriteError, location_);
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
    if (!sink_.Write(text.data(), text.size())) FailRun(kDiskWriteError, location_);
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
