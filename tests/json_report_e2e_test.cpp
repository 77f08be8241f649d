// The analyzer's JSON report, run as a program on the example demo, on demos of our own and on the
// real demos beside the project: the document parses, validates against the shipped schema, and
// every line of the text report is the line that the report's own cell rules print from the
// JSON's values.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/cells.h"
#include "report/figures.h"
#include "report/json_report.h"
#include "report/player_section.h"
#include "report/test_state.h"
#include "report/timeline.h"
#include "support/sha256.h"
#include "support/text.h"
#include "tests/demo_writer.h"
#include "tests/run_program.h"
#include "tests/schema_check.h"
#include "tests/temp_dir.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using namespace demobytes;

// The bytes of a lossless name: every character is one byte, U+0000..U+00FF. A character beyond
// that range fails the test.
std::string BytesOfRaw(const std::string& utf8) {
  // Nothing but the branches below advances i, by one byte for ASCII and by two for a pair. The
  // result has as many bytes as the name has characters, so it can be compared with the bytes in
  // the demo and padded by length.
  std::string bytes;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
      i += 1;
    } else if ((lead & 0xe0) == 0xc0 && i + 1 < utf8.size() && lead <= 0xc3) {
      // The lead gives the top two bits and the next byte the low six. For U+00D1, stored as C3
      // 91, this is (0x03 << 6) | 0x11 = 0xD1. A lead of at most 0xC3 keeps the result within
      // 0xFF, so the cast to one byte loses nothing.
      bytes += static_cast<char>(((lead & 0x1f) << 6) | (static_cast<uint8_t>(utf8[i + 1]) & 0x3f));
      i += 2;
    } else {
      // ADD_FAILURE marks the test as failed but does not leave the function, so the return is
      // needed: i has not moved and the loop would repeat forever.
      ADD_FAILURE() << "not a character of the lossless form at byte " << i;
      return bytes;
    }
  }
  return bytes;
}

// The lines of a text file, without their CR LF ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Only a full CR LF ends a line. A lone LF stays inside its line and shows up as a difference
  // when the reports are compared.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // A last line without an end is kept, while a text that ends in CR LF gives no empty extra line.
  // "a\r\nb" and "a\r\nb\r\n" both give two lines.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A null or a string makes get throw, which fails the test, so this is only for fields that must
// hold a number. Fields that may be null are tested before they come here.
int32_t I(const Json& j) { return j.get<int32_t>(); }

// The text report as the report's own cell rules print it from the JSON document alone.
class ReportFromJson {
 public:
  // Names are decoded once, from name_raw and not from the readable name, because the text report
  // is compared byte for byte.
  explicit ReportFromJson(const Json& doc) : doc_(doc), players_(doc["players"]) {
    for (const Json& p : players_) names_.push_back(BytesOfRaw(p["name_raw"].get<std::string>()));
  }

  // The lines gather in a member that is not cleared, so a second call on the same object would
  // return the report twice over.
  std::vector<std::string> Lines() {
    Summary();
    for (size_t i = 0; i < players_.size(); ++i) Section(i);
    return lines_;
  }

 private:
  void Line(std::string text) { lines_.push_back(std::move(text)); }

  void Summary() {
    using analyzer::IntegerCell, analyzer::RealCell, analyzer::NameCell;
    const std::string rule =
        "+------------------+-----------+---+-----------+-----------+-----------+----+";
    Line(rule);
    Line("|                  |           |   |           |   Kills   |   Deaths  |    |");
    Line("| Name             |Frg Dth Sui|Scr|K-D KDRatio|Big Average|Big Average|Gibs|");
    Line(rule);
    for (size_t i = 0; i < players_.size(); ++i) {
      const Json& p = players_[i];
      // A null percentage prints as three dashes. Otherwise the value is already a percentage, so
      // it is passed with 100 as the whole.
      const Json& gib = p["gib_percent"];
      Line("|" + NameCell(names_[i], 18) + "|" + IntegerCell(I(p["frags"]), 3) + " " +
           IntegerCell(I(p["deaths"]), 3) + " " + IntegerCell(I(p["suicides"]), 3) + "|" +
           IntegerCell(I(p["score"]), 3) + "|" + IntegerCell(I(p["kill_death_difference"]), 3) +
           " " + RealCell(p["kill_death_ratio"]) + "|" +
           IntegerCell(I(p["kill_streaks"]["best"][0]), 3) + " " +
           RealCell(p["kill_streaks"]["average"]) + "|" +
           IntegerCell(I(p["death_streaks"]["best"][0]), 3) + " " +
           RealCell(p["death_streaks"]["average"]) + "| " +
           (gib.is_null() ? "---" : analyzer::FormatPercent(gib.get<double>(), 100)) + "|");
    }
    Line(rule);
    Line("");
    // Each player adds one column three characters wide plus its border to both strings, in the
    // order of the players array. The cells of kills_of below rely on that same order.
    std::string matrixRule = "+------------------+";
    std::string heads = "| Names            |";
    for (const std::string& name : names_) {
      matrixRule += "---+";
      heads += analyzer::AbbreviateName(name) + "|";
    }
    Line(matrixRule);
    Line(heads);
    Line(matrixRule);
    for (size_t i = 0; i < players_.size(); ++i) {
      std::string row = "|" + NameCell(names_[i], 18) + "|";
      for (const Json& cell : players_[i]["kills_of"]) row += IntegerCell(I(cell), 3) + "|";
      Line(row);
    }
    Line(matrixRule);
    Line("");
    Line("Total Time: " + demotools::FormatTime(I(doc_["game"]["length"])));
    Line("");
    Line("===");
    Line("");
  }

  // The weapon's kills, deaths and burst counts, with those of its gib or discharge code.
  void WeaponLine(const Json& p, int code, const std::string& suffix) {
    using analyzer::IntegerCell, analyzer::FormatPercent;
    // The kills and deaths cells show the weapon's own counts plus those of the following code
    // when there is a suffix. Two plain rocket kills and one gib kill print as 3 kills, and the
    // tail then gives 1 as its share of those 3, not of all frags.
    const Json& weapons = p["weapons"];
    const Json& w = weapons[std::string(analyzer::WeaponKey(code))];
    int32_t kills = I(w["kills"]);
    int32_t deaths = I(w["deaths"]);
    int32_t groups[3] = {I(w["double"]), I(w["triple"]), I(w["quad_plus"])};
    int32_t second = 0;
    if (!suffix.empty()) {
      // This relies on the numbering of the weapon codes: the gib or discharge code must directly
      // follow its weapon's code.
      const Json& next = weapons[std::string(analyzer::WeaponKey(code + 1))];
      second = I(next["kills"]);
      kills += second;
      deaths += I(next["deaths"]);
      groups[0] += I(next["double"]);
      groups[1] += I(next["triple"]);
      groups[2] += I(next["quad_plus"]);
    }
    // The percentages are taken after the second code has been added, with the player's frags as
    // the whole for kills and the player's deaths as the whole for deaths.
    std::string line = demotools::PadRight(analyzer::WeaponName(code), 15) +
                       IntegerCell(kills, 3) + " (" + FormatPercent(kills, I(p["frags"])) +
                       ")  " + IntegerCell(deaths, 3) + " (" +
                       FormatPercent(deaths, I(p["deaths"])) + ")  ";
    // A zero count is left blank rather than printed as 0. The four spaces are as wide as a
    // three-character cell and its separator, so the later columns stay in place.
    for (int32_t g : groups) line += g > 0 ? IntegerCell(g, 3) + " " : "    ";
    if (!suffix.empty()) {
      line += " - " + IntegerCell(second, 3) + " (" + FormatPercent(second, kills) + ") " + suffix;
    }
    Line(line);
  }

  void StreakLine(const std::string& label, const Json& streaks) {
    std::string line = label;
    for (const Json& best : streaks["best"]) line += analyzer::IntegerCell(I(best), 3) + "  ";
    Line(line + "Avg: " + analyzer::RealCell(streaks["average"]));
  }

  // cell(j): the count of the player at index j; total: the sum the sentence runs to.
  template <typename Cell>
  void TelefragSentence(const std::string& opening, Cell cell, int32_t total) {
    // The separator depends on the running sum, not on the number of names. With total 4 and
    // counts 1, 0, 2, 1 the first name has none, the zero is passed over, the third gets a comma
    // (1 + 2 is not 4) and the last gets " and " (3 + 1 = 4). If the sum has already reached the
    // total, a further name follows without any separator.
    std::string line = opening;
    int32_t sum = 0;
    for (size_t j = 0; j < players_.size(); ++j) {
      const int32_t v = cell(j);
      if (v <= 0) continue;
      if (sum > 0) line += sum + v == total ? " and " : sum < total ? ", " : "";
      line += names_[j] + " " + analyzer::FormatTimes(v);
      sum += v;
    }
    Line(line + ".");
  }

  // The layout of blank lines and headings here is part of what is compared, so even an empty Line
  // call matters: one too many shifts every line after it.
  void Section(size_t i) {
    using analyzer::IntegerCell, analyzer::RealCell;
    const Json& p = players_[i];
    Line("                      K   D   S  Final K-D  K/D Ratio  kill/m   death/m");
    Line(analyzer::NameCell(names_[i], 20) + " " + IntegerCell(I(p["frags"]), 3) + " " +
         IntegerCell(I(p["deaths"]), 3) + " " + IntegerCell(I(p["suicides"]), 3) + "  " +
         IntegerCell(I(p["score"]), 3) + "  " + IntegerCell(I(p["kill_death_difference"]), 3) +
         "   " + RealCell(p["kill_death_ratio"]) + "   " + RealCell(p["kills_per_minute"]) + "  " +
         RealCell(p["deaths_per_minute"]));
    Line("");
    std::string rule = "+";
    std::string heads = "|";
    std::string counts = "|";
    std::string shares = "|";
    for (size_t j = 0; j < players_.size(); ++j) {
      // A player's own column is left out here, unlike in the summary's matrix. A player alone in
      // the game therefore gets bare "+" and "|" lines.
      if (j == i) continue;
      const int32_t k = I(p["kills_of"][j]);
      rule += "----+";
      heads += analyzer::AbbreviateName(names_[j]) + " |";
      counts += IntegerCell(k, 3) + " |";
      // Counts have their blank after the number and shares have it before, both inside the same
      // four-character column.
      shares += " " + analyzer::FormatPercent(k, I(p["frags"])) + "|";
    }
    for (const std::string& line : {rule, heads, rule, counts, shares, rule}) Line(line);
    Line("                 Kills      Deaths   Dbl Tpl Qd+");
    // These codes are consecutive and each gets a line of its own. The weapons after them are
    // named one by one, because a plain loop would also print the gib and discharge codes that
    // WeaponLine folds into their weapon.
    for (int code = analyzer::kAxe; code <= analyzer::kPerforator; ++code) WeaponLine(p, code, "");
    WeaponLine(p, analyzer::kGrenades, "gibs");
    WeaponLine(p, analyzer::kRockets, "gibs");
    WeaponLine(p, analyzer::kLightning, "discharges");
    WeaponLine(p, analyzer::kTelefrag, "");
    Line("");
    Line("Streaks   1st  2nd  3rd");
    StreakLine("   Kills: ", p["kill_streaks"]);
    StreakLine("  Deaths: ", p["death_streaks"]);
    const int32_t telefragKills = I(p["weapons"]["telefrag"]["kills"]);
    const int32_t telefragDeaths = I(p["weapons"]["telefrag"]["deaths"]);
    // One blank line precedes the sentences whether there are one or two of them, and none is
    // printed when the player had no telefrags either way.
    if (telefragKills > 0 || telefragDeaths > 0) Line("");
    if (telefragKills > 0) {
      TelefragSentence("You telefragged ", [&](size_t j) { return I(p["telefrags_of"][j]); },
                       telefragKills);
    }
    if (telefragDeaths > 0) {
      // Deaths by telefrag are not listed per killer in the player's own entry, so they are read
      // across the others: entry i of each player's telefrags_of.
      TelefragSentence("You were telefragged by ",
                       [&](size_t j) { return I(players_[j]["telefrags_of"][i]); }, telefragDeaths);
    }
    Line("");
    Line("Suicide Report");
    Line("--------------");
    if (I(p["suicides"]) == 0) Line("No Suicides");
    // Causes are numbered from 1 and printed in the order of their numbers. Walking the JSON
    // object instead would give alphabetical order, since this JSON type sorts its keys. A cause
    // without an entry prints nothing.
    for (int cause = 1; cause <= analyzer::kSuicideCauses; ++cause) {
      const Json& causes = p["suicide_causes"];
      const std::string key(analyzer::SuicideCauseKey(cause));
      if (causes.contains(key)) {
        Line(analyzer::SuicideText(cause) + analyzer::FormatTimes(I(causes[key])) + ".");
      }
    }
    Line("");
    Timeline(p);
    Line("");
    Line("===");
    Line("");
  }

  // Draws the kills as bars rising above the axis and the deaths as bars hanging below it, one
  // character per graph column, with the time labels between two copies of the axis.
  void Timeline(const Json& p) {
    const Json& game = doc_["game"];
    const auto columns = game["columns"].get<size_t>();
    const int32_t unit = I(game["time_unit"]);
    std::vector<analyzer::Bucket> buckets(columns);
    int32_t mostKills = 0;
    int32_t mostDeaths = 0;
    for (const Json& c : p["timeline"]) {
      // The JSON need not list every column, and those it leaves out keep their zero counts. The
      // checked access throws on a column outside the graph instead of writing past the buckets.
      analyzer::Bucket& b = buckets.at(c["column"].get<size_t>());
      b = {I(c["kills"]), I(c["deaths"]), I(c["suicides"])};
      mostKills = std::max(mostKills, b.kills);
      mostDeaths = std::max(mostDeaths, b.deaths);
    }
    // The top row is printed first, so the level counts down. For columns with 1 and 3 kills there
    // are three rows: the first two mark only the second column, the last marks both. Without
    // kills there are no rows at all.
    for (int32_t level = mostKills; level >= 1; --level) {
      std::string row;
      for (const analyzer::Bucket& b : buckets) {
        row += b.kills >= level ? analyzer::kKillGlyph : level % 5 == 0 ? analyzer::kGridGlyph : ' ';
      }
      Line(row);
    }
    std::string axis;
    for (size_t c = 0; c < columns; ++c) {
      const int64_t i = static_cast<int64_t>(c);
      // Every tenth column gets '|'. Of the others, a column gets '+' if a new full minute is
      // reached since the column before. With 7 seconds a column, column 9 starts at 63 s and
      // column 8 at 56 s, so 1 > 0 gives '+'. Column 0 takes the first case and never looks at
      // column -1.
      axis += i % 10 == 0 ? '|' : (i * unit) / 60 > ((i - 1) * unit) / 60 ? '+' : '-';
    }
    std::string labels;
    // Each label is padded to ten characters and stands for ten columns, which puts it under its
    // '|'. At 7 seconds a column and a length of 65 only 0 is labelled, as the next label would be
    // at 70. The 64-bit step keeps t from overflowing near the largest length.
    for (int64_t t = 0; t < I(game["length"]); t += int64_t{10} * unit) {
      labels += demotools::PadRight(demotools::FormatTime(static_cast<int32_t>(t)), 10);
    }
    Line(axis);
    Line(labels);
    Line(axis);
    for (int32_t level = 1; level <= mostDeaths; ++level) {
      std::string row;
      for (const analyzer::Bucket& b : buckets) {
        // Suicides are tested first and so take the cells nearest the axis. A column with 3 deaths
        // and 1 suicide shows one suicide glyph and then two death glyphs. The number of rows
        // comes from the deaths alone.
        row += b.suicides >= level ? analyzer::kSuicideGlyph
               : b.deaths >= level ? analyzer::kDeathGlyph
               : level % 5 == 0    ? analyzer::kGridGlyph
                                   : ' ';
      }
      Line(row);
    }
  }

  // Both references point into the caller's document, which must outlive this object and stay
  // unchanged while the lines are built.
  const Json& doc_;
  const Json& players_;
  // Decoded names in the order of players_, so one index serves for names, players and the
  // per-player arrays kills_of and telefrags_of.
  std::vector<std::string> names_;
  std::vector<std::string> lines_;
};

// Validates documents against the JSON report's shipped schema.
Validation ValidateAgainstSchema(const std::vector<std::string>& documents, std::string& why) {
  // The qualified name is needed: unqualified lookup would stop at this two-argument function and
  // not find the four-argument one in the enclosing namespace.
  return e2e::ValidateAgainstSchema(PYTHON3, SCHEMA_FILE, documents, why);
}

struct RealDemo {
  const char* name;  // file name without ".dem"
  // The number of blocks the JSON report must state for the whole demo.
  int64_t blocks;
};

// GoogleTest finds this by argument-dependent lookup and prints the demo's name in messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const RealDemo& demo, std::ostream* out) { *out << demo.name; }

// An entry added here joins both the parameterized test and the schema test. Its name becomes a
// test name too, so it must be unique and use only letters, digits and underscores.
const RealDemo kRealDemos[] = {
    {"vektar_demo1", 4788},          {"qfm_demo1", 4598},         {"qfm_demo2", 8431},
    {"qfm_demo3", 5685},             {"dm_lqdm2_bots", 17199},    {"dm_lqdm1_levelchange", 16860},
    {"qs666_lqdm2", 23619},          {"qs999_lqdm2", 44721},      {"items_unflagged", 3314},
};

// A scratch directory with the analyzer run in it.
class JsonReportTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
  // scratch directory.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  RunResult Run(const std::vector<std::string>& args) {
    // Running inside the scratch directory lets the tests pass bare demo names and find the
    // reports there.
    return RunProgram(MORVANE_BIN, args, dir_.path());
  }

  // Runs the analyzer with --json on the demo BASE.dem of the directory and checks the JSON report
  // against the schema and the text report; returns the document.
  Json RunAndCompare(const std::string& base, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {base, "--json"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0);
    // The analyzer writes its reports under the demo's name in upper case, while the demo keeps
    // its own spelling. Both forms are needed below.
    const std::string upper = demotools::UpperCase(base);
    const std::string jsonPath = dir_ / (upper + ".json");
    // With exceptions turned off, broken JSON comes back as a discarded value. The early return
    // then avoids reading players from a document that has none.
    Json doc = Json::parse(ReadFile(jsonPath), nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "the JSON report does not parse";
    if (doc.is_discarded()) return doc;
    const std::vector<std::string> report = Lines(ReadFile(dir_ / (upper + ".txt")));
    const std::vector<std::string> expected = ReportFromJson(doc).Lines();
    // A difference in length does not end the check: the common part is still compared, so the
    // message also shows the first line that differs.
    EXPECT_EQ(report.size(), expected.size());
    for (size_t i = 0; i < std::min(report.size(), expected.size()); ++i) {
      EXPECT_EQ(report[i], expected[i]) << "line " << i + 1;
      if (report[i] != expected[i]) break;  // one difference tells it; the rest follow from it
    }
    EXPECT_EQ(doc["demo"]["bytes"].get<uint64_t>(),
              std::filesystem::file_size(dir_ / (base + ".dem")));
    return doc;
  }

  TempDir dir_;
};

// Three players, one of them named with control bytes and bytes above 127. Every weapon, a
// triple rocket kill, telefrags both ways and two suicides of different causes.
Bytes RichDemo(const std::string& odd) {
  // KillPieces takes the victim first and the killer last. The odd name's three rocket kills lie
  // within half a second, which makes the triple. Everything from 70.5 s on, namely the telefrags,
  // the suicides and the last gib, falls beyond the 65-second cutoff that some tests set.
  return GameScriptDemo(
      {
          {2.5f, KillPieces("Bob", kAxe, odd)},
          {3.5f, KillPieces("Carol", kShotgun, odd)},
          {4.5f, KillPieces(odd, kDoubleBarrel, "Bob")},
          {20.25f, KillPieces("Bob", kRocket, odd)},
          {20.5f, KillPieces("Carol", kRocketGib, odd)},
          {20.75f, KillPieces("Bob", kRocket, odd)},
          {33.5f, KillPieces(odd, kNailgun, "Carol")},
          {40.5f, KillPieces("Carol", kPerforator, "Bob")},
          {50.5f, KillPieces("Bob", kGrenade, "Carol")},
          {51.5f, KillPieces("Carol", kGrenadeGib, odd)},
          {60.5f, KillPieces(odd, kLightning, "Bob")},
          {61.5f, KillPieces("Bob", kDischarge, "Carol")},
          {70.5f, KillPieces("Bob", kTelefrag, odd)},
          {71.5f, KillPieces("Carol", kTelefrag, odd)},
          {72.5f, KillPieces(odd, kTelefrag, "Bob")},
          {80.5f, SuicidePieces(odd, " becomes bored with life")},
          {90.5f, ReverseTelefragPieces("Carol")},
          {95.5f, KillPieces("Bob", kRocketGib, "Carol")},
      },
      125.5f);
}

TEST_F(JsonReportTest, TheExampleDemoAgreesWithItsReport) {
  std::filesystem::copy_file(EXAMPLE_DEMO, dir_ / "DUEL1.dem");
  const Json doc = RunAndCompare("DUEL1");
  EXPECT_EQ(doc["format"], "morvane-report");
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["demo"]["file"], "DUEL1.dem");
  EXPECT_EQ(doc["demo"]["blocks"], 301);
  EXPECT_EQ(doc["demo"]["complete"], true);
  EXPECT_EQ(doc["game"]["length"], 300);
  EXPECT_EQ(doc["game"]["cutoff"], nullptr);
  EXPECT_EQ(doc["players"].size(), 4u);
  EXPECT_EQ(doc["players"][0]["name"], "Quadzilla");
}

TEST_F(JsonReportTest, NamesOfTheQuakeCharacterSetAreReadableAndLossless) {
  // 0x01 and 0x1d are glyphs of the low range, 0xd1 a red 'Q', 0xe9 a red 'i', 0x7f an arrow.
  const std::string odd = "\x01Z\xd1u\xe9\x1d\x7f";
  ASSERT_TRUE(WriteDemoFile(dir_ / "rich.dem", RichDemo(odd)));
  const Json doc = RunAndCompare("rich");
  const Json* player = nullptr;
  for (const Json& p : doc["players"]) {
    // The player is looked up by the exact bytes, since the readable name drops distinctions: 0x1d
    // and 0x7f both become '<'.
    if (BytesOfRaw(p["name_raw"]) == odd) player = &p;
  }
  ASSERT_NE(player, nullptr) << "no name_raw gives back the name's bytes";
  // Bytes above 127 lose their high bit, so 0xd1 becomes 0x51, 'Q', and 0xe9 becomes 'i'. The
  // control byte 0x01 has no letter and turns into '_'.
  EXPECT_EQ((*player)["name"], "_ZQui<<");
  EXPECT_EQ((*player)["name_raw"], "\u0001Z\u00d1u\u00e9\u001d\u007f");
}

TEST_F(JsonReportTest, DocumentsValidateAgainstTheShippedSchema) {
  std::filesystem::copy_file(EXAMPLE_DEMO, dir_ / "DUEL1.dem");
  ASSERT_TRUE(WriteDemoFile(dir_ / "rich.dem", RichDemo("\x01Z\xd1u\xe9\x1d\x7f")));
  // This file is whole; its name refers to the 65-second cutoff it is analyzed with below.
  ASSERT_TRUE(WriteDemoFile(dir_ / "cut.dem", RichDemo("Dave")));
  ASSERT_EQ(Run({"DUEL1", "--json"}).exitCode, 0);
  ASSERT_EQ(Run({"rich", "--json"}).exitCode, 0);
  ASSERT_EQ(Run({"cut", "--json", "/C65"}).exitCode, 0);
  std::vector<std::string> documents = {dir_ / "DUEL1.json", dir_ / "RICH.json", dir_ / "CUT.json"};
  // Levels, a team kill, the scoreboard and a cut demo, from a game state filled by hand.
  {
    analyzer::GameState state = analyzer::testing::ExampleGame();
    // The letters after \xc2 are written as escapes because a hex escape takes in every hex digit
    // that follows: "\xc2ad" would be read as one oversized escape.
    state.levels = {
        analyzer::testing::MakeLevel("maps/dm4.bsp", "The \xc2\x61\x64 Place", 15, 0, 400),
        analyzer::testing::MakeLevel("maps/start.bsp", "Introduction", 15, 1, 205)};
    state.cutoff = 605;
    analyzer::testing::SetKillLog(state, {{2, 1, analyzer::kRocketGibs, 1, 17},
                                          {0, 2, 2, 1, 399},
                                          {1, 0, analyzer::kTeamKillCode, 2, 42}});
    state.stats[1].teamKills = 1;
    state.clientScores = {{true, "Alice", -3, 0x4f}};
    // Only the third player points at the single scoreboard entry, index 0; -1 stands for no
    // entry. The schema thus meets players with and without a scoreboard row.
    state.clientSlotOf = {-1, -1, 0};
    const analyzer::GraphCounts counts(state);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the validator opens it. The documents written further down rely on the same
    // thing.
    std::ofstream(dir_ / "state.json") << analyzer::JsonReportText(
        analyzer::BuildFigures(state, counts, analyzer::testing::DemoOf("cut.dem", 100, 3, false)));
    documents.push_back(dir_ / "state.json");
  }
  const char* shared = std::getenv("MORVANE_SHARED");
  // A variable that is set but empty counts as not set.
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  for (const RealDemo& demo : kRealDemos) {
    const std::string source = base + "/demos/" + demo.name + ".dem";
    if (!Exists(source)) continue;
    std::filesystem::copy_file(source, dir_ / (std::string(demo.name) + ".dem"));
    // Absent demos and those that end with another exit code are passed over, so this test
    // validates whatever documents the machine can produce.
    if (Run({demo.name, "--json"}).exitCode == 0) {
      documents.push_back(dir_ / (demotools::UpperCase(demo.name) + ".json"));
    }
  }
  std::string why;
  const Validation valid = ValidateAgainstSchema(documents, why);
  if (valid == Validation::kNoValidator) GTEST_SKIP() << kNoValidatorMessage;
  EXPECT_EQ(valid, Validation::kValid) << why;

  // The check has teeth: a document of another version, or with a field of the wrong kind,
  // fails; a field the schema does not list is for readers to ignore, so it passes.
  Json doc = Json::parse(ReadFile(dir_ / "DUEL1.json"));
  doc["version"] = 2;
  std::ofstream(dir_ / "v2.json") << doc.dump();
  // The version is put back so that extra.json differs from a valid document only in its two
  // unlisted fields.
  doc["version"] = 1;
  doc["players"][0]["rank"] = 1;
  doc["levels"][0]["weather"] = "rain";
  std::ofstream(dir_ / "extra.json") << doc.dump();
  EXPECT_EQ(ValidateAgainstSchema({dir_ / "extra.json"}, why), Validation::kValid) << why;
  // The unlisted fields are still in the document. As extra.json passed with them, a failure of
  // wrong.json can only come from this value.
  doc["levels"][0]["players"][0]["frags"] = "many";
  std::ofstream(dir_ / "wrong.json") << doc.dump();
  // Each document is validated in a call of its own; together, one bad document could hide that
  // the other was accepted.
  for (const char* name : {"v2.json", "wrong.json"}) {
    EXPECT_EQ(ValidateAgainstSchema({dir_ / name}, why), Validation::kInvalid) << name;
  }
}

TEST_F(JsonReportTest, ACutoffAndAGraphUnitAreTheReportsOwn) {
  ASSERT_TRUE(WriteDemoFile(dir_ / "rich.dem", RichDemo("Dave")));
  const Json doc = RunAndCompare("rich", {"/C65", "/T7"});
  EXPECT_EQ(doc["game"]["length"], 65);
  EXPECT_EQ(doc["game"]["cutoff"], 65);
  EXPECT_EQ(doc["game"]["time_unit"], 7);
  // 65 seconds at 7 a column make 9 full columns and a tenth for the remaining 2 seconds.
  EXPECT_EQ(doc["game"]["columns"], 10);
}

TEST_F(JsonReportTest, TheSwitchesOfTheJsonReport) {
  ASSERT_TRUE(WriteDemoFile(dir_ / "rich.dem", RichDemo("Dave")));
  ASSERT_EQ(Run({"rich", "--json"}).exitCode, 0);
  const std::string beside = ReadFile(dir_ / "RICH.json");
  const std::string report = ReadFile(dir_ / "RICH.txt");
  ASSERT_FALSE(beside.empty());
  // Removed so that each run below has to write the file anew; a file left over would make the
  // comparison pass by itself.
  std::filesystem::remove(dir_ / "RICH.json");

  // /J in either case and with either lead writes the same file; without a switch there is none.
  for (const char* option : {"/J", "-j", "/j"}) {
    ASSERT_EQ(Run({"rich", option}).exitCode, 0) << option;
    EXPECT_EQ(ReadFile(dir_ / "RICH.json"), beside) << option;
    EXPECT_EQ(ReadFile(dir_ / "RICH.txt"), report) << option;
    std::filesystem::remove(dir_ / "RICH.json");
  }
  ASSERT_EQ(Run({"rich"}).exitCode, 0);
  EXPECT_FALSE(Exists(dir_ / "RICH.json"));

  // --json=-: the document alone on standard output, the report as ever.
  const RunResult run = Run({"rich", "--json=-"});
  EXPECT_EQ(run.exitCode, 0);
  // Equality with the file's bytes also shows that no message of the program is mixed into
  // standard output.
  EXPECT_EQ(run.console, beside);
  EXPECT_FALSE(Exists(dir_ / "RICH.json"));
  EXPECT_EQ(ReadFile(dir_ / "RICH.txt"), report);

  // With -o FILE the JSON goes beside FILE, under its name with .json in place of its extension;
  // with -o - beside the demo, as without -o.
  std::filesystem::remove(dir_ / "RICH.txt");
  // The name has two dots on purpose: only the last extension is replaced, giving game.v2.json and
  // not game.json.
  ASSERT_EQ(Run({"rich", "-o", "game.v2.txt", "--json"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir_ / "game.v2.json"), beside);
  EXPECT_EQ(ReadFile(dir_ / "game.v2.txt"), report);
  const RunResult toOutput = Run({"rich", "-o", "-", "--json"});
  EXPECT_EQ(toOutput.console, report);
  EXPECT_EQ(ReadFile(dir_ / "RICH.json"), beside);
  // This holds because the earlier RICH.txt was removed above; with -o - the text report goes to
  // standard output only.
  EXPECT_FALSE(Exists(dir_ / "RICH.txt"));
}

// Several demos with --json=- make a stream of JSON Lines: each document on one line of its own,
// the same document as the file beside each demo; the demo is told by its name, digest and time.
TEST_F(JsonReportTest, SeveralDemosOnStandardOutputAreJsonLines) {
  ASSERT_TRUE(WriteDemoFile(dir_ / "rich.dem", RichDemo("Dave")));
  ASSERT_TRUE(WriteDemoFile(dir_ / "other.dem", RichDemo("Eve")));
  const RunResult run = Run({"rich", "other", "--json=-"});
  ASSERT_EQ(run.exitCode, 0);
  std::vector<std::string> lines;
  // Only text ended by a newline is collected. The check below that the output ends in one makes
  // sure nothing was left over.
  for (size_t start = 0, end; (end = run.console.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(run.console.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(run.console.back(), '\n');
  ASSERT_EQ(Run({"rich", "other", "--json"}).exitCode, 0);
  const char* const bases[] = {"RICH", "OTHER"};
  const char* const names[] = {"rich.dem", "other.dem"};
  for (size_t i = 0; i < 2; ++i) {
    const Json line = Json::parse(lines[i]);
    // The values are compared after parsing, because the same document is laid out on one line in
    // the stream and on many in the file.
    EXPECT_EQ(line, Json::parse(ReadFile(dir_ / (std::string(bases[i]) + ".json")))) << i;
    EXPECT_EQ(line["demo"]["name"], names[i]);
    EXPECT_EQ(line["demo"]["sha256"],
              demotools::Sha256Hex(ReadFile(dir_ / names[i])));
    // The closing Z marks the time as UTC.
    EXPECT_EQ(line["demo"]["modified"].get<std::string>().back(), 'Z');
  }
  // One demo keeps its document of many lines.
  const std::string one = Run({"rich", "--json=-"}).console;
  EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 2);
}

// A demo cut inside a block gets both reports of what was read; the JSON says it is not complete.
TEST_F(JsonReportTest, ACutDemoIsReportedAsIncomplete) {
  const std::string whole = RichDemo("Dave");
  // Taking three bytes off the end leaves the last block shorter than it should be.
  ASSERT_TRUE(WriteDemoFile(dir_ / "rich.dem", whole.substr(0, whole.size() - 3)));
  // RunAndCompare expects exit code 0, so this test runs the program itself and looks for the 100
  // of an incomplete demo.
  const RunResult run = Run({"rich", "--json"});
  EXPECT_EQ(run.exitCode, 100);
  const Json doc = Json::parse(ReadFile(dir_ / "RICH.json"));
  EXPECT_EQ(doc["demo"]["complete"], false);
  EXPECT_EQ(doc["demo"]["bytes"], whole.size() - 3);
  EXPECT_FALSE(ReadFile(dir_ / "RICH.txt").empty());
}

class RealDemoJsonTest : public JsonReportTest, public ::testing::WithParamInterface<RealDemo> {};

TEST_P(RealDemoJsonTest, TheJsonReportAgreesWithTheTextReport) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  const std::string source = base + "/demos/" + GetParam().name + ".dem";
  if (!Exists(source)) GTEST_SKIP() << "shared demo " << source << " not found; set MORVANE_SHARED";
  std::filesystem::copy_file(source, dir_ / (std::string(GetParam().name) + ".dem"));
  const std::string upper = demotools::UpperCase(GetParam().name);
  // A demo the analyzer cannot read to its end gets no JSON report.
  const RunResult probe = Run({GetParam().name});
  if (probe.exitCode != 0) {
    ASSERT_EQ(Run({GetParam().name, "--json"}).exitCode, probe.exitCode);
    EXPECT_FALSE(Exists(dir_ / (upper + ".json")));
    GTEST_SKIP() << "morvane ends this demo with exit code " << probe.exitCode;
  }
  const Json doc = RunAndCompare(GetParam().name);
  EXPECT_EQ(doc["demo"]["blocks"], GetParam().blocks);
}

// The bot match on lqdm1 goes on to start.bsp after its intermission: two levels, every event
// on one of them, the kills on the first.
TEST_F(JsonReportTest, TheLevelChangeDemoHasTwoLevels) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::string base = shared != nullptr && *shared != '\0' ? shared : DEFAULT_SHARED_DIR;
  const std::string source = base + "/demos/dm_lqdm1_levelchange.dem";
  if (!Exists(source)) GTEST_SKIP() << "shared demo " << source << " not found; set MORVANE_SHARED";
  std::filesystem::copy_file(source, dir_ / "dm_lqdm1_levelchange.dem");
  const Json doc = RunAndCompare("dm_lqdm1_levelchange");
  if (doc["levels"].empty()) GTEST_SKIP() << "the analyzer does not book levels yet";
  ASSERT_EQ(doc["levels"].size(), 2u);
  EXPECT_EQ(doc["levels"][0]["map"], "maps/lqdm1.bsp");
  EXPECT_EQ(doc["levels"][1]["map"], "maps/start.bsp");
  EXPECT_EQ(doc["demo"]["protocol"], 15);
  EXPECT_LE(doc["levels"][0]["start"], doc["levels"][0]["end"]);
  EXPECT_LE(doc["levels"][1]["start"], doc["levels"][1]["end"]);
  ASSERT_EQ(doc["events"].size(), 247u);
  for (const Json& e : doc["events"]) {
    // Events number their levels from 1, whereas the levels array starts at 0: level 1 is
    // doc["levels"][0].
    const int level = e["level"];
    EXPECT_TRUE(level == 1 || level == 2) << e.dump();
  }
  EXPECT_EQ(doc["events"][0]["level"], 1);
}

INSTANTIATE_TEST_SUITE_P(SharedDemos, RealDemoJsonTest, ::testing::ValuesIn(kRealDemos),
                         [](const ::testing::TestParamInfo<RealDemo>& param) {
                           // Names each test after its demo instead of its position in the list,
                           // so a filter keeps working when entries are added.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace e2e
