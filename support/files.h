// The file system layer: directory entries, sequential binary input in requests of a given size,
// and buffered byte output. Every failure is reported as the run-time error of its operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "support/quake_chars.h"

namespace demotools {

// What the directory lists for one name.
struct FileEntry {
  int error = 0;           // 0 when the entry exists, else the run-time error code (2, 3, 5, ...)
  int reason = 0;          // the errno value of a failed look-up, 0 when it succeeded
  bool isDirectory = false;
  bool isRegular = false;  // a regular file, not a directory, pipe, socket or device
  int64_t size = 0;        // bytes, for a file
  int64_t modified = 0;    // the time of the last change to its content, seconds since 1970 UTC
};

// Looks a name up in its directory; follows links. A missing file in an existing directory is
// error 2, a missing or non-directory path component error 3.
FileEntry LookUpFile(const std::string& path);

// True for a name under /dev/ or /proc/ (/dev/stdin, /dev/fd/3, /proc/self/fd/0): a file that the
// system shows, such as an open descriptor, read under the name as given even where it leads to a
// regular file, and never the base of another file's name.
bool IsSystemFileName(const std::string& path);

// True when both names stand for the same existing file (the same inode on the same device).
bool SameFile(const std::string& a, const std::string& b);

// A source of bytes read front to back, one request at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buffer; returns how many were read (fewer only at the end), or -1.
  virtual int64_t Read(uint8_t* buffer, int64_t n) = 0;
  // Read, from `offset` bytes past the source's first byte on, leaving the place Read goes on
  // from as it is; safe to call from several threads at once. Sources that cannot return
  // kCannotReadAt (the default).
  virtual int64_t ReadAt(uint8_t* buffer, int64_t n, int64_t offset);
  static constexpr int64_t kCannotReadAt = -2;
  // The bytes before `end` (counted from the source's first byte) were read with ReadAt and
  // taken: a source with a read position puts it there, so that what watches the position sees
  // the progress. Nothing by default.
  virtual void ReadAtUpTo(int64_t end);
};

// The size of a source whose end is known only once it is reached (a pipe, a terminal, a device).
inline constexpr int64_t kUnknownSize = -1;

// A file opened for sequential binary reading: a regular file, read up to the size it had when
// it was opened (what is appended later is not read), or any other readable file (a pipe, a
// device, standard input), read to its end. A read that a signal stopping the run interrupts
// throws Interrupted.
class FileSource final : public ByteSource {
 public:
  // Opens path for reading; throws the run-time error of the open (a directory is error 5).
  explicit FileSource(const std::string& path);
  // Reads the open descriptor `fd` (standard input, say), named `name` in error locations; the
  // descriptor is not closed.
  FileSource(int fd, std::string name);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  int64_t Read(uint8_t* buffer, int64_t n) override;
  // For a regular file only (pread).
  int64_t ReadAt(uint8_t* buffer, int64_t n, int64_t offset) override;
  void ReadAtUpTo(int64_t end) override;
  // Closes the file; a failed close is a run-time error 100.
  void Close();
  // The bytes from the read position to the end of a regular file, as they were at the open;
  // kUnknownSize for any other file.
  int64_t size() const { return size_; }
  // True when `path` names the file being read (the same inode on the same device).
  bool Holds(const std::string& path) const;

 private:
  void MeasureOrFail();

  int fd_ = -1;
  bool owned_ = true;
  std::string path_;
  int64_t size_ = kUnknownSize;
  int64_t start_ = 0;  // the file offset of the source's first byte
};

// Bytes held in memory, for tests and in-memory runs.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  int64_t Read(uint8_t* buffer, int64_t n) override;
  int64_t ReadAt(uint8_t* buffer, int64_t n, int64_t offset) override;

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
  // What a write into a pipe whose reader went away (SIGPIPE is ignored) does.
  enum class BrokenPipe {
    kFails,  // Write returns false, as for any failed write
    kStops,  // the run stops as by SIGPIPE: it is recorded as the stop signal and Write throws
             // Interrupted (the destination of a report, whose reader wants no more)
  };
  explicit DescriptorSink(int fd, BrokenPipe brokenPipe = BrokenPipe::kFails)
      : fd_(fd), brokenPipe_(brokenPipe) {}
  bool Write(const char* data, size_t n) override;

 private:
  int fd_;
  BrokenPipe brokenPipe_;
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

// A file written whole or not at all. The bytes go to a file without a name in the file's
// directory (O_TMPFILE), which Commit() links in under the file's name, so that no name is visible
// before the file is complete, even if the process is killed. Where the file system cannot do that,
// the bytes go to a hidden temporary file ".NAME.PID.N.tmp" there, which Commit() renames over the
// file. A sink destroyed before Commit() leaves nothing, so an older file of that name stays as it
// was. A link is followed: the file it names is replaced and the link stays. A name that stands for
// something other than a regular file (a terminal, /dev/null, a pipe) is written directly, as there
// is nothing to rename over.
class WholeFileSink final : public ByteSink {
 public:
  // Where the bytes wait for Commit().
  enum class Waiting { kUnnamedWherePossible, kNamed };
  // Creates the file that waits; throws the run-time error of the failure at "create PATH" (a
  // directory of that name is error 5).
  explicit WholeFileSink(const std::string& path,
                         Waiting waiting = Waiting::kUnnamedWherePossible);
  ~WholeFileSink() override;
  WholeFileSink(const WholeFileSink&) = delete;
  WholeFileSink& operator=(const WholeFileSink&) = delete;
  bool Write(const char* data, size_t n) override;
  // Closes the temporary file and renames it over the file; throws the run-time error of a
  // failed close (101) or rename, after which the temporary file is gone as well.
  void Commit();
  // The temporary file's path; empty when the file has no name yet, is written directly, or
  // after Commit().
  const std::string& temporaryPath() const { return temporary_; }
  // True while the bytes wait in a file without a name.
  bool unnamed() const { return unnamed_; }

 private:
  void RemoveTemporary();
  void CreateNamedTemporary();
  void LinkUnnamed();

  int fd_ = -1;
  bool unnamed_ = false;   // fd_ is an O_TMPFILE file of target_'s directory
  std::string path_;       // the name given, for the error locations
  std::string target_;     // the file replaced: path_, or the regular file that its link names
  std::string temporary_;  // empty when written directly or unnamed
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

// How a text file is written.
enum class TextView : uint8_t {
  kCodePage437,  // the bytes as they are: demo texts byte for byte, graph bytes, CR LF line ends
  kUtf8,         // UTF-8 for a terminal: demo texts as readable characters, graph glyphs, LF
};
// Text is written with CR LF line ends in either view; the UTF-8 view drops every carriage return
// as it hands the bytes to the sink. That is exact, for there a carriage return stands nowhere but
// in a line end (a demo text's byte 13 is shown as '>'), and it keeps the dump's lines, built with
// a constant CR LF, as fast as before: the code page 437 view does no work for the UTF-8 view.
// (Choosing the line end at every dump line instead cost 0.7% more instructions for
// "msgdump qfm_demo2 all"; this way the difference is below 0.01%.) A demo text's byte is shown
// as ReadableQuakeChar gives it: one ASCII character per byte, so widths counted in bytes stay.

// The Unicode character of a graph byte of code page 437 in the UTF-8 view: 177 U+2592 (medium
// shade), 176 U+2591 (light shade), 2 U+263B (smiling face), 250 U+00B7 (middle dot), an ASCII
// byte as itself, and U+FFFD for any other byte.
char32_t Utf8GlyphChar(uint8_t byte);

// Buffered output of one text file: bytes are collected and handed to the sink in large writes.
// A failed write is the run-time error 101 at `location`. Fixed texts are ASCII and written as they
// are in either view; texts from the demo go through DemoText and graph glyphs through Glyph.
class TextOutput {
 public:
  TextOutput(ByteSink& sink, std::string location, TextView view = TextView::kCodePage437);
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
  // Bytes of a name or text from the demo: as they are, or in the UTF-8 view one readable ASCII
  // character for each byte (ReadableQuakeChar), so widths counted in bytes stay those of the text.
  void DemoText(std::string_view text) {
    if (view_ == TextView::kCodePage437) {
      Write(text);
    } else {
      for (char c : text) Put(ReadableQuakeChar(static_cast<uint8_t>(c)));
    }
  }
  // One graph glyph given as its code page 437 byte: the byte, or in the UTF-8 view the UTF-8
  // encoding of Utf8GlyphChar; one character either way.
  void Glyph(char glyph) {
    if (view_ == TextView::kCodePage437) {
      Put(glyph);
    } else {
      PutUtf8(Utf8GlyphChar(static_cast<uint8_t>(glyph)));
    }
  }
  // The view the file is written in.
  TextView view() const { return view_; }
  // Ends the line with carriage return and line feed (line feed in the UTF-8 view).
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
  void PutUtf8(char32_t c);
  // Takes every carriage return out of the buffered bytes (the UTF-8 view's line ends).
  void DropCarriageReturns();

  ByteSink& sink_;
  std::string location_;
  TextView view_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
};

// The bytes that `write(TextOutput&)` writes into a text file in `view`, as one string.
template <typename Write>
std::string CollectText(Write&& write, TextView view = TextView::kCodePage437) {
  StringSink sink;
  TextOutput out(sink, "collect text", view);
  write(out);
  out.Flush();
  return std::move(sink.bytes);
}

}  // namespace demotools
