#include "support/files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "support/run_end.h"

namespace demotools {
namespace {

// A scratch directory, removed with its files (no subdirectories) at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/morvane_files_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~ScratchDir() {
    for (const std::string& name : Names()) ::unlink((*this / name).c_str());
    ::rmdir(path_.c_str());
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(dir);
    }
    return names;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Both ways of waiting: a file without a name where the file system has them (no entry of the
// directory shows it), and a hidden temporary file beside the file.
// Reads at offsets count from where the source starts (a descriptor opened within the file),
// leave the read position until told, and come to nothing where the source cannot.
TEST(FileSourceTest, ReadsAtOffsetsFromTheSourcesStart) {
  ScratchDir dir;
  const std::string path = dir / "bytes";
  { std::ofstream(path, std::ios::binary) << "0123456789"; }
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
  {
    FileSource source(fd, "bytes");
    EXPECT_EQ(source.size(), 7);
    uint8_t bytes[8] = {};
    EXPECT_EQ(source.ReadAt(bytes, 4, 2), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "5678");
    EXPECT_EQ(source.ReadAt(bytes, 8, 5), 2);  // to the end
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
    source.ReadAtUpTo(6);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 9);
  }
  ::close(fd);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  {
    FileSource pipe(pipeEnds[0], "pipe");
    uint8_t byte = 0;
    EXPECT_EQ(pipe.ReadAt(&byte, 1, 0), ByteSource::kCannotReadAt);
  }
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// A stop signal caught while the run was busy, just before it reads more of a pipe whose writer
// stays, ends the read at once: nothing breaks into a call not yet made, so the read must see the
// signal that came before it, also one caught after its last look at the flag (the byte on the
// stop wake pipe ends its wait). Run in a child process, since a recorded stop signal stays; the
// child's alarm ends a read that waits.
TEST(FileSourceTest, AStopSignalCaughtBeforeTheReadOfAPipeEndsIt) {
  // The child's status: 0 the read threw Interrupted, 1 it read on, 4 the wake pipe held nothing.
  for (const bool bytesWaiting : {false, true}) {
    SCOPED_TRACE(bytesWaiting ? "bytes waiting" : "empty pipe");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(5);
      int ends[2];
      if (::pipe(ends) != 0) ::_exit(3);
      if (bytesWaiting && ::write(ends[1], "x", 1) != 1) ::_exit(3);
      PrepareStopWake();
      RecordStopSignal(SIGTERM);  // as the handler does, between two reads
      pollfd wake = {StopWakeDescriptor(), POLLIN, 0};
      if (::poll(&wake, 1, 0) != 1) ::_exit(4);
      FileSource pipe(ends[0], "pipe");
      uint8_t byte = 0;
      try {
        pipe.Read(&byte, 1);
      } catch (const Interrupted&) {
        ::_exit(0);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the read waited (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(WholeFileSink, TheFileChangesOnlyWhenCommitted) {
  for (const WholeFileSink::Waiting waiting :
       {WholeFileSink::Waiting::kUnnamedWherePossible, WholeFileSink::Waiting::kNamed}) {
    const bool named = waiting == WholeFileSink::Waiting::kNamed;
    SCOPED_TRACE(named ? "named" : "unnamed where possible");
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    Write(dir / "r.txt", "old");
    ASSERT_EQ(::chmod((dir / "r.txt").c_str(), 0640), 0);
    {
      WholeFileSink sink(dir / "r.txt", waiting);
      if (named) {
        EXPECT_FALSE(sink.unnamed());
      }
      ASSERT_TRUE(sink.Write("new report", 10));
      EXPECT_EQ(Read(dir / "r.txt"), "old");
      // The file and, unless it has none, its temporary name beside it.
      EXPECT_EQ(dir.Names().size(), sink.unnamed() ? 1u : 2u);
      EXPECT_EQ(sink.temporaryPath().empty(), sink.unnamed());
      sink.Commit();
    }
    EXPECT_EQ(Read(dir / "r.txt"), "new report");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"r.txt"});
    struct stat st;
    ASSERT_EQ(::stat((dir / "r.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the older file's permissions stay

    // A sink given up before its Commit leaves the older file and no temporary file.
    {
      WholeFileSink sink(dir / "r.txt", waiting);
      ASSERT_TRUE(sink.Write("half", 4));
    }
    EXPECT_EQ(Read(dir / "r.txt"), "new report");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"r.txt"});

    // A new file appears only with the Commit.
    {
      WholeFileSink sink(dir / "n.txt", waiting);
      ASSERT_TRUE(sink.Write("n", 1));
      EXPECT_EQ(dir.Names().count("n.txt"), 0u);
      sink.Commit();
    }
    EXPECT_EQ(Read(dir / "n.txt"), "n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"n.txt", "r.txt"}));
  }
}

// The ext4 and tmpfs of Linux have files without a name; where /tmp has them, they are used.
TEST(WholeFileSink, UsesAFileWithoutANameWhereTheFileSystemHasThem) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system of /tmp has no O_TMPFILE";
  ::close(probe);
  if (::access("/proc/self/fd", F_OK) != 0) GTEST_SKIP() << "no /proc: linkat cannot name it";
  WholeFileSink sink(dir / "r.txt");
  EXPECT_TRUE(sink.unnamed());
  EXPECT_TRUE(dir.Names().empty());
  ASSERT_TRUE(sink.Write("r", 1));
  sink.Commit();
  EXPECT_EQ(Read(dir / "r.txt"), "r");
}

// A link keeps standing: the file it names is replaced.
TEST(WholeFileSink, ALinkIsFollowed) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir / "target.txt", "old");
  ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);
  {
    WholeFileSink sink(dir / "link.txt");
    ASSERT_TRUE(sink.Write("new", 3));
    sink.Commit();
  }
  struct stat st;
  ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(dir / "target.txt"), "new");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"link.txt", "target.txt"}));
}

// A device has nothing to rename over: it is written directly.
TEST(WholeFileSink, ADeviceIsWrittenDirectly) {
  WholeFileSink sink("/dev/null");
  EXPECT_TRUE(sink.temporaryPath().empty());
  EXPECT_TRUE(sink.Write("x", 1));
  sink.Commit();
}

TEST(WholeFileSink, FailuresAreRunTimeErrorsAtTheFilesName) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(::mkdir((dir / "d.txt").c_str(), 0755), 0);
  struct Case {
    std::string path;
    int code;
    std::string location;
  };
  const Case cases[] = {
      {dir / "d.txt", kAccessDenied, "create " + (dir / "d.txt") + " (is a directory)"},
      {dir / "none/r.txt", kPathNotFound,
       "create " + (dir / "none/r.txt") + " (no such file or directory)"},
  };
  for (const Case& c : cases) {
    try {
      WholeFileSink sink(c.path);
      ADD_FAILURE() << c.path << " was created";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, c.code) << c.path;
      EXPECT_EQ(error.location, c.location);
    }
  }
  ::rmdir((dir / "d.txt").c_str());
  EXPECT_TRUE(dir.Names().empty());
}

// The reason reads the same whatever the locale says.
TEST(RunTimeErrors, TheReasonIsTheSystemsWithoutLocale) {
  const char* before = std::setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  std::setlocale(LC_ALL, "");  // whatever the environment asks for
  EXPECT_EQ(ErrnoReason(EACCES), "permission denied");
  EXPECT_EQ(ErrnoReason(ENOENT), "no such file or directory");
  EXPECT_EQ(ErrnoReason(ENOSPC), "no space left on device");
  EXPECT_EQ(ErrnoReason(EFBIG), "file too large");
  EXPECT_EQ(ErrnoReason(123456), "system error 123456");
  std::setlocale(LC_ALL, saved.c_str());
  try {
    FailRunBecause(kAccessDenied, "create DUEL1.txt", EACCES);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(RuntimeErrorText(error), "Runtime error 5 at create DUEL1.txt (permission denied).");
  }
}

// A failed write names the reason the system gave for it.
TEST(TextOutputTest, AFailedWriteSaysWhy) {
  class FullSink final : public ByteSink {
   public:
    bool Write(const char*, size_t) override {
      errno = ENOSPC;
      return false;
    }
  } full;
  TextOutput output(full, "write r.txt");
  output.Line("x");
  try {
    output.Flush();
    ADD_FAILURE() << "the write did not fail";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kDiskWriteError);
    EXPECT_EQ(error.location, "write r.txt (no space left on device)");
  }
}


// The bytes that `write` puts into a text file of the view.
std::string Written(TextView view, const std::function<void(TextOutput&)>& write) {
  StringSink sink;
  TextOutput out(sink, "test", view);
  write(out);
  out.Flush();
  return sink.bytes;
}

TEST(TextOutputView, EachPieceAsEachViewWritesIt) {
  struct Case {
    const char* what;
    std::function<void(TextOutput&)> write;
    std::string codePage437;
    std::string utf8;
  };
  const Case cases[] = {
      {"fixed text and line ends",
       [](TextOutput& out) {
         out.Line("Total Time: 5:00");
         out.Put('|');
         out.EndLine();
       },
       "Total Time: 5:00\r\n|\r\n", "Total Time: 5:00\n|\n"},
      {"a coloured name",
       [](TextOutput& out) { out.DemoText("\xc2\xef\xe2 x"); },
       "\xc2\xef\xe2 x", "Bob x"},
      {"the special glyphs",
       [](TextOutput& out) { out.DemoText(std::string("\x10\x12\x11\x00\x0d\x7f\x9d\x9e\x9f", 9)); },
       std::string("\x10\x12\x11\x00\x0d\x7f\x9d\x9e\x9f", 9), "[0].><<=>"},
      {"a print's line feed, and its coloured twin inside a line",
       [](TextOutput& out) { out.DemoText("a\x8a" "b\n"); },
       "a\x8a" "b\n", "a_b\n"},
      {"the graph glyphs and a blank",
       [](TextOutput& out) {
         for (char glyph : {'\xb1', '\xb0', '\x02', '\xfa', ' ', '|'}) out.Glyph(glyph);
       },
       "\xb1\xb0\x02\xfa |", "\u2592\u2591\u263b\u00b7 |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(TextView::kCodePage437, c.write), c.codePage437) << c.what;
    EXPECT_EQ(Written(TextView::kUtf8, c.write), c.utf8) << c.what;
  }
}

TEST(TextOutputView, EveryDemoByteIsOnePrintableCharacterAndOnlyByte10EndsALine) {
  for (int b = 0; b < 256; ++b) {
    const char c = ReadableQuakeChar(static_cast<uint8_t>(b));
    if (b == 10) {
      EXPECT_EQ(c, '\n');
    } else {
      EXPECT_TRUE(c >= 32 && c < 127) << b;
    }
  }
}

// Line ends written through every path: a line built in the buffer, large texts that pass the
// buffer by, and a line end split by a flush all come out as LF, and nothing else is lost.
TEST(TextOutputView, Utf8LineEndsSurviveFlushesAndLargeWrites) {
  const std::string big(200000, 'x');
  auto write = [&](TextOutput& out) {
    for (int i = 0; i < 70000; ++i) out.Line("ab");
    out.Write(big + "\r\n" + big);
    out.Put('\r');
    out.Flush();
    out.Put('\n');
    out.EndLine();
  };
  std::string expected;
  for (int i = 0; i < 70000; ++i) expected += "ab\n";
  expected += big + "\n" + big + "\n\n";
  EXPECT_EQ(Written(TextView::kUtf8, write), expected);

  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Written(TextView::kCodePage437, write), crlf);
}

}  // namespace
}  // namespace demotools
