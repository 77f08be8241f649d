// Both programs' command lines as a user on Linux types them: which files each reads and writes
// and the exit code, standard output as the destination of a report or dump, and Ctrl-C.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/demo_writer.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

using namespace demobytes;

// A kill of B by A in second 50 and another in second 70, in a game of 100 seconds.
Bytes TwoKillDemo() {
  return GameScriptDemo({{50.5f, KillPieces("B", kNailgun, "A")},
                         {70.5f, KillPieces("B", kNailgun, "A")}},
                        100.5f);
}

// A game of one kill of Y by X, 30 seconds.
Bytes OtherDemo() { return GameScriptDemo({{10.5f, KillPieces("Y", kShotgun, "X")}}, 30.5f); }

// A demo cut inside its last block.
Bytes CutDemo() {
  const Bytes whole = TwoKillDemo();
  return whole.substr(0, whole.size() - 3);
}

// Every file below dir, as paths relative to it, directories with a trailing "/".
std::set<std::string> AllFiles(const std::string& dir, const std::string& prefix = "") {
  std::set<std::string> names;
  for (const std::string& name : FileNames(dir)) {
    struct stat st;
    if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      names.insert(prefix + name + "/");
      for (const std::string& inner : AllFiles(dir + "/" + name, prefix + name + "/")) {
        names.insert(inner);
      }
    } else {
      names.insert(prefix + name);
    }
  }
  return names;
}

// "@" in a parameter stands for the scratch directory's absolute path.
std::vector<std::string> WithDirectory(const std::vector<std::string>& args,
                                       const std::string& dir) {
  std::vector<std::string> out;
  for (std::string arg : args) {
    for (size_t at = arg.find('@'); at != std::string::npos; at = arg.find('@', at + dir.size())) {
      arg.replace(at, 1, dir);
    }
    out.push_back(arg);
  }
  return out;
}

struct CommandLineCase {
  const char* what;
  std::vector<std::string> args;
  std::map<std::string, Bytes> before;  // the files of the directory before the run
  int exitCode;
  std::set<std::string> after;  // every file of the directory after the run
  // Files of the report that must hold a line that starts so: {file, line start}.
  std::vector<std::pair<std::string, std::string>> lines = {};
  const char* consoleHas = "";  // a piece of standard output
  const char* errorsHas = "";   // a piece of standard error
};

void RunCases(const char* program, const std::vector<CommandLineCase>& cases) {
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const auto& [name, bytes] : c.before) {
      if (name.ends_with("/")) {
        ASSERT_EQ(mkdir((dir / name).c_str(), 0755), 0);
      } else {
        ASSERT_TRUE(WriteDemoFile(dir / name, bytes));
      }
    }
    const RunResult run = RunProgram(program, WithDirectory(c.args, dir.path()), dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.console << run.errors;
    EXPECT_EQ(AllFiles(dir.path()), c.after);
    for (const auto& [file, start] : c.lines) {
      EXPECT_EQ(LineStartingWith(ReadFile(dir / file), start).substr(0, start.size()), start)
          << file;
    }
    EXPECT_NE(run.console.find(c.consoleHas), std::string::npos) << run.console;
    EXPECT_NE(run.errors.find(c.errorsHas), std::string::npos) << run.errors;
    // The demos are only read.
    for (const auto& [name, bytes] : c.before) {
      if (name.ends_with(".dem")) {
        EXPECT_EQ(ReadFile(dir / name), bytes) << name;
      }
    }
  }
}

TEST(CommandLines, MorvaneReadsAndWrites) {
  const Bytes two = TwoKillDemo();
  const Bytes other = OtherDemo();
  RunCases(MORVANE_BIN, {
      {"an absolute path", {"@/duel1.dem"}, {{"duel1.dem", two}}, 0, {"duel1.dem", "DUEL1.txt"},
       {{"DUEL1.txt", "Total Time: 1:40"}}},
      {"an absolute path without extension, options after it",
       {"@/duel1", "/c60", "-t30"}, {{"duel1.dem", two}}, 0, {"duel1.dem", "DUEL1.txt"},
       {{"DUEL1.txt", "Total Time: 1:00"}, {"DUEL1.txt", "|-+"}}},
      {"an absolute path into a directory, upper-cased lookup",
       {"@/Demos/duel1"}, {{"demos/", ""}, {"demos/duel1.dem", two}}, 0,
       {"demos/", "demos/duel1.dem", "demos/DUEL1.txt"}},
      {"a lone slash is still an ignored option", {"duel1", "/"}, {{"duel1.dem", two}}, 0,
       {"duel1.dem", "DUEL1.txt"}},
      {"-- makes an option-like word a demo name", {"--", "-t30"}, {{"-t30.dem", two}}, 0,
       {"-t30.dem", "-T30.txt"}, {{"-T30.txt", "Total Time: 1:40"}}},
      {"after --, a word that starts with a slash is a path", {"/C60", "--", "/C60"}, {}, 1, {},
       {}, "/C60.dem does not exist."},
      {"a dotted name keeps all but its last extension", {"Final Match v1.2.dem"},
       {{"Final Match v1.2.dem", two}}, 0, {"Final Match v1.2.dem", "FINAL MATCH V1.2.txt"}},
      {"a dotted name without .dem loses its last part", {"clan.war.2024"},
       {{"clan.war.dem", two}, {"clan.war.2024.dem", other}}, 0,
       {"clan.war.dem", "clan.war.2024.dem", "CLAN.WAR.txt"}, {{"CLAN.WAR.txt", "|A "}}},
      {"another extension still reads .dem", {"game.dm2"}, {{"game.dem", two}}, 0,
       {"game.dem", "GAME.txt"}},
      {"several demos, one missing: every other one is analyzed, the first failure counts",
       {"a", "missing", "b"}, {{"a.dem", two}, {"b.dem", other}}, 1,
       {"a.dem", "b.dem", "A.txt", "B.txt"}, {{"A.txt", "|A "}, {"B.txt", "|X "}},
       "MISSING.dem does not exist.\r\n"},
      {"several demos: the code of the first that failed", {"cut", "missing", "a"},
       {{"cut.dem", CutDemo()}, {"a.dem", two}}, 100, {"cut.dem", "CUT.txt", "a.dem", "A.txt"}, {},
       "Runtime error 100 at "},
      {"the options apply to every demo", {"a", "/C60", "b"}, {{"a.dem", two}, {"b.dem", two}}, 0,
       {"a.dem", "b.dem", "A.txt", "B.txt"},
       {{"A.txt", "Total Time: 1:00"}, {"B.txt", "Total Time: 1:00"}}},
      {"the name as spelled comes first", {"match.dem"},
       {{"match.dem", two}, {"Match.dem", other}}, 0, {"match.dem", "Match.dem", "MATCH.txt"},
       {{"MATCH.txt", "|A "}}},
      {"the other spelling reads the other file", {"Match"},
       {{"match.dem", two}, {"Match.dem", other}}, 0, {"match.dem", "Match.dem", "MATCH.txt"},
       {{"MATCH.txt", "|X "}}},
      {"no spelling exists: the first match ignoring case", {"MATCH"},
       {{"match.dem", two}, {"mAtch.dem", other}}, 0, {"match.dem", "mAtch.dem", "MATCH.txt"},
       {{"MATCH.txt", "|X "}}},
      {"-h", {"-h"}, {{"demo.dem", two}}, 0, {"demo.dem"}, {}, "Usage: morvane "},
      {"--help after a demo", {"demo", "--help"}, {{"demo.dem", two}}, 0, {"demo.dem"}, {},
       "Usage: morvane "},
      {"--version", {"--version", "demo"}, {{"demo.dem", two}}, 0, {"demo.dem"}, {},
       "morvane 1.00\r\n"},
      {"-o names the report", {"-o", "game report.txt", "demo"}, {{"demo.dem", two}}, 0,
       {"demo.dem", "game report.txt"}, {{"game report.txt", "Total Time: 1:40"}}},
      {"--output= names the report", {"demo", "--output=sub/r.txt"},
       {{"demo.dem", two}, {"sub/", ""}}, 0, {"demo.dem", "sub/", "sub/r.txt"}},
      {"-o into a missing directory", {"demo", "-o", "nodir/r.txt"}, {{"demo.dem", two}}, 3,
       {"demo.dem"}, {}, "Runtime error 3 at create nodir/r.txt (no such file or directory)."},
      {"-o with several demos cannot run", {"-o", "r.txt", "a", "b"},
       {{"a.dem", two}, {"b.dem", two}}, 2, {"a.dem", "b.dem"}, {}, "", "-o"},
      {"-o without its file cannot run", {"demo", "-o"}, {{"demo.dem", two}}, 2, {"demo.dem"},
       {}, "", "-o"},
      {"an unknown option letter: a warning, the run goes on", {"demo", "/X5"},
       {{"demo.dem", two}}, 0, {"demo.dem", "DEMO.txt"}, {}, "\r100%  ", "/X5"},
      {"a value that is no number: a warning, the cutoff is off", {"demo", "/C60s"},
       {{"demo.dem", two}}, 0, {"demo.dem", "DEMO.txt"}, {{"DEMO.txt", "Total Time: 1:40"}},
       "", "/C60s"},
  });
}

// What morvane refuses with exit code 2 and a message on standard error naming what is wrong,
// before anything is written; and the names its other reports take.
TEST(CommandLines, MorvaneRefusesAndNamesItsOutputs) {
  const Bytes two = TwoKillDemo();
  const Bytes old = "an older report\r\n";
  RunCases(MORVANE_BIN, {
      {"a mistyped word option", {"demo", "--jsno"}, {{"demo.dem", two}}, 2, {"demo.dem"}, {},
       "", "unknown option --jsno"},
      {"word options are compared as typed", {"--JSON", "demo"}, {{"demo.dem", two}}, 2,
       {"demo.dem"}, {}, "", "unknown option --JSON"},
      {"the JSON report would be the report", {"demo", "--json", "-o", "r.json"},
       {{"demo.dem", two}}, 2, {"demo.dem"}, {}, "", "would be one file, r.json"},
      {"the HTML page would be the JSON report", {"demo", "--json=p", "--html=./p"},
       {{"demo.dem", two}}, 2, {"demo.dem"}, {}, "", "would be one file"},
      {"the JSON report would be the demo", {"demo", "--json=demo.dem"}, {{"demo.dem", two}}, 2,
       {"demo.dem"}, {}, "", "the JSON report demo.dem is the demo itself"},
      {"no JSON report name from a device", {"demo", "--json", "-o", "/dev/null"},
       {{"demo.dem", two}}, 2, {"demo.dem"}, {}, "", "give --json=FILE"},
      {"no HTML page name from a device", {"demo", "/H", "-o", "/dev/null"}, {{"demo.dem", two}},
       2, {"demo.dem"}, {}, "", "give --html=FILE"},
      {"a device with its reports named", {"demo", "-o", "/dev/null", "--json=j", "--html=h"},
       {{"demo.dem", two}}, 0, {"demo.dem", "h", "j"}},
      {"--json=FILE and --html=FILE name them", {"demo", "--json=sub/r.json", "--html=p.htm"},
       {{"demo.dem", two}, {"sub/", ""}}, 0,
       {"demo.dem", "DEMO.txt", "p.htm", "sub/", "sub/r.json"},
       {{"sub/r.json", "{"}, {"p.htm", "<!DOCTYPE html>"}}},
      {"--html=- writes the page to standard output", {"demo", "--html=-"}, {{"demo.dem", two}},
       0, {"demo.dem", "DEMO.txt"}, {}, "<!DOCTYPE html>", "\r100%  "},
      {"the JSON report and the page follow an older lower-case report",
       {"match2", "--json", "--html"}, {{"match2.dem", two}, {"match2.txt", old}}, 0,
       {"match2.dem", "match2.txt", "match2.json", "match2.html"},
       {{"match2.txt", "Total Time: 1:40"}}},
      {"beside -o the report's name", {"demo", "--json", "-o", "sub/Game.TXT"},
       {{"demo.dem", two}, {"sub/", ""}}, 0, {"demo.dem", "sub/", "sub/Game.TXT", "sub/Game.json"}},
      {"a pipe or device as the demo needs -o", {"/dev/zero"}, {}, 2, {}, {}, "",
       "give -o FILE, or -o - for standard output"},
  });
  RunCases(MSGDUMP_BIN, {
      {"a mistyped word option", {"demo", "7", "--jsno"}, {{"demo.dem", two}}, 2, {"demo.dem"},
       {}, "Usage: msgdump ", "unknown option --jsno"},
      {"a word before -- is never the demo", {"--demo"}, {{"--demo.dem", two}}, 2,
       {"--demo.dem"}, {}, "", "unknown option --demo"},
      {"a pipe or device as the demo needs -o", {"/dev/zero"}, {}, 2, {}, {}, "",
       "give -o FILE, or -o - for standard output"},
  });
}

TEST(CommandLines, MsgdumpReadsAndWrites) {
  const Bytes two = TwoKillDemo();
  RunCases(MSGDUMP_BIN, {
      {"no parameters: the usage text and exit code 2", {}, {{"demo.dem", two}}, 2,
       {"demo.dem"}, {}, "  35 block headers"},
      {"only options: the usage text", {"-q"}, {{"demo.dem", two}}, 2, {"demo.dem"}, {},
       "Usage: msgdump "},
      {"-h", {"-h"}, {{"demo.dem", two}}, 0, {"demo.dem"}, {}, "   7 Time "},
      {"--help", {"demo", "7", "--help"}, {{"demo.dem", two}}, 0, {"demo.dem"}, {},
       "Usage: msgdump "},
      {"--version", {"--version"}, {}, 0, {}, {}, "msgdump 1.00\r\n"},
      {"a dotted name keeps all but its last extension", {"clan.war.2024.dem", "7"},
       {{"clan.war.2024.dem", two}}, 0, {"clan.war.2024.dem", "clan.war.2024.txt"},
       {{"clan.war.2024.txt", "07 - Time: "}}},
      {"a name with two extensions", {"demo.x.y", "7"}, {{"demo.x.y", two}}, 0,
       {"demo.x.y", "demo.x.txt"}},
      {"an absolute path", {"@/sub/demo", "b"}, {{"sub/", ""}, {"sub/demo.dem", two}}, 0,
       {"sub/", "sub/demo.dem", "sub/demo.txt"}, {{"sub/demo.txt", "***Block 1, size:"}}},
      {"-o names the dump, anywhere", {"demo", "7", "-o", "d.txt"}, {{"demo.dem", two}}, 0,
       {"demo.dem", "d.txt"}, {{"d.txt", "07 - Time: "}}},
      {"-- makes an option-like word the demo", {"--", "-q", "7"}, {{"-q.dem", two}}, 0,
       {"-q.dem", "-q.txt"}, {{"-q.txt", "07 - Time: "}}},
      {"a word that is no switch: a warning, the invalid-id lines on", {"demo", "B"},
       {{"demo.dem", two}}, 0, {"demo.dem", "demo.txt"}, {}, "\r100%  ", "B "},
      {"a missing demo says why", {"nodemo"}, {}, 2, {}, {},
       "Runtime error 2 at open nodemo.dem (no such file or directory).\r\n"},
      {"--json writes JSON lines into BASE.jsonl", {"demo", "7", "--json"}, {{"demo.dem", two}},
       0, {"demo.dem", "demo.jsonl"},
       {{"demo.jsonl", "{\"block\":1,\"kind\":\"Time\",\"id\":7,"}}},
      {"--json with -o names the file", {"--json", "demo", "b", "-o", "d.json"},
       {{"demo.dem", two}}, 0, {"demo.dem", "d.json"},
       {{"d.json", "{\"block\":1,\"kind\":\"BlockHeader\",\"size\":"}}},
      {"--json on a cut demo: the lines before the cut, then error 100", {"cut", "7", "--json"},
       {{"cut.dem", CutDemo()}}, 100, {"cut.dem", "cut.jsonl"},
       {{"cut.jsonl", "{\"block\":1,\"kind\":\"Time\",\"id\":7,"}}, "Runtime error 100 at "},
      {"--json: a dump file that is the demo is refused", {"demo.jsonl", "--json"},
       {{"demo.jsonl", two}}, 5, {"demo.jsonl"}, {}, "is the demo itself"},
  });
}

// A report to standard output is the report of the default name, byte for byte, and the console
// text then goes to standard error; likewise for the dump.
TEST(CommandLines, StandardOutputHoldsTheSameBytes) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_TRUE(WriteDemoFile(dir / "demo.dem", TwoKillDemo()));

  const RunResult byName = RunProgram(MORVANE_BIN, {"demo"}, dir.path());
  ASSERT_EQ(byName.exitCode, 0);
  const std::string report = ReadFile(dir / "DEMO.txt");
  ASSERT_FALSE(report.empty());
  std::remove((dir / "DEMO.txt").c_str());
  const RunResult toOutput = RunProgram(MORVANE_BIN, {"demo", "-o", "-"}, dir.path());
  EXPECT_EQ(toOutput.exitCode, 0);
  EXPECT_EQ(toOutput.console, report);
  EXPECT_EQ(toOutput.errors, byName.console);
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"demo.dem"});

  const RunResult quiet = RunProgram(MORVANE_BIN, {"--output", "-", "-q", "demo"}, dir.path());
  EXPECT_EQ(quiet.console, report);
  EXPECT_EQ(quiet.errors, "");

  const RunResult dumpByName = RunProgram(MSGDUMP_BIN, {"demo", "all"}, dir.path());
  ASSERT_EQ(dumpByName.exitCode, 0);
  const std::string dump = ReadFile(dir / "demo.txt");
  ASSERT_FALSE(dump.empty());
  std::remove((dir / "demo.txt").c_str());
  const RunResult dumpToOutput = RunProgram(MSGDUMP_BIN, {"-o", "-", "demo", "all"}, dir.path());
  EXPECT_EQ(dumpToOutput.exitCode, 0);
  EXPECT_EQ(dumpToOutput.console, dump);
  EXPECT_EQ(dumpToOutput.errors, dumpByName.console);
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"demo.dem"});

  // Likewise the JSON lines; --utf8 changes nothing of them.
  ASSERT_EQ(RunProgram(MSGDUMP_BIN, {"demo", "all", "--json"}, dir.path()).exitCode, 0);
  const std::string json = ReadFile(dir / "demo.jsonl");
  ASSERT_FALSE(json.empty());
  std::remove((dir / "demo.jsonl").c_str());
  for (const char* utf8 : {"", "--utf8"}) {
    std::vector<std::string> args = {"--json", "-o", "-", "demo", "all"};
    if (*utf8) args.push_back(utf8);
    const RunResult jsonToOutput = RunProgram(MSGDUMP_BIN, args, dir.path());
    EXPECT_EQ(jsonToOutput.exitCode, 0);
    EXPECT_EQ(jsonToOutput.console, json) << utf8;
    EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"demo.dem"});
  }

  // Without a terminal and without options nothing else changes: the progress alone.
  EXPECT_EQ(byName.errors, "");
  EXPECT_TRUE(byName.console.starts_with("\r")) << byName.console;
  EXPECT_TRUE(byName.console.ends_with("\r100%  ")) << byName.console;
}

// The read position of the demo that the process pid has open, or -1 while it has none open.
long long DemoReadPosition(int pid, const std::string& demo) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return -1;
  long long position = -1;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = fds + "/" + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string(target, static_cast<size_t>(n)) != demo) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
    std::string key;
    while (info >> key) {
      if (key == "pos:") {
        info >> position;
        break;
      }
    }
  }
  closedir(dir);
  return position;
}

// Ctrl-C, or another signal that stops a run, while a big demo is read: the program ends by that
// signal itself, so a shell sees status 128 + N ("^C" first for Ctrl-C). An older report stays as
// it was and no other file is left; the dump keeps what was decoded.
TEST(CommandLines, EachStopSignalEndsByItselfAndLeavesTheOlderReport) {
  if (!Exists("/proc/self/fdinfo")) GTEST_SKIP() << "no /proc: the read position is not visible";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // About 48 MB of blocks with obituaries: far longer to read than a signal takes to arrive.
  {
    std::ofstream out(dir / "BIG.dem", std::ios::binary);
    out << kHeaderLine;
    const Bytes block = Block(Time(1.0f) + Print("Vex was nailed by Ranger\n") +
                              Print("Ranger ate 2 loads of Vex's buckshot\n") + Bytes(200, '\x01'));
    for (size_t written = 0; written < (48u << 20); written += block.size()) out << block;
    ASSERT_TRUE(static_cast<bool>(out.flush()));
  }
  const std::string oldReport = "an older report\r\n";
  ASSERT_TRUE(WriteDemoFile(dir / "BIG.txt", oldReport));
  const std::string demoPath = dir / "BIG.dem";

  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
  for (const Case& c : {Case{MORVANE_BIN, {"big"}}, Case{MORVANE_BIN, {"big", "again"}},
                        Case{MORVANE_BIN, {"big", "--json", "--html"}},
                        Case{MSGDUMP_BIN, {"BIG", "7", "-o", "dump.txt"}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + strsignal(signal));
    RunLimits limits;
    // Past its second chunk the program has decoded the first one, so the dump holds lines.
    limits.interruptWhen = [&](int pid) { return DemoReadPosition(pid, demoPath) > 65536; };
    limits.interruptSignal = signal;
    const RunResult run = RunProgram(c.program, c.args, dir.path(), limits);
    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.signal, signal) << "exit code " << run.exitCode;
    EXPECT_EQ(run.console.ends_with("^C\r\n"), signal == SIGINT) << run.console.substr(0, 200);
    EXPECT_EQ(ReadFile(dir / "BIG.txt"), oldReport);
    if (std::string(c.program) == MSGDUMP_BIN) {
      EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"BIG.dem", "BIG.txt", "dump.txt"}));
      EXPECT_TRUE(ReadFile(dir / "dump.txt").starts_with("07 - Time: 1.00000\r\n"));
    } else {
      // A second demo after the interrupted one is not tried: nothing says it is missing.
      EXPECT_EQ(run.console.find("does not exist"), std::string::npos);
      EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"BIG.dem", "BIG.txt"}));
    }
    std::remove((dir / "dump.txt").c_str());
  }
}

// A run stopped while it waits for more of a demo on a pipe (standard input kept open), or for a
// writer of a named pipe, ends by the signal at once: the read or the open gives up. Nothing is
// left of the reports, the older one stays.
TEST(CommandLines, AStopSignalEndsARunWaitingOnAPipe) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string oldReport = "an older report\r\n";
  const Bytes demo = TwoKillDemo();
  const Bytes half = demo.substr(0, demo.size() / 2);
  ASSERT_EQ(mkfifo((dir / "live.dem").c_str(), 0600), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
  for (const auto& [program, args] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {MORVANE_BIN, {"-", "-o", "R.txt", "--json", "--html"}},
           {MORVANE_BIN, {"-", "-o", "-", "--json=R.json"}},
           {MSGDUMP_BIN, {"-", "7", "-o", "R.txt"}},
           {MORVANE_BIN, {"live", "-o", "R.txt"}},
           {MSGDUMP_BIN, {"live.dem", "-o", "R.txt"}}}) {
    SCOPED_TRACE(::testing::PrintToString(args) + " " + strsignal(signal));
    ASSERT_TRUE(WriteDemoFile(dir / "R.txt", oldReport));
    RunLimits limits;
    limits.input = &half;
    limits.keepInputOpen = true;
    limits.deadlineSeconds = 20;
    const auto start = std::chrono::steady_clock::now();
    limits.interruptWhen = [&](int) {
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(150);
    };
    limits.interruptSignal = signal;
    const RunResult run = RunProgram(program, args, dir.path(), limits);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, signal) << "exit code " << run.exitCode << run.errors;
    EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"R.txt", "live.dem"}));
    if (std::string(program) == MORVANE_BIN) {
      EXPECT_EQ(ReadFile(dir / "R.txt"), oldReport);
      EXPECT_EQ(run.console, "");  // the report went to no file and to nowhere else
    }
  }
}

// Runs a shell command line in dir and returns what it printed: the pipelines below as a user
// types them, with the exit status of the program before the pipe ("${PIPESTATUS[0]}").
std::string Shell(const std::string& dir, const std::string& command) {
  const RunResult run = RunProgram("/bin/bash", {"-c", command}, dir);
  return run.console;
}

// The console going away never costs the report: "morvane demo | head -c1" (or "| true")
// commits it and exits 0, and so does msgdump. Only a report on standard output ends by SIGPIPE,
// quietly, leaving nothing: no report, no temporary file, the older report as it was.
TEST(CommandLines, ABrokenPipeCostsOnlyAReportOnStandardOutput) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Big enough that the program is still writing when the reader is gone.
  {
    std::ofstream out(dir / "BIG.dem", std::ios::binary);
    out << kHeaderLine;
    const Bytes block = Block(Time(1.0f) + Print("Vex was nailed by Ranger\n") + Bytes(200, '\x01'));
    for (size_t written = 0; written < (16u << 20); written += block.size()) out << block;
    ASSERT_TRUE(static_cast<bool>(out.flush()));
  }
  const std::string m = std::string("'") + MORVANE_BIN + "'";
  const std::string d = std::string("'") + MSGDUMP_BIN + "'";
  const std::string oldReport = "an older report\r\n";
  const struct {
    std::string command;
    const char* status;                // what the shell saw of the program
    std::set<std::string> afterwards;  // the directory's files
    bool reportWritten;                // BIG.txt is the new report (else the older one)
  } cases[] = {
      {m + " big | head -c1", "0", {"BIG.dem", "BIG.txt"}, true},
      {m + " big | true", "0", {"BIG.dem", "BIG.txt"}, true},
      {m + " big --json --html | true", "0", {"BIG.dem", "BIG.txt", "BIG.json", "BIG.html"}, true},
      {d + " BIG 7 -o dump.txt | true", "0", {"BIG.dem", "BIG.txt", "dump.txt"}, false},
      {m + " big -o - | true", "141", {"BIG.dem", "BIG.txt"}, false},
      {m + " big -o - --json --html | true", "141", {"BIG.dem", "BIG.txt"}, false},
      {m + " big --json=- | true", "141", {"BIG.dem", "BIG.txt"}, false},
      {m + " big --json=- | head -c1", "141", {"BIG.dem", "BIG.txt"}, false},
      {d + " BIG 7 -o - | true", "141", {"BIG.dem", "BIG.txt"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(WriteDemoFile(dir / "BIG.txt", oldReport));
    for (const char* name : {"BIG.json", "BIG.html", "dump.txt"}) std::remove((dir / name).c_str());
    const std::string said =
        Shell(dir.path(), c.command + " >/dev/null 2>../errors-$$; echo ${PIPESTATUS[0]}");
    EXPECT_EQ(said, std::string(c.status) + "\n");
    EXPECT_EQ(FileNames(dir.path()), c.afterwards);
    const std::string report = ReadFile(dir / "BIG.txt");
    EXPECT_EQ(report != oldReport, c.reportWritten);
    EXPECT_EQ(report.find("Total Time: ") != std::string::npos, c.reportWritten);
  }
}

// The help and the version are the whole outcome of their run: a write of them that fails is
// exit code 1 with the reason on standard error, in both programs.
TEST(CommandLines, HelpAndVersionReportAFailedWrite) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const char* program : {MORVANE_BIN, MSGDUMP_BIN}) {
    for (const char* word : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + word);
      const std::string said = Shell(dir.path(), std::string("'") + program + "' " + word +
                                                     " 2>&1 >/dev/full; echo \" $?\"");
      EXPECT_EQ(said.substr(said.size() - 3), " 1\n");
      EXPECT_NE(said.find("Runtime error 101 at write standard output (no space left on device)."),
                std::string::npos)
          << said;
      EXPECT_EQ(Shell(dir.path(), std::string("'") + program + "' " + word +
                                      " >/dev/null; echo $?"),
                "0\n");
    }
  }
}

// "-" and a pipe as the demo are read to their end, and give the report of the regular file byte
// for byte; the console shows the bytes read instead of a percentage.
TEST(CommandLines, StandardInputAndAPipeGiveTheReportOfTheFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const Bytes demo = TwoKillDemo();
  ASSERT_TRUE(WriteDemoFile(dir / "demo.dem", demo));
  const RunResult plain = RunProgram(MORVANE_BIN, {"demo", "--json"}, dir.path());
  ASSERT_EQ(plain.exitCode, 0) << plain.console;
  const std::string report = ReadFile(dir / "DEMO.txt");
  const RunResult dumped = RunProgram(MSGDUMP_BIN, {"demo", "all"}, dir.path());
  ASSERT_EQ(dumped.exitCode, 0);
  const std::string dump = ReadFile(dir / "demo.txt");
  std::remove((dir / "demo.txt").c_str());

  RunLimits fromInput;
  fromInput.input = &demo;
  // "-": the report to standard output, the console to standard error.
  RunResult run = RunProgram(MORVANE_BIN, {"-"}, dir.path(), fromInput);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.console, report);
  EXPECT_EQ(run.errors, "\r" + std::to_string(demo.size()) + " bytes  ");
  // "-" with -o FILE and its JSON report beside it.
  run = RunProgram(MORVANE_BIN, {"-o", "in.txt", "--json", "-"}, dir.path(), fromInput);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadFile(dir / "in.txt"), report);
  const std::string json = ReadFile(dir / "in.json");
  EXPECT_NE(json.find("\"bytes\":" + std::to_string(demo.size())), std::string::npos)
      << json.substr(0, 300);
  run = RunProgram(MSGDUMP_BIN, {"-", "all"}, dir.path(), fromInput);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.console, dump);

  // /dev/stdin and /dev/fd/N read as named, also where they lead to the regular file itself;
  // no report or dump name is derived from them.
  const std::string m = std::string("'") + MORVANE_BIN + "'";
  const std::string d = std::string("'") + MSGDUMP_BIN + "'";
  for (const auto& [command, output, expected] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {m + " -q /dev/stdin -o s.txt < demo.dem", "s.txt", report},
           {"cat demo.dem | " + m + " -q /dev/stdin -o s.txt", "s.txt", report},
           {m + " -q /dev/fd/3 -o s.txt 3< demo.dem", "s.txt", report},
           {d + " -q /dev/stdin all -o s.txt < demo.dem", "s.txt", dump},
           {d + " -q /dev/fd/3 all -o s.txt 3< demo.dem", "s.txt", dump}}) {
    SCOPED_TRACE(command);
    std::remove((dir / output).c_str());
    EXPECT_EQ(Shell(dir.path(), command + "; echo $?"), "0\n");
    EXPECT_EQ(ReadFile(dir / output), expected);
  }
  for (const std::string& command : {m + " /dev/stdin < demo.dem", d + " /dev/stdin 7 < demo.dem"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Shell(dir.path(), command + " 2>/dev/null; echo $?"), "2\n");
  }
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"DEMO.json", "DEMO.txt", "demo.dem",
                                                          "in.json", "in.txt", "s.txt"}));

  // A named pipe, written by another process: the report of the file, under the -o name.
  ASSERT_EQ(mkfifo((dir / "live.dem").c_str(), 0600), 0);
  for (const auto& [program, args, output, expected] :
       std::vector<std::tuple<const char*, std::vector<std::string>, std::string, std::string>>{
           {MORVANE_BIN, {"live", "-o", "r.txt"}, "r.txt", report},
           {MSGDUMP_BIN, {"live.dem", "all", "-o", "d.txt"}, "d.txt", dump}}) {
    SCOPED_TRACE(program);
    const std::string writer = "cat demo.dem > live.dem";
    std::thread feed([&] { Shell(dir.path(), writer); });
    run = RunProgram(program, args, dir.path());
    feed.join();
    EXPECT_EQ(run.exitCode, 0) << run.console << run.errors;
    EXPECT_EQ(ReadFile(dir / output), expected);
  }
}

}  // namespace
}  // namespace e2e
