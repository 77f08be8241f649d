// Both programs run on the real demos kept beside the project (MORVANE_SHARED, or ../shared from
// the source tree): four single-player demos without obituaries, a bot deathmatch in protocol 15,
// one that goes on to the next level, one in FitzQuake's 666 and one in 999, and a protocol-15
// deathmatch whose ClientData messages never set the items bit.

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/numbers.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"
#include "tests/utf8_lines.h"

namespace e2e {
namespace {

struct RealDemo {
  const char* name;  // file name without ".dem"
  size_t blocks;     // blocks and messages as other demo tools count them
  size_t messages;
  int obituaries = -1;  // -1: a single-player demo, reported as without players
  int suicides = -1;    // -1: not counted apart
  // The server's final frags of every player but the recorder equal the player's score.
  bool scoreboard = false;
};

// Names the case in test listings.
void PrintTo(const RealDemo& demo, std::ostream* out) { *out << demo.name; }

const RealDemo kRealDemos[] = {
    {"vektar_demo1", 4788, 19192}, {"qfm_demo1", 4598, 99843},
    {"qfm_demo2", 8431, 448185},   {"qfm_demo3", 5685, 193017},
    {"dm_lqdm2_bots", 17199, 247882, 55, 2},
    {"qs666_lqdm2", 23619, 649563, 87, -1, true},
    {"qs999_lqdm2", 44721, 668655, 83, -1, true},
    {"items_unflagged", 3314, 37451, 39, 5},
};

std::string SharedDemoPath(const std::string& name) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  const std::string inDemos = base + "/demos/" + name + ".dem";
  return Exists(inDemos) ? inDemos : base + "/" + name + ".dem";
}

// How often needle occurs in text.
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
    ++count;
  }
  return count;
}

// The lines of a text file, without their CR LF ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// How many lines open a message's dump: "NN - ", "NNN - " (UpdateEntity) or "!! - ".
size_t MessageLines(const std::vector<std::string>& lines) {
  size_t count = 0;
  for (const std::string& line : lines) {
    const size_t digits = line.find(" - ");
    if (digits == 2 && line.starts_with("!!")) {
      ++count;
    } else if ((digits == 2 || digits == 3) &&
               line.find_first_not_of("0123456789") == digits) {
      ++count;
    }
  }
  return count;
}

// The report with its total time line taken out.
std::string WithoutTotalTime(const std::string& report) {
  std::string out;
  for (const std::string& line : Lines(report)) {
    if (!line.starts_with("Total Time: ")) out += line + "\r\n";
  }
  return out;
}

class RealDemoTest : public ::testing::TestWithParam<RealDemo> {
 protected:
  void SetUp() override {
    source_ = SharedDemoPath(GetParam().name);
    if (!Exists(source_)) {
      GTEST_SKIP() << "shared demo " << source_ << " not found; set MORVANE_SHARED";
    }
    ASSERT_FALSE(dir_.path().empty());
    original_ = ReadFile(source_);
    std::filesystem::copy_file(source_, demo());
  }
  std::string demo() const { return dir_ / (std::string(GetParam().name) + ".dem"); }

  TempDir dir_;
  std::string source_;
  std::string original_;
};

TEST_P(RealDemoTest, MsgdumpDumpsEveryBlockAndLeavesTheDemoAlone) {
  const RunResult run = RunProgram(MSGDUMP_BIN, {GetParam().name, "all"}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.console.ends_with("\r100%  "));
  const std::string dump = ReadFile(dir_ / (std::string(GetParam().name) + ".txt"));
  EXPECT_EQ(CountOf(dump, "\r\n***Block "), GetParam().blocks);
  EXPECT_EQ(MessageLines(Lines(dump)), GetParam().messages);
  // Every block's messages end at its size field, so no message is misread as an invalid id.
  EXPECT_EQ(CountOf(dump, "!! - Invalid Demo Command"), 0u);
  EXPECT_TRUE(ReadFile(demo()) == original_) << "the demo was changed";
}

TEST_P(RealDemoTest, MorvaneReportsTheGame) {
  const RunResult run = RunProgram(MORVANE_BIN, {GetParam().name}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.console.ends_with("\r100%  "));
  // The analyzer upper-cases the name: QFM_DEMO1.txt beside qfm_demo1.dem.
  std::string reportName = GetParam().name;
  for (char& c : reportName) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  reportName += ".txt";
  const std::string report = ReadFile(dir_ / reportName);
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(ReadFile(demo()) == original_) << "the demo was changed";

  if (GetParam().obituaries < 0) {
    EXPECT_EQ(WithoutTotalTime(report),
              WithoutTotalTime(ReadFile(std::string(GOLDEN_DIR) + "/no_players.txt")));
    return;
  }
  // A demo of one level: the report as it was before levels were told apart.
  if (std::string_view(GetParam().name) == "dm_lqdm2_bots") {
    EXPECT_TRUE(report == ReadFile(std::string(GOLDEN_DIR) + "/dm_lqdm2_bots.txt"));
  }
  // Every obituary is a kill of one player by another (a death of the victim) or a suicide. The
  // summary rows follow the four header lines and end at the next rule.
  const std::vector<std::string> lines = Lines(report);
  ASSERT_GT(lines.size(), 4u);
  int kills = 0;
  int deaths = 0;
  int suicides = 0;
  int players = 0;
  std::map<std::string, int> scores;  // by the name as the report shows it, trailing blanks cut
  for (size_t i = 4; i < lines.size() && lines[i] != lines[0]; ++i) {
    ASSERT_GE(lines[i].size(), 35u) << lines[i];
    kills += std::stoi(lines[i].substr(20, 3));
    deaths += std::stoi(lines[i].substr(24, 3));
    suicides += std::stoi(lines[i].substr(28, 3));
    std::string name = lines[i].substr(1, 18);
    name.erase(name.find_last_not_of(' ') + 1);
    scores[name] = std::stoi(lines[i].substr(32, 3));
    ++players;
  }
  EXPECT_EQ(kills + suicides, GetParam().obituaries);
  EXPECT_EQ(deaths, kills);
  if (GetParam().suicides >= 0) {
    EXPECT_EQ(suicides, GetParam().suicides);
  }
  EXPECT_GE(players, 2);
  EXPECT_EQ(CountOf(report, "\r\n===\r\n"), static_cast<size_t>(players) + 1);

  if (!GetParam().scoreboard) return;
  // The server's scoreboard, as msgdump shows its last UpdateName and UpdateFrags of each slot:
  // a bot's frags are its kills less its suicides, the score of the report.
  const RunResult dumped = RunProgram(MSGDUMP_BIN, {GetParam().name, "13", "14"}, dir_.path());
  ASSERT_EQ(dumped.exitCode, 0);
  std::map<int, std::string> names;
  std::map<int, int> frags;
  for (const std::string& line : Lines(ReadFile(dir_ / (std::string(GetParam().name) + ".txt")))) {
    if (line.starts_with("13 - UpdateName: ")) {
      const size_t equals = line.find("= \"");
      names[std::stoi(line.substr(17))] = line.substr(equals + 3, line.size() - equals - 4);
    } else if (line.starts_with("14 - UpdateFrags: ")) {
      frags[std::stoi(line.substr(18))] = std::stoi(line.substr(line.find('=') + 1));
    }
  }
  int compared = 0;
  for (const auto& [slot, name] : names) {
    if (name.empty() || name == "Recorder") continue;  // the recorder's `kill` costs frags
    SCOPED_TRACE(name);
    ASSERT_TRUE(scores.count(name) == 1);
    EXPECT_EQ(scores[name], frags[slot]);
    ++compared;
  }
  EXPECT_EQ(compared, players - 1);
}

// --utf8 gives the same dump and the same report, line for line and column for column, as UTF-8
// text with LF line ends (the report of the deathmatch with its graph glyphs).
TEST_P(RealDemoTest, Utf8ViewShowsTheDefaultOutputLineForLine) {
  std::string reportName = GetParam().name;
  for (char& c : reportName) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  reportName += ".txt";
  const std::string dumpName = std::string(GetParam().name) + ".txt";
  struct Output {
    const char* program;
    std::vector<std::string> options;
    std::string file;
  };
  for (const Output& o : {Output{MSGDUMP_BIN, {"all"}, dumpName}, Output{MORVANE_BIN, {}, reportName}}) {
    std::vector<std::string> args = {GetParam().name};
    args.insert(args.end(), o.options.begin(), o.options.end());
    ASSERT_EQ(RunProgram(o.program, args, dir_.path()).exitCode, 0);
    const std::string cp437 = ReadFile(dir_ / o.file);
    args.push_back("--utf8");
    ASSERT_EQ(RunProgram(o.program, args, dir_.path()).exitCode, 0);
    const std::string utf8 = ReadFile(dir_ / o.file);
    // morvane would reuse the dump file, whose name differs only in case.
    std::filesystem::remove(dir_ / o.file);
    EXPECT_FALSE(cp437.empty()) << o.program;
    EXPECT_EQ(utf8_testing::Utf8ViewMismatch(cp437, utf8), "") << o.program;
    if (std::string(GetParam().name) == "dm_lqdm2_bots" && o.file == reportName) {
      EXPECT_NE(utf8.find("\u2592"), std::string::npos);
      EXPECT_NE(utf8.find("\u2591"), std::string::npos);
    }
  }
  EXPECT_TRUE(ReadFile(demo()) == original_) << "the demo was changed";
}

// msgdump --json: BASE.jsonl with one JSON object per line, every line parses; there is a
// block header per block, numbered 1 up, and an object per message of the text dump, the same
// ids in the same order, and the Time values those that the text dump rounds to five decimals.
TEST_P(RealDemoTest, MsgdumpJsonLinesHoldEveryMessageOfTheTextDump) {
  const std::string base = dir_ / GetParam().name;
  ASSERT_EQ(RunProgram(MSGDUMP_BIN, {GetParam().name, "all"}, dir_.path()).exitCode, 0);
  const std::vector<std::string> text = Lines(ReadFile(base + ".txt"));
  std::filesystem::remove(base + ".txt");
  const RunResult run = RunProgram(MSGDUMP_BIN, {GetParam().name, "all", "--json"}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(Exists(base + ".txt"));
  const std::string json = ReadFile(base + ".jsonl");
  ASSERT_TRUE(json.ends_with("\n"));

  // The ids of the text dump's message lines ("!! - Invalid Demo Command = N" gives N), and its
  // Time values.
  std::vector<int> ids;
  std::vector<std::string> times;
  for (const std::string& line : text) {
    if (MessageLines({line}) == 0) continue;
    ids.push_back(line.starts_with("!!") ? std::stoi(line.substr(line.rfind(' ') + 1))
                                         : std::stoi(line));
    if (line.starts_with("07 - Time: ")) times.push_back(line.substr(11));
  }
  ASSERT_EQ(ids.size(), GetParam().messages);

  size_t blocks = 0;
  size_t message = 0;
  size_t time = 0;
  int64_t block = 0;
  size_t start = 0;
  for (size_t end; (end = json.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = json.substr(start, end - start);
    ASSERT_TRUE(nlohmann::json::accept(line)) << line;
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.at("kind") == "BlockHeader") {
      ++blocks;
      ASSERT_EQ(j.at("block"), ++block);
      continue;
    }
    ASSERT_EQ(j.at("block"), block);
    ASSERT_LT(message, ids.size());
    ASSERT_EQ(j.at("id"), ids[message]) << line;
    ++message;
    if (j.at("kind") == "Time") {
      ASSERT_LT(time, times.size());
      EXPECT_EQ(demotools::FormatFixed(j.at("time").get<double>(), 0, 5), times[time]) << line;
      ++time;
    }
  }
  EXPECT_EQ(start, json.size());
  EXPECT_EQ(blocks, GetParam().blocks);
  EXPECT_EQ(message, ids.size());
  EXPECT_EQ(time, times.size());
  EXPECT_TRUE(ReadFile(demo()) == original_) << "the demo was changed";
}

INSTANTIATE_TEST_SUITE_P(SharedDemos, RealDemoTest, ::testing::ValuesIn(kRealDemos),
                         [](const ::testing::TestParamInfo<RealDemo>& param) {
                           return std::string(param.param.name);
                         });

// The file offset of block `number` (from 1): the header line, then 16 bytes and the size field's
// message bytes for each block before it.
size_t BlockOffset(const std::string& demo, int64_t number) {
  size_t at = demo.find('\n') + 1;
  for (int64_t block = 1; block < number && at + 4 <= demo.size(); ++block) {
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
      size |= static_cast<uint32_t>(static_cast<uint8_t>(demo[at + i])) << (8 * i);
    }
    at += 16 + static_cast<int32_t>(size);
  }
  return at;
}

// The report up to its total time line.
std::string BeforeTotalTime(const std::string& report) {
  return report.substr(0, report.find("Total Time: "));
}

// The bot deathmatch on lqdm1 runs on into start.bsp, where the game time starts again: the game
// lasts both levels, 5:05 and 12 s, and its figures are those of the first level alone, which
// holds every obituary.
TEST(LevelChangeDemo, ReportsBothLevelsAsOneGame) {
  const std::string source = SharedDemoPath("dm_lqdm1_levelchange");
  if (!Exists(source)) GTEST_SKIP() << "shared demo " << source << " not found; set MORVANE_SHARED";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string demo = ReadFile(source);
  std::filesystem::copy_file(source, dir / "both.dem");

  // The block of the second ServerInfo, from the dump of block headers and ServerInfo lines.
  ASSERT_EQ(RunProgram(MSGDUMP_BIN, {"both", "b", "11"}, dir.path()).exitCode, 0);
  int64_t block = 0;
  int64_t secondLevelBlock = 0;
  int serverInfos = 0;
  for (const std::string& line : Lines(ReadFile(dir / "both.txt"))) {
    if (line.starts_with("***Block ")) block = std::stoll(line.substr(9));
    if (line.starts_with("11 - ServerInfo") && ++serverInfos == 2) secondLevelBlock = block;
  }
  ASSERT_EQ(serverInfos, 2);
  {
    std::ofstream first(dir / "first.dem", std::ios::binary);
    first << demo.substr(0, BlockOffset(demo, secondLevelBlock));
    ASSERT_TRUE(first.flush());
  }

  for (const char* name : {"both", "first"}) {
    const RunResult run = RunProgram(MORVANE_BIN, {name}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << name;
    EXPECT_TRUE(run.console.ends_with("\r100%  ")) << name;
  }
  // The analyzer's BOTH.txt is the dump's both.txt, the entry that matches it ignoring case.
  const std::string both = ReadFile(dir / "both.txt");
  const std::string first = ReadFile(dir / "FIRST.txt");
  EXPECT_NE(both.find("\r\nTotal Time: 5:17\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\nTotal Time: 5:05\r\n"), std::string::npos);
  // The summary table and the kill matrix: 247 obituaries, all on the first level.
  EXPECT_FALSE(BeforeTotalTime(both).empty());
  EXPECT_EQ(BeforeTotalTime(both), BeforeTotalTime(first));
  // Kills per minute over 5:17: Gypsy's 47 kills and 37 deaths.
  EXPECT_NE(both.find("\r\nGypsy                 47  37   0   47   10     1.270     8.896    "
                      "7.003\r\n"),
            std::string::npos);
  EXPECT_TRUE(ReadFile(dir / "both.dem") == demo) << "the demo was changed";
}

// The progress texts of a console output: what stands between carriage returns.
std::vector<std::string> ProgressTexts(const std::string& console) {
  std::vector<std::string> texts;
  for (size_t at = console.find('\r'); at != std::string::npos;) {
    const size_t next = console.find('\r', at + 1);
    texts.push_back(console.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return texts;
}

// Each progress text "N%  " once, from 0% up to 100% in order.
void ExpectEachPercentageOnce(const std::vector<std::string>& texts) {
  ASSERT_FALSE(texts.empty());
  int last = -1;
  for (const std::string& text : texts) {
    ASSERT_TRUE(text.ends_with("%  ")) << text;
    const int figure = std::stoi(text);
    EXPECT_GT(figure, last) << text;
    last = figure;
  }
  EXPECT_EQ(texts.front(), "0%  ");
  EXPECT_EQ(texts.back(), "100%  ");
}

// The screen a terminal shows after the bytes: a carriage return goes back to the line's start,
// where the next text overwrites the old one; a line feed starts the next line.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  return lines;
}

// Every byte that a program writes to a pseudo-terminal as its standard output and error, with
// the environment given (NAME=VALUE, or NAME alone to remove it).
std::string RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::vector<std::string>& environment) {
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    for (const std::string& setting : environment) {
      const size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    }
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended and closed the terminal
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return bytes;
}

// The progress of a real demo written into a file holds each percentage once (a few hundred
// bytes); on a terminal the screen is the one it always was: the percentage rising in place, the
// run ending on "100%  " with the prompt's line below it.
TEST(RealDemoProgress, EachTextOnceInAFileAndTheSameScreenOnATerminal) {
  const std::string source = SharedDemoPath("dm_lqdm2_bots");
  if (!Exists(source)) GTEST_SKIP() << "shared demo " << source << " not found; set MORVANE_SHARED";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const RunResult run = RunProgram(MORVANE_BIN, {source, "-o", dir / "r.txt"}, dir.path());
  ASSERT_EQ(run.exitCode, 0);
  ExpectEachPercentageOnce(ProgressTexts(run.console));
  EXPECT_LT(run.console.size(), 1000u);
  const RunResult dump = RunProgram(MSGDUMP_BIN, {source, "7", "-o", dir / "d.txt"}, dir.path());
  ASSERT_EQ(dump.exitCode, 0);
  EXPECT_EQ(dump.console, run.console);

  const std::string shown = RunOnTerminal(MORVANE_BIN, {source, "-o", dir / "t.txt"}, dir.path(),
                                          {"TERM=xterm"});
  EXPECT_EQ(Screen(shown), (std::vector<std::string>{"100%  ", ""}));
  EXPECT_TRUE(shown.ends_with("\r100%  \r\r\n")) << shown.substr(shown.size() - 20);
  std::string texts = shown.substr(0, shown.size() - 3);  // the line end, as the terminal made it
  ExpectEachPercentageOnce(ProgressTexts(texts));
  EXPECT_EQ(ReadFile(dir / "t.txt"), ReadFile(dir / "r.txt"));
}

// The message of a missing demo is light magenta on a terminal only, and not there either with
// NO_COLOR set or on a dumb terminal.
TEST(Colour, OnlyOnATerminalWithoutNoColorOrTermDumb) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const struct {
    std::vector<std::string> environment;
    bool colour;
  } cases[] = {
      {{"TERM=xterm-256color", "NO_COLOR"}, true},
      {{"TERM=xterm", "NO_COLOR=1"}, false},
      {{"TERM=dumb", "NO_COLOR"}, false},
      {{"TERM", "NO_COLOR"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.environment));
    const std::string shown = RunOnTerminal(MORVANE_BIN, {"nodemo"}, dir.path(), c.environment);
    EXPECT_NE(shown.find("NODEMO.dem does not exist."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x1b[95m") != std::string::npos, c.colour) << shown;
  }
  const RunResult piped = RunProgram(MORVANE_BIN, {"nodemo"}, dir.path());
  EXPECT_EQ(piped.console, "NODEMO.dem does not exist.\r\n");
}

}  // namespace
}  // namespace e2e
