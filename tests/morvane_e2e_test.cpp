// The analyzer run as a program on demos of our own: report bytes against hand-checked reports in
// golden/ (CR LF line ends, code page 437 graph bytes), and the command line's exit codes, files
// and console bytes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/demo_writer.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"
#include "tests/utf8_lines.h"

namespace e2e {
namespace {

using namespace demobytes;

std::string Golden(const std::string& name) {
  return ReadFile(std::string(GOLDEN_DIR) + "/" + name);
}

// Alice and Bob, 605 seconds. Alice (A) and Bob (B) take turns; S is Alice's rocket suicide:
//   AAAA BB AAA BS AA B AA B A
// Alice's kill streaks 4 3 2 2 1, her death streaks 2 2 1 1 (the suicide in the second);
// Bob's kill streaks 2 1 1 1, his death streaks the same runs as Alice's kills: 4 3 2 2 1.
// Alice's double kill is two rockets in second 70, in two blocks.
Bytes AliceBobDemo() {
  return GameScriptDemo(
      {
          {1.0f, {"Alice entered the game\n"}},
          {1.0f, {"Bob entered the game\n"}},
          {20.5f, KillPieces("Bob", kShotgun, "Alice")},
          {45.5f, KillPieces("Bob", kNailgun, "Alice")},
          {70.25f, KillPieces("Bob", kRocket, "Alice")},
          {70.75f, KillPieces("Bob", kRocket, "Alice")},
          {100.5f, KillPieces("Alice", kShotgun, "Bob")},
          {130.5f, KillPieces("Alice", kShotgun, "Bob")},
          {160.5f, KillPieces("Bob", kNailgun, "Alice")},
          {190.5f, KillPieces("Bob", kPerforator, "Alice")},
          {220.5f, KillPieces("Bob", kGrenade, "Alice")},
          {250.5f, KillPieces("Alice", kRocket, "Bob")},
          {260.5f, SuicidePieces("Alice", " becomes bored with life")},
          {300.5f, KillPieces("Bob", kGrenade, "Alice")},
          {330.5f, KillPieces("Bob", kGrenadeGib, "Alice")},
          {360.5f, KillPieces("Alice", kRocket, "Bob")},
          {400.5f, KillPieces("Bob", kRocket, "Alice")},
          {430.5f, KillPieces("Bob", kRocketGib, "Alice")},
          {470.5f, KillPieces("Alice", kRocketGib, "Bob")},
          {520.5f, KillPieces("Bob", kRocketGib, "Alice")},
      },
      605.5f);
}

// Ranger and Grunt, 130 seconds (graph unit 5). Ranger kills Grunt five times in seconds 10 to 14
// (a double-barrel double kill in second 10), then in seconds 47 and 101; Grunt nails Ranger in
// second 30 and telefrags him in 129; Ranger's own telefrag is turned back on him in second 31.
Bytes TimelineDemo() {
  return GameScriptDemo(
      {
          {10.25f, KillPieces("Grunt", kAxe, "Ranger")},
          {10.75f, KillPieces("Grunt", kDoubleBarrel, "Ranger")},
          {12.5f, KillPieces("Grunt", kLightning, "Ranger")},
          {13.5f, KillPieces("Grunt", kDischarge, "Ranger")},
          {14.5f, KillPieces("Grunt", kTelefrag, "Ranger")},
          {30.5f, KillPieces("Ranger", kNailgun, "Grunt")},
          {31.5f, ReverseTelefragPieces("Ranger")},
          {47.5f, KillPieces("Grunt", kPerforator, "Ranger")},
          {101.5f, KillPieces("Grunt", kGrenade, "Ranger")},
          {129.5f, KillPieces("Ranger", kTelefrag, "Grunt")},
      },
      130.5f);
}

// 75 seconds of a game without a death: greetings, pickups, chat, and other common messages.
Bytes NoPlayersDemo() {
  return DemoOfBlocks({
      ServerInfo(15, 8, 1, "The Slipgate Complex", {"maps/e1m1.bsp", "progs/player.mdl"},
                 {"weapons/r_exp3.wav"}) +
          CdTrack(2, 2) + SetView(1) + Signon(1),
      Time(0.5f) + Print("Ranger entered the game\n") + UpdateName(0, "Ranger"),
      Time(12.0f) + Print("You got the ") + Print("Rocket Launcher\n") + UpdateStats(0, 100),
      Time(40.0f) + Print("Vex: nobody here\n") + NoOp() + UpdateFrags(0, 0),
      Time(75.9f) + Print("Vex left the game with 0 frags\n") + UpdateColors(0, 0x4F),
  });
}

// A scratch directory to run the analyzer in.
// The demos of the hand-checked golden reports.
struct GoldenCase {
  const char* golden;
  Bytes demo;
};
std::vector<GoldenCase> GoldenCases() {
  return {
      {"alice_bob.txt", AliceBobDemo()},
      {"timeline_130s.txt", TimelineDemo()},
      {"no_players.txt", NoPlayersDemo()},
  };
}

class MorvaneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  void WriteDemo(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(WriteDemoFile(dir_ / name, bytes));
  }
  RunResult Run(const std::vector<std::string>& args) {
    return RunProgram(MORVANE_BIN, args, dir_.path());
  }

  TempDir dir_;
};

TEST_F(MorvaneTest, ReportsMatchTheHandCheckedGoldenFiles) {
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.golden);
    const std::string expected = Golden(c.golden);
    ASSERT_FALSE(expected.empty());
    WriteDemo("GAME.dem", c.demo);
    const RunResult run = Run({"game"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "GAME.txt"), expected);
  }
}

// The events with their times moved on by `seconds`.
std::vector<ScriptEvent> Shifted(std::vector<ScriptEvent> events, float seconds) {
  for (ScriptEvent& event : events) event.time += seconds;
  return events;
}

// A duel on dm4 that ends at 200.5 s, and one on dm6 whose game time starts again at 1.5 s with
// a kill, then ends at 60.5 s.
const std::vector<ScriptEvent> kFirstLevel = {
    {12.5f, KillPieces("Bob", kRocket, "Alice")},
    {80.5f, KillPieces("Alice", kNailgun, "Bob")},
    {80.5f, KillPieces("Bob", kShotgun, "Alice")},
    {199.5f, SuicidePieces("Bob", " fell to his death")},
};
const std::vector<ScriptEvent> kSecondLevel = {
    {1.5f, KillPieces("Alice", kGrenade, "Bob")},
    {30.5f, KillPieces("Bob", kRocketGib, "Alice")},
    {59.5f, KillPieces("Bob", kRocketGib, "Alice")},
};

// A demo that goes on to the next level reports one game as long as both levels together: the
// report is that of one level whose second part starts where the first left off, in its total
// time, its rates and its graphs, and a kill at the start of level 2 comes after level 1's last.
TEST_F(MorvaneTest, LevelsAddUpToOneGame) {
  WriteDemo("LEVELS.dem", LevelsDemo({{"The Abandoned Base", "maps/dm4.bsp", kFirstLevel, 200.5f},
                                      {"The Dark Zone", "maps/dm6.bsp", kSecondLevel, 60.5f}}));
  std::vector<ScriptEvent> oneGame = kFirstLevel;
  for (const ScriptEvent& event : Shifted(kSecondLevel, 200.0f)) oneGame.push_back(event);
  WriteDemo("ONE.dem", GameScriptDemo(oneGame, 260.5f));
  for (const char* name : {"levels", "one"}) EXPECT_EQ(Run({name}).exitCode, 0) << name;

  const std::string report = ReadFile(dir_ / "LEVELS.txt");
  EXPECT_EQ(report, ReadFile(dir_ / "ONE.txt"));
  EXPECT_EQ(LineStartingWith(report, "Total Time: "), "Total Time: 4:20");
  // Unit 5: 53 columns, the last label at 4:10.
  EXPECT_EQ(LineStartingWith(report, "0:00 "), "0:00      0:50      1:40      2:30      3:20      "
                                               "4:10      ");
}

// A ServerInfo within a level, with no new start of the game time, keeps the clock as it was.
TEST_F(MorvaneTest, ServerInfoWithoutANewGameTimeKeepsTheClock) {
  WriteDemo("AGAIN.dem", LevelsDemo({{"The Abandoned Base", "maps/dm4.bsp", kFirstLevel, 200.5f},
                                     {"The Abandoned Base", "maps/dm4.bsp",
                                      Shifted(kSecondLevel, 200.0f), 260.5f}}));
  std::vector<ScriptEvent> oneGame = kFirstLevel;
  for (const ScriptEvent& event : Shifted(kSecondLevel, 200.0f)) oneGame.push_back(event);
  WriteDemo("ONE.dem", GameScriptDemo(oneGame, 260.5f));
  for (const char* name : {"again", "one"}) EXPECT_EQ(Run({name}).exitCode, 0) << name;
  EXPECT_EQ(ReadFile(dir_ / "AGAIN.txt"), ReadFile(dir_ / "ONE.txt"));
}

// Team kills are booked apart: the text report of a team game is that of the same game without
// its team-kill lines.
TEST_F(MorvaneTest, TeamKillLinesLeaveTheReportAsItWas) {
  std::vector<ScriptEvent> events = {
      {1.0f, {"Alice entered the game\n"}},
      {20.5f, KillPieces("Bob", kShotgun, "Alice")},
      {21.5f, {"Alice", " mows down a teammate\n"}},
      {45.5f, KillPieces("Bob", kNailgun, "Alice")},
      {45.5f, {"Bob checks his glasses\n"}},
      {70.25f, {"Alice gets a frag for the other team\n"}},
      {70.25f, KillPieces("Bob", kRocket, "Alice")},
      {70.25f, {"Alice loses another friend\n"}},
      {70.75f, KillPieces("Bob", kRocket, "Alice")},
      {100.5f, KillPieces("Alice", kShotgun, "Bob")},
  };
  WriteDemo("TEAM.dem", GameScriptDemo(events, 130.5f));
  std::erase_if(events, [](const ScriptEvent& e) {
    const std::string line = e.pieces.size() == 1 ? e.pieces[0] : e.pieces[0] + e.pieces[1];
    return line.find(" mows down") != std::string::npos ||
           line.find(" checks his") != std::string::npos ||
           line.find(" gets a frag") != std::string::npos ||
           line.find(" loses another") != std::string::npos;
  });
  ASSERT_EQ(events.size(), 6u);
  WriteDemo("PLAIN.dem", GameScriptDemo(events, 130.5f));
  for (const char* name : {"team", "plain"}) EXPECT_EQ(Run({name}).exitCode, 0) << name;
  EXPECT_EQ(ReadFile(dir_ / "TEAM.txt"), ReadFile(dir_ / "PLAIN.txt"));
}

// With --utf8 the golden reports (plain names) come out as UTF-8 text: LF line ends, the graph
// bytes as the characters they picture, every other byte the same.
TEST_F(MorvaneTest, Utf8ReportsAreTheGoldenFilesInUtf8) {
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.golden);
    std::string expected;
    for (char byte : Golden(c.golden)) {
      switch (static_cast<uint8_t>(byte)) {
        case '\r': break;
        case 177: expected += "\u2592"; break;
        case 176: expected += "\u2591"; break;
        case 2: expected += "\u263b"; break;
        case 250: expected += "\u00b7"; break;
        default: expected += byte;
      }
    }
    WriteDemo("GAME.dem", c.demo);
    const RunResult run = Run({"--utf8", "game"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "GAME.txt"), expected);
  }
}

// Names in the coloured half of the Quake font, with bracket and digit glyphs, are readable in
// the UTF-8 report, and every table keeps its columns.
TEST_F(MorvaneTest, Utf8ReportShowsQuakeNamesReadableAndAligned) {
  const std::string bob = "\xc2\xef\xe2";                // "Bob" in the coloured half
  const std::string alice = "\x90\x13\x91" "Alice\xd8";  // "[1]AliceX"
  WriteDemo("GAME.dem", GameScriptDemo({{10.5f, KillPieces(bob, kShotgun, alice)},
                                        {20.5f, KillPieces(alice, kRocket, bob)},
                                        {30.5f, KillPieces(alice, kTelefrag, bob)}},
                                       60.5f));
  ASSERT_EQ(Run({"game"}).exitCode, 0);
  const std::string cp437 = ReadFile(dir_ / "GAME.txt");
  ASSERT_EQ(Run({"game", "--utf8"}).exitCode, 0);
  const std::string utf8 = ReadFile(dir_ / "GAME.txt");
  EXPECT_EQ(utf8_testing::Utf8ViewMismatch(cp437, utf8), "");
  for (const char* text : {"\n|[1]AliceX         |", "\n|Bob               |",
                           "\nYou telefragged [1]AliceX once.\n"}) {
    EXPECT_NE(utf8.find(text), std::string::npos) << text;
  }
}

// The console holds a carriage return and the rounded percentage after every block, nothing else.
TEST_F(MorvaneTest, ConsoleShowsProgressAfterEveryBlock) {
  // 3 header bytes, then blocks of 38, 59 and 100 bytes: they end at 20.5%, 50% and 100% of 200.
  const Bytes demo = DemoOfBlocks({Time(1.0f) + Bytes(17, '\x01'), Time(2.0f) + Bytes(38, '\x01'),
                                   Time(3.0f) + Bytes(79, '\x01')});
  ASSERT_EQ(demo.size(), 200u);
  WriteDemo("TICK.dem", demo);
  const RunResult run = Run({"tick"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, "\r21%  \r50%  \r100%  ");
}

// A kill of B by A in second 50 and another in second 70, in a game of 100 seconds.
Bytes TwoKillDemo() {
  return GameScriptDemo({{50.5f, KillPieces("B", kNailgun, "A")},
                         {70.5f, KillPieces("B", kNailgun, "A")}},
                        100.5f);
}

TEST_F(MorvaneTest, CommandLinesThatWriteAReport) {
  // Games up to 80 seconds get one column per second.
  const char* const kMinuteAxis = "|---------|---------|---------|---------|---------|---------|";
  const char* const kFiftySecondAxis = "|---------|---------|---------|---------|---------|";
  const struct {
    std::vector<std::string> args;
    const char* totalTime;  // the report's total time line
    int killsOfA;           // A's Frg cell: kills after the cutoff are not counted
    const char* axis;       // the axis line of A's graph
  } cases[] = {
      {{"demo"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"DeMo"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"demo.dm2"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"demo.txt"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"demo", "/c60"}, "Total Time: 1:00", 1, kMinuteAxis},
      {{"-C60", "demo"}, "Total Time: 1:00", 1, kMinuteAxis},
      {{"demo", "/C50"}, "Total Time: 0:50", 1, kFiftySecondAxis},
      {{"demo", "/C120"}, "Total Time: 2:00", 2, "|---------|-+-------|---+"},
      {{"demo", "/C$3C"}, "Total Time: 1:00", 1, kMinuteAxis},
      {{"demo", "/C"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"demo", "/Cabc"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"demo", "/C-5"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"demo", "/C60", "/"}, "Total Time: 1:00", 1, kMinuteAxis},
      {{"demo", "/X5"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
      {{"-t30", "demo"}, "Total Time: 1:40", 2, "|-+-"},
      {{"demo", "/T0"}, "Total Time: 1:40", 2, "|---------|-+-------|"},
  };
  WriteDemo("DEMO.dem", TwoKillDemo());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::remove((dir_ / "DEMO.txt").c_str());
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(FileNames(dir_.path()), (std::set<std::string>{"DEMO.dem", "DEMO.txt"}));
    EXPECT_TRUE(run.console.ends_with("\r100%  "));

    const std::string report = ReadFile(dir_ / "DEMO.txt");
    EXPECT_EQ(LineStartingWith(report, "Total Time: "), c.totalTime);
    const std::string row = LineStartingWith(report, "|A                 |");
    ASSERT_GE(row.size(), 23u);
    EXPECT_EQ(row.substr(20, 3), "  " + std::to_string(c.killsOfA));
    EXPECT_EQ(LineStartingWith(report, "|-"), c.axis);
  }
}

const char kHelpAfterCredits[] =
    "Morvane scans through a deathmatch demo file and compiles stats on the game.\r\n"
    "\r\n"
    "Usage: morvane <demofile> [/C<cutoff>] [/T<timeunit>]\r\n"
    "\r\n"
    "<demofile> is the name of the demo to scan. The DEM extension will be\r\n"
    "automatically appended if not included. Output is written the file\r\n"
    "<demofile>.TXT.\r\n"
    "\r\n"
    "cutoff - stop reading the demo after this many seconds.  Useful for timed demos\r\n"
    "         with ReaperBots as they continue to blast each other even after your\r\n"
    "         time has run out.\r\n"
    "\r\n"
    "timeunit - use this number of seconds as the divisions for the graph.  If not\r\n"
    "           included, morvane defaults to an optimum number.\r\n"
    "\r\n"
    "Several demos may be given: each gets its own report, and the options apply\r\n"
    "to all of them. A name that starts with \"/\" and holds another \"/\" is an\r\n"
    "absolute path; after \"--\" every parameter is a demo name.\r\n"
    "\r\n"
    "  -o FILE, --output FILE  write the report of the one demo to FILE; with \"-\" to\r\n"
    "                          standard output (the console text to standard error)\r\n"
    "  -q, --quiet             show no progress\r\n"
    "  --utf8                  write the report as UTF-8 text with LF line ends\r\n"
    "  --json, /J              also write the JSON report BASE.json beside the report\r\n"
    "  --json=-                write the JSON report to standard output instead\r\n"
    "  --html, /H              also write the HTML page BASE.html beside the report\r\n"
    "  --db FILE               add the games of the demos (a directory: its *.dem\r\n"
    "                          files) to the season database FILE; only the database\r\n"
    "                          is written, demos already in it are skipped\r\n"
    "  -j N, --jobs N          with --db: analyze N demos at once (default: cores)\r\n"
    "  --report                with --db: also write each demo's report beside it\r\n"
    "  --season PAGE.html      with --db: write the season's page from the database\r\n"
    "  --season-json FILE      with --db: write the season's figures as JSON\r\n"
    "  --aliases FILE          with --season: lines \"name = other name, ...\" name one\r\n"
    "                          player\r\n"
    "  -h, --help              show this text\r\n"
    "  --version               show the program's name and version\r\n"
    "\r\n"
    "Exit status: 0 the report was written, 1 the demo does not exist, 2 the command\r\n"
    "line cannot run, 3 to 5 a file could not be opened or created, 100 a read\r\n"
    "error (a cut or damaged demo), 101 a write error, 207 a game time beyond\r\n"
    "32-bit seconds; Ctrl-C ends the program by SIGINT (a shell shows 130). With\r\n"
    "several demos: the status of the first that failed. With --db: 0 when every\r\n"
    "demo is in the database, 6 when the database is another program's or of a\r\n"
    "newer version.\r\n";

// The help text after its banner, empty line, three credit lines and empty line.
std::string HelpAfterCredits(const std::string& console) {
  size_t pos = 0;
  for (int line = 0; line < 6 && pos != std::string::npos; ++line) {
    pos = console.find("\r\n", pos);
    if (pos != std::string::npos) pos += 2;
  }
  return pos == std::string::npos ? "(fewer than 6 lines) " + console : console.substr(pos);
}

TEST_F(MorvaneTest, CommandLinesThatWriteNoReport) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* console;  // nullptr: the help text
  } cases[] = {
      {{}, 0, nullptr},
      {{"demo", "/?"}, 0, nullptr},
      {{"de?mo"}, 0, nullptr},
      {{"?", "nothere"}, 0, nullptr},
      {{"nothere"}, 1, "NOTHERE.dem does not exist.\r\n"},
      {{"/C60"}, 1, ".dem does not exist.\r\n"},
      {{"demo.dem.bak/x"}, 1, "DEMO.DEM.BAK/X.dem does not exist.\r\n"},
  };
  WriteDemo("DEMO.dem", TwoKillDemo());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.console == nullptr) {
      EXPECT_EQ(HelpAfterCredits(run.console), kHelpAfterCredits);
    } else {
      EXPECT_EQ(run.console, c.console);
    }
    EXPECT_EQ(FileNames(dir_.path()), std::set<std::string>{"DEMO.dem"});
  }
}

// On a file system that tells upper from lower case, the upper-cased names find the files that
// match them regardless of case.
TEST_F(MorvaneTest, NamesMatchFilesRegardlessOfCase) {
  WriteDemo("duel1.dem", NoPlayersDemo());
  RunResult run = Run({"duel1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(FileNames(dir_.path()), (std::set<std::string>{"duel1.dem", "DUEL1.txt"}));
  EXPECT_EQ(ReadFile(dir_ / "DUEL1.txt"), Golden("no_players.txt"));

  // A report file of any case is the one replaced.
  std::remove((dir_ / "DUEL1.txt").c_str());
  ASSERT_TRUE(WriteDemoFile(dir_ / "Duel1.Txt", "an old report, longer than nothing\r\n"));
  run = Run({"Duel1.Dem"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(FileNames(dir_.path()), (std::set<std::string>{"duel1.dem", "Duel1.Txt"}));
  EXPECT_EQ(ReadFile(dir_ / "Duel1.Txt"), Golden("no_players.txt"));
}

// The report goes beside the demo; only the last path component loses its extension.
TEST_F(MorvaneTest, ReportIsWrittenInTheDemosDirectory) {
  ASSERT_EQ(mkdir((dir_ / "V1.2").c_str(), 0755), 0);
  WriteDemo("V1.2/duel1.dem", NoPlayersDemo());
  const RunResult run = Run({"V1.2/duel1.x"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(FileNames(dir_.path()), std::set<std::string>{"V1.2"});
  EXPECT_EQ(FileNames(dir_ / "V1.2"), (std::set<std::string>{"duel1.dem", "DUEL1.txt"}));
  EXPECT_EQ(ReadFile(dir_ / "V1.2/DUEL1.txt"), Golden("no_players.txt"));
}

}  // namespace
}  // namespace e2e
