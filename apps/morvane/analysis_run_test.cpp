#include "apps/morvane/analysis_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "examples/demo_bytes.h"
#include "apps/morvane/command_line.h"
#include "support/files.h"

namespace morvane {
namespace {

using namespace demobytes;

// A scratch directory holding one small demo, demo.dem.
class DemoDir {
 public:
  DemoDir() {
    char pattern[] = "/tmp/morvane_run_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    std::ofstream(path_ + "/demo.dem", std::ios::binary)
        << kHeaderLine << Block(Time(1.0f) + Print("A was nailed by B\n"));
  }
  ~DemoDir() {
    for (const char* name : {"/demo.dem", "/DEMO.txt"}) ::unlink((path_ + name).c_str());
    ::rmdir(path_.c_str());
  }
  std::string demo() const { return path_ + "/demo.dem"; }

 private:
  std::string path_;
};

struct Streams {
  demotools::StringSink out, err, bytes;
  demotools::Console outConsole, errConsole;
  explicit Streams(bool terminal) : outConsole(out, terminal), errConsole(err, terminal) {}
  demotools::StandardStreams view() { return {outConsole, errConsole, bytes}; }
};

// On a terminal the progress line is ended before the program exits, so that the shell's prompt
// starts on a line of its own; without one the bytes stay as they were.
TEST(AnalyzerRun, TheProgressLineEndsOnATerminalOnly) {
  DemoDir dir;
  for (bool terminal : {false, true}) {
    Streams streams(terminal);
    EXPECT_EQ(RunAnalyzer({dir.demo()}, streams.view()), 0);
    EXPECT_EQ(streams.out.bytes, terminal ? "\r100%  \r\n" : "\r100%  ");
    EXPECT_EQ(streams.err.bytes, "");
  }
  Streams quiet(true);
  EXPECT_EQ(RunAnalyzer({"-q", dir.demo()}, quiet.view()), 0);
  EXPECT_EQ(quiet.out.bytes, "");
}

// Warnings and the line of a command line that cannot run go to standard error; the help and
// version texts to standard output.
TEST(AnalyzerRun, WarningsAndCommandLineErrorsGoToStandardError) {
  DemoDir dir;
  Streams warned(false);
  EXPECT_EQ(RunAnalyzer({dir.demo(), "/X5"}, warned.view()), 0);
  EXPECT_EQ(warned.err.bytes, "morvane: warning: unknown option /X5 is ignored\r\n");
  EXPECT_EQ(warned.out.bytes, "\r100%  ");

  Streams cannot(false);
  EXPECT_EQ(RunAnalyzer({dir.demo(), "-o"}, cannot.view()), kUsageErrorExitCode);
  EXPECT_EQ(cannot.out.bytes, "");
  EXPECT_EQ(cannot.err.bytes, "morvane: option -o needs a value\r\n");

  Streams version(false);
  EXPECT_EQ(RunAnalyzer({"--version"}, version.view()), 0);
  EXPECT_EQ(version.out.bytes, "morvane 1.00\r\n");
}

}  // namespace
}  // namespace morvane
