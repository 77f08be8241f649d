// The file system layer: directory entries, sequential binary input in requests of a given size,
// and buffered byte output. Every failure is reported as the run-time error of its operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <cstring>

namespace demotools {

// What the directory lists for one name.
struct FileEntry {
  int error = 0;           // 0 when the entry exists, else the run-time error code (2, 3, 5, ...)
  int reason = 0;          // the errno value of a failed look-up, 0 when it succeeded
  bool isDirectory = false;
  int64_t size = 0;        // bytes, for a file
};

// Looks a name up in its directory; follows links. A missing file in an existing directory is
// error 2, a missing or non-directory path component error 3.
FileEntry LookUpFile(const std::string& path);

// True when both names stand for the same existing file (the same inode on the same device).
bool SameFile(const std::string& a, const std::string& b);

// A source of bytes read front to back, one request at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buffer; returns how many were read (fewer only at the end), or -1.
  virtual int64_t Read(uint8_t* buffer, int64_t n) = 0;
};

// A file opened for sequential binary reading.
class FileSource final : public ByteSource {
 public:
  // Opens path for reading; throws the run-time error of the open (a directory is error 5).
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  int64_t Read(uint8_t* buffer, int64_t n) override;
  // Closes the file; a failed close is a run-time error 100.
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

// Bytes held in memory, for tests and in-memory runs.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  int64_t Read(uint8_t* buffer, int64_t n) override;

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// A destination of bytes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all n bytes; returns false when the write failed.
  virtual bool Write(const char* data, size_t n) = 0;
};

// An already open file descriptor, such as standard output.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool Write(const char* data, size_t n) override;

 private:
  int fd_;
};

// A file created for writing (emptied when it exists).
class FileSink final : public ByteSink {
 public:
  // Creates or empties path; throws the run-time error of the failed creation.
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  bool Write(const char* data, size_t n) override;
  // Closes the file; returns false when the close failed.
  bool Close();

 private:
  int fd_ = -1;
};

// A file written whole or not at all. The bytes go to a temporary file in the file's directory,
// which Commit() renames over the file; a sink destroyed before Commit() removes its temporary
// file, so an older file of that name stays as it was. A link is followed: the file it names is
// replaced and the link stays. A name that stands for something other than a regular file (a
// terminal, /dev/null, a pipe) is written directly, as there is nothing to rename over.
class WholeFileSink final : public ByteSink {
 public:
  // Creates the temporary file; throws the run-time error of the failure at "create PATH" (a
  // directory of that name is error 5).
  explicit WholeFileSink(const std::string& path);
  ~WholeFileSink() override;
  WholeFileSink(const WholeFileSink&) = delete;
  WholeFileSink& operator=(const WholeFileSink&) = delete;
  bool Write(const char* data, size_t n) override;
  // Closes the temporary file and renames it over the file; throws the run-time error of a
  // failed close (101) or rename, after which the temporary file is gone as well.
  void Commit();
  // The temporary file's path; empty when the file is written directly or after Commit().
  const std::string& temporaryPath() const { return temporary_; }

 private:
  void RemoveTemporary();

  int fd_ = -1;
  std::string path_;       // the name given, for the error locations
  std::string target_;     // the file replaced: path_, or the regular file that its link names
  std::string temporary_;  // empty when written directly
};

// Collects the bytes in a string, for tests and in-memory runs.
class StringSink final : public ByteSink {
 public:
  bool Write(const char* data, size_t n) override {
    bytes.append(data, n);
    return true;
  }
  std::string bytes;
};

// Buffered output of one text file: bytes are collected and handed to the sink in large writes.
// A failed write is the run-time error 101 at `location`.
class TextOutput {
 public:
  TextOutput(ByteSink& sink, std::string location);
  ~TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void Put(char c) {
    if (used_ == kCapacity) Flush();
    buffer_[used_++] = c;
  }
  void Write(std::string_view text) {
    if (text.size() > kCapacity - used_) {
      WriteLarge(text);
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  // Ends the line with carriage return and line feed.
  void EndLine() { Write("\r\n"); }
  // Writes text and ends the line.
  void Line(std::string_view text) {
    Write(text);
    EndLine();
  }
  // Where n bytes can be written straight into the buffer, or null when fewer than n are free;
  // bytes written there count only once handed over by Commit.
  char* Room(size_t n) { return kCapacity - used_ >= n ? buffer_.get() + used_ : nullptr; }
  // Takes the bytes written from Room() on up to `end` as written.
  void Commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }
  // Hands the collected bytes to the sink; throws RuntimeError 101 when that fails.
  void Flush();
  // Drops whatever is buffered and not yet written.
  void Discard() { used_ = 0; }

 private:
  static constexpr size_t kCapacity = 1 << 16;
  void WriteLarge(std::string_view text);
  // Hands n bytes to the sink; throws RuntimeError 101, with the system's reason when known.
  void WriteOrFail(const char* data, size_t n);

  ByteSink& sink_;
  std::string location_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
};

}  // namespace demotools
