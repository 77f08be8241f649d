// Failing file operations through the built programs: a demo that is missing, unreachable,
// unreadable or a directory, an output that cannot be created or written, and an output name
// that stands for the demo itself. Each run ends with its run-time error code (or the analyzer's
// missing-file message), and the demo is never changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/faults/fault_demo.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace faults {
namespace {

constexpr const char* kRootSkip = "running as root: root opens files whatever their mode bits say";

size_t CountLines(const std::string& console) {
  size_t lines = 0;
  for (size_t at = console.find("\r\n"); at != std::string::npos;
       at = console.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(WriteFile(dir_ / "demo.dem", demo_));
  }
  // Every run leaves the demo as it was.
  void TearDown() override { EXPECT_EQ(e2e::ReadFile(dir_ / "demo.dem"), demo_); }

  e2e::RunResult Run(const char* program, const std::vector<std::string>& args,
                  const e2e::RunLimits& limits = {}) {
    return e2e::RunProgram(program, args, dir_.path(), limits);
  }
  std::set<std::string> Names() const { return e2e::FileNames(dir_.path()); }

  e2e::TempDir dir_;
  const std::string demo_ = SmallDeathmatchDemo().bytes;
};

TEST_F(FileFaults, MissingDemo) {
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"nodemo", "all"});
  EXPECT_EQ(dump.exitCode, 2);
  EXPECT_EQ(dump.console, "Runtime error 2 at open nodemo.dem (no such file or directory).\r\n");
  e2e::RunResult analysis = Run(MORVANE_BIN, {"nodemo"});
  EXPECT_EQ(analysis.exitCode, 1);
  EXPECT_EQ(analysis.console, "NODEMO.dem does not exist.\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"demo.dem"});
}

TEST_F(FileFaults, MissingDirectoryInThePath) {
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"nodir/demo", "all"});
  EXPECT_EQ(dump.exitCode, 3);
  EXPECT_EQ(dump.console, "Runtime error 3 at open nodir/demo.dem (no such file or directory).\r\n");
  e2e::RunResult analysis = Run(MORVANE_BIN, {"nodir/demo"});
  EXPECT_EQ(analysis.exitCode, 1);
  EXPECT_EQ(analysis.console, "NODIR/DEMO.dem does not exist.\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"demo.dem"});
}

TEST_F(FileFaults, DirectoryGivenAsTheDemo) {
  ASSERT_EQ(mkdir((dir_ / "dir.dem").c_str(), 0755), 0);
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"dir", "all"});
  EXPECT_EQ(dump.exitCode, 5);
  EXPECT_EQ(dump.console, "Runtime error 5 at open dir.dem (is a directory).\r\n");
  e2e::RunResult analysis = Run(MORVANE_BIN, {"dir"});
  EXPECT_EQ(analysis.exitCode, 1);
  EXPECT_EQ(analysis.console, "DIR.dem does not exist.\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"demo.dem", "dir.dem"}));
}

TEST_F(FileFaults, UnreadableDemo) {
  if (geteuid() == 0) GTEST_SKIP() << kRootSkip;
  ASSERT_EQ(chmod((dir_ / "demo.dem").c_str(), 0200), 0);
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"demo", "all"});
  e2e::RunResult analysis = Run(MORVANE_BIN, {"demo"});
  ASSERT_EQ(chmod((dir_ / "demo.dem").c_str(), 0644), 0);
  EXPECT_EQ(dump.exitCode, 5);
  EXPECT_EQ(dump.console, "Runtime error 5 at open demo.dem (permission denied).\r\n");
  EXPECT_EQ(analysis.exitCode, 5);
  EXPECT_NE(analysis.console.find("Runtime error 5 at "), std::string::npos);
  EXPECT_EQ(Names(), std::set<std::string>{"demo.dem"});
}

TEST_F(FileFaults, OutputDirectoryNotWritable) {
  if (geteuid() == 0) GTEST_SKIP() << kRootSkip;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"demo", "all"});
  e2e::RunResult analysis = Run(MORVANE_BIN, {"demo"});
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  EXPECT_EQ(dump.exitCode, 5);
  EXPECT_EQ(dump.console, "Runtime error 5 at create demo.txt (permission denied).\r\n");
  EXPECT_EQ(analysis.exitCode, 5);
  EXPECT_EQ(analysis.console, "Runtime error 5 at create DEMO.txt (permission denied).\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"demo.dem"});
}

// An output name taken by a directory cannot be created, for root as for anyone.
TEST_F(FileFaults, OutputNameTakenByADirectory) {
  ASSERT_EQ(mkdir((dir_ / "demo.txt").c_str(), 0755), 0);
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"demo", "all"});
  EXPECT_EQ(dump.exitCode, 5);
  EXPECT_EQ(dump.console, "Runtime error 5 at create demo.txt (is a directory).\r\n");
  e2e::RunResult analysis = Run(MORVANE_BIN, {"demo"});
  EXPECT_EQ(analysis.exitCode, 5);
  EXPECT_EQ(analysis.console, "Runtime error 5 at create demo.txt (is a directory).\r\n");
}

TEST_F(FileFaults, WriteBeyondTheFileSizeLimit) {
  e2e::RunLimits limits;
  limits.fileSizeLimit = 100;  // the dump and the report are both longer
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"demo", "all"}, limits);
  EXPECT_EQ(dump.exitCode, 101);
  EXPECT_NE(dump.console.find("Runtime error 101 at write demo.txt (file too large)."),
            std::string::npos)
      << dump.console;
  e2e::RunResult analysis = Run(MORVANE_BIN, {"demo"}, limits);
  EXPECT_EQ(analysis.exitCode, 101);
  EXPECT_NE(analysis.console.find("Runtime error 101 at write demo.txt (file too large)."),
            std::string::npos)
      << analysis.console;
  // The report written in part is no report: neither it nor its temporary file stays.
  EXPECT_EQ(Names(), (std::set<std::string>{"demo.dem", "demo.txt"}));
}

TEST_F(FileFaults, WriteToAFullDevice) {
  if (!e2e::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ASSERT_EQ(symlink("/dev/full", (dir_ / "demo.txt").c_str()), 0);
  e2e::RunResult dump = Run(MSGDUMP_BIN, {"demo", "all"});
  EXPECT_EQ(dump.exitCode, 101);
  EXPECT_NE(dump.console.find("Runtime error 101 at write demo.txt (no space left on device)."),
            std::string::npos)
      << dump.console;
  // A report name that stands for a device is written straight to it, not replaced.
  e2e::RunResult analysis = Run(MORVANE_BIN, {"demo"});
  EXPECT_EQ(analysis.exitCode, 101);
  EXPECT_NE(analysis.console.find("Runtime error 101 at write demo.txt (no space left on device)."),
            std::string::npos)
      << analysis.console;
}

// Writing the output would destroy the demo (a dump file is emptied as it is created, a report
// replaces its file), so an output name that leads to the demo ends the run with one line before
// anything is written: msgdump's on the console with exit code 5, morvane's refusal on standard
// error with exit code 2, as for outputs that collide with each other.
TEST_F(FileFaults, OutputThatIsTheDemoItself) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string demo;                         // the demo's file name in the directory
    bool (*prepare)(const std::string& dir);  // makes the output name lead to the demo
  };
  const Case cases[] = {
      {"msgdump demo.txt",
       MSGDUMP_BIN,
       {"demo.txt", "all"},
       "demo.txt",
       [](const std::string& dir) {
         return WriteFile(dir + "/demo.txt", SmallDeathmatchDemo().bytes);
       }},
      {"dump name a symbolic link to the demo",
       MSGDUMP_BIN,
       {"demo", "all"},
       "demo.dem",
       [](const std::string& dir) {
         return symlink("demo.dem", (dir + "/demo.txt").c_str()) == 0;
       }},
      {"dump name a hard link to the demo",
       MSGDUMP_BIN,
       {"demo", "all"},
       "demo.dem",
       [](const std::string& dir) {
         return link((dir + "/demo.dem").c_str(), (dir + "/demo.txt").c_str()) == 0;
       }},
      {"report name a symbolic link to the demo",
       MORVANE_BIN,
       {"demo"},
       "demo.dem",
       [](const std::string& dir) {
         return symlink("demo.dem", (dir + "/DEMO.txt").c_str()) == 0;
       }},
      {"report name a hard link to the demo",
       MORVANE_BIN,
       {"demo"},
       "demo.dem",
       [](const std::string& dir) {
         return link((dir + "/demo.dem").c_str(), (dir + "/demo.txt").c_str()) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "demo.dem", demo_));
    ASSERT_TRUE(c.prepare(dir.path()));
    const std::set<std::string> before = e2e::FileNames(dir.path());
    e2e::RunResult run = e2e::RunProgram(c.program, c.args, dir.path());
    const bool analyzer = std::string(c.program) == MORVANE_BIN;
    EXPECT_EQ(run.exitCode, analyzer ? 2 : 5);
    const std::string& says = analyzer ? run.errors : run.console;
    EXPECT_EQ(CountLines(says), 1u) << says;
    EXPECT_NE(says.find("is the demo itself"), std::string::npos) << says;
    EXPECT_EQ(e2e::ReadFile(dir / c.demo), demo_);
    EXPECT_EQ(e2e::FileNames(dir.path()), before);
  }
}

}  // namespace
}  // namespace faults
