/*
 * Checks how a parameter list becomes run settings, by passing literal lists to ParseCommandLine
 * and comparing the fields of what it returns. Most tests loop over a table that pairs a parameter
 * list with the values expected of it, so a new rule usually needs just a new row. Each call
 * returns its own settings, so neither rows nor tests depend on one another's order. Where a table
 * mixes good and refused command lines, the action is compared first and the remaining fields only
 * for runs that analyze. Derived file names, the help text and the version line are checked by
 * direct calls.
 */
#include "apps/morvane/command_line.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The demo file names of the settings, the spelled and the upper-cased one of each, separated by
// blanks: "demo.dem=DEMO.dem".
std::string DemoList(const AnalyzerSettings& settings) {
  // Stays empty when no parameter names a demo, which the row {"/C60"} expects.
  std::string list;
  for (const DemoNames& names : settings.demos) {
    if (!list.empty()) list += " ";
    list += names.spelledFileName + "=" + names.demoFileName;
  }
  return list;
}

TEST(AnalyzerCommandLine, ReadsTheDemoNamesAndOptions) {
  struct Case {
    std::vector<std::string> parameters;
    const char* demos;
    int32_t cutoff;
    int32_t unit;
    // The defaults let rows without word options end after the unit.
    const char* output = "";
    bool quiet = false;
  };
  // A value after "$" is hexadecimal: "/C$3C" gives 3 * 16 + 12 = 60. A missing value or one that
  // is no number leaves 0, while "/T-5" keeps its sign. Upper-casing touches ASCII letters only,
  // so the byte E9 comes through unchanged. The parameter after "-o" is its value even when it
  // looks like an option, as "/C60" does.
  const Case cases[] = {
      {{"demo1"}, "demo1.dem=DEMO1.dem", 0, 0},
      {{"game.dm2"}, "game.dem=GAME.dem", 0, 0},
      {{"demo", "/c120"}, "demo.dem=DEMO.dem", 120, 0},
      {{"-t30", "demo"}, "demo.dem=DEMO.dem", 0, 30},
      {{"demo", "/C"}, "demo.dem=DEMO.dem", 0, 0},
      {{"demo", "/Cabc"}, "demo.dem=DEMO.dem", 0, 0},
      {{"demo", "/C$3C"}, "demo.dem=DEMO.dem", 60, 0},
      {{"demo", "/c$3c"}, "demo.dem=DEMO.dem", 60, 0},
      {{"demo", "/X5"}, "demo.dem=DEMO.dem", 0, 0},
      {{"/C60"}, "", 60, 0},
      {{"demo", "/C60", "/"}, "demo.dem=DEMO.dem", 60, 0},
      {{"demo", "-", "/T-5"}, "demo.dem=DEMO.dem", 0, -5},
      {{"./demos/duel1"}, "./demos/duel1.dem=./DEMOS/DUEL1.dem", 0, 0},
      {{"../duel1.dem"}, "../duel1.dem=../DUEL1.dem", 0, 0},
      {{"d\xe9mo"}, "d\xe9mo.dem=D\xe9MO.dem", 0, 0},
      // Several demos, each in turn; the options apply to all of them, wherever they stand.
      {{"a", "b"}, "a.dem=A.dem b.dem=B.dem", 0, 0},
      {{"a", "/C60", "b.dm2"}, "a.dem=A.dem b.dem=B.dem", 60, 0},
      // The extension is what follows the last "." of the last component.
      {{"Final Match v1.2.dem"}, "Final Match v1.2.dem=FINAL MATCH V1.2.dem", 0, 0},
      {{"clan.war.2024"}, "clan.war.dem=CLAN.WAR.dem", 0, 0},
      {{"v1.2/duel1"}, "v1.2/duel1.dem=V1.2/DUEL1.dem", 0, 0},
      // A "/" that begins a parameter holding another "/" begins an absolute path.
      {{"/home/q/duel1.dem"}, "/home/q/duel1.dem=/HOME/Q/DUEL1.dem", 0, 0},
      {{"/home/q/duel1", "/c60"}, "/home/q/duel1.dem=/HOME/Q/DUEL1.dem", 60, 0},
      {{"/tmp/"}, "/tmp/.dem=/TMP/.dem", 0, 0},
      {{"-t/30", "demo"}, "demo.dem=DEMO.dem", 0, 0},
      // "--" ends the options.
      {{"--", "/C60", "-t30"}, "/C60.dem=/C60.dem -t30.dem=-T30.dem", 0, 0},
      {{"/C60", "--", "--"}, "--.dem=--.dem", 60, 0},
      // Word options.
      {{"-o", "out.txt", "demo"}, "demo.dem=DEMO.dem", 0, 0, "out.txt"},
      {{"demo", "--output", "-"}, "demo.dem=DEMO.dem", 0, 0, "-"},
      {{"demo", "--output=r.txt"}, "demo.dem=DEMO.dem", 0, 0, "r.txt"},
      {{"demo", "-o", "/C60"}, "demo.dem=DEMO.dem", 0, 0, "/C60"},
      {{"-q", "demo"}, "demo.dem=DEMO.dem", 0, 0, "", true},
      {{"demo", "--quiet"}, "demo.dem=DEMO.dem", 0, 0, "", true},
      {{"demo", "-Q"}, "demo.dem=DEMO.dem", 0, 0},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the expectations below do not print the parameters
    // themselves.
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    AnalyzerSettings settings = ParseCommandLine(c.parameters);
    // Holds for the rows with an unknown letter ("/X5", "-Q") and the one without a demo too: none
    // of these is a usage error or a call for help.
    EXPECT_EQ(settings.action, Action::kAnalyze);
    EXPECT_EQ(DemoList(settings), c.demos);
    EXPECT_EQ(settings.cutoff, c.cutoff);
    EXPECT_EQ(settings.graphTimeUnit, c.unit);
    EXPECT_EQ(settings.output, c.output);
    EXPECT_EQ(settings.quiet, c.quiet);
  }
}

// After "/" the letter counts in either case, but after "-" only the capital asks for the page,
// because "-h" is taken by the help text.
TEST(AnalyzerCommandLine, HtmlPageBesideTheReport) {
  const struct {
    std::vector<std::string> parameters;
    bool html;
  } cases[] = {
      {{"demo", "--html"}, true}, {{"--HTML", "demo"}, false},  // words are compared as typed
      {{"demo", "/H"}, true},     {{"demo", "/h"}, true},       {{"demo", "-H"}, true},
      {{"demo"}, false},          {{"demo", "--htm"}, false},   {{"demo", "html"}, false},
  };
  for (const auto& c : cases) {
    const AnalyzerSettings settings = ParseCommandLine(c.parameters);
    // The comparison folds the other targets together: a false row passes for any target but
    // kBesideReport.
    EXPECT_EQ(settings.html == SideTarget::kBesideReport, c.html)
        << ::testing::PrintToString(c.parameters);
  }
  // "-h" alone is the help text, not the page.
  EXPECT_EQ(ParseCommandLine({"demo", "-h"}).action, Action::kHelp);
  // The directory is upper-cased along with the name, but the new extension is not:
  // "./d/duel1.dem" loses ".dem", becomes "./D/DUEL1" and then gets ".html".
  const AnalyzerSettings settings = ParseCommandLine({"./d/duel1.dem", "/h"});
  ASSERT_EQ(settings.demos.size(), 1u);
  EXPECT_EQ(settings.demos[0].htmlFileName, "./D/DUEL1.html");
}

// The switch has a letter form and a word form, and only the word can send the JSON report to
// standard output. "--json=-" together with "-o -" is refused, as both reports would go to the
// same stream.
TEST(AnalyzerCommandLine, TheJsonSwitches) {
  const struct {
    std::vector<std::string> parameters;
    SideTarget json;
    Action action;
  } cases[] = {
      {{"demo"}, SideTarget::kNone, Action::kAnalyze},
      {{"demo", "--json"}, SideTarget::kBesideReport, Action::kAnalyze},
      {{"demo", "/J"}, SideTarget::kBesideReport, Action::kAnalyze},
      {{"demo", "-j"}, SideTarget::kBesideReport, Action::kAnalyze},
      {{"demo", "--json=-"}, SideTarget::kStandardOutput, Action::kAnalyze},
      {{"demo", "--json=-", "/j"}, SideTarget::kBesideReport, Action::kAnalyze},  // the last wins
      {{"demo", "--json", "--json=-"}, SideTarget::kStandardOutput, Action::kAnalyze},
      {{"demo", "--Json"}, SideTarget::kNone, Action::kAnalyze},  // words are compared as typed
      {{"demo", "--json=x"}, SideTarget::kNone, Action::kUsageError},
      {{"demo", "--json=-", "-o", "-"}, SideTarget::kStandardOutput, Action::kUsageError},
  };
  for (const auto& c : cases) {
    const AnalyzerSettings settings = ParseCommandLine(c.parameters);
    EXPECT_EQ(settings.action, c.action) << ::testing::PrintToString(c.parameters);
    // For a refused command line the json column is only a filler and is not compared.
    if (c.action != Action::kAnalyze) continue;
    EXPECT_EQ(settings.json, c.json) << ::testing::PrintToString(c.parameters);
    ASSERT_EQ(settings.demos.size(), 1u);
    // The name is filled in whether or not the report is asked for: the row {"demo"} expects it
    // with kNone.
    EXPECT_EQ(settings.demos[0].jsonFileName, "DEMO.json");
  }
}

TEST(AnalyzerCommandLine, Utf8WordAsksForTheUtf8ViewWherever) {
  struct Case {
    std::vector<std::string> parameters;
    bool utf8;
    int32_t cutoff;
  };
  const Case cases[] = {
      {{"demo"}, false, 0},
      {{"demo", "--utf8"}, true, 0},
      {{"--utf8", "demo", "/c5"}, true, 5},
      {{"demo", "--UTF8"}, false, 0},  // words are compared as typed
  };
  for (const Case& c : cases) {
    AnalyzerSettings settings = ParseCommandLine(c.parameters);
    // The last parameter alone labels a failure, so it should differ from row to row, and no row
    // may be empty: back() needs an element.
    EXPECT_EQ(settings.utf8, c.utf8) << c.parameters.back();
    // Exactly one demo also shows that "--utf8", and the unknown "--UTF8", were not taken for
    // names.
    ASSERT_EQ(settings.demos.size(), 1u);
    EXPECT_EQ(settings.demos[0].demoFileName, "DEMO.dem") << c.parameters.back();
    EXPECT_EQ(settings.cutoff, c.cutoff) << c.parameters.back();
  }
}

TEST(AnalyzerCommandLine, ReportNamesAreTheUpperCasedBase) {
  // Only the last extension is cut, so the dot in "v1.2" stays.
  DemoNames names = NamesOfDemo("Final Match v1.2.dem");
  EXPECT_EQ(names.demoBaseName, "FINAL MATCH V1.2");
  EXPECT_EQ(names.reportFileName, "FINAL MATCH V1.2.txt");
  // A long name must not be cut short: 300 letters and ".dem" make 304 characters.
  names = NamesOfDemo(std::string(300, 'd') + ".dm2");
  EXPECT_EQ(names.demoFileName, std::string(300, 'D') + ".dem");
  EXPECT_EQ(names.reportFileName, std::string(300, 'D') + ".txt");
}

TEST(AnalyzerCommandLine, HelpVersionAndCommandLinesThatCannotRun) {
  struct Case {
    std::vector<std::string> parameters;
    Action action;
  };
  // An empty list asks for help, and so does a "?" inside a name. "--version" wins over a later
  // "/?". "-o" is refused as the last parameter, where its value is missing, and with two demos,
  // wherever it stands and even when it names standard output.
  const Case cases[] = {
      {{}, Action::kHelp},
      {{"demo", "/?"}, Action::kHelp},
      {{"de?mo"}, Action::kHelp},
      {{"-h"}, Action::kHelp},
      {{"demo", "--help"}, Action::kHelp},
      {{"--version", "demo"}, Action::kVersion},
      {{"demo", "--version", "/?"}, Action::kVersion},
      {{"demo", "-o"}, Action::kUsageError},
      {{"a", "b", "-o", "r.txt"}, Action::kUsageError},
      {{"-o", "-", "a", "b"}, Action::kUsageError},
      // After "--" every parameter is a name, even one that looks like help.
      {{"--", "-h"}, Action::kAnalyze},
      {{"--", "what?"}, Action::kAnalyze},
      {{"demo", "-H"}, Action::kAnalyze},
      {{"demo", "/C5"}, Action::kAnalyze},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.parameters).action, c.action)
        << ::testing::PrintToString(c.parameters);
  }
}

// One line each for an option letter it does not know and for a value that is not a whole
// number; the lone "/" and "-" and values that are numbers say nothing.
TEST(AnalyzerCommandLine, WarnsOfUnknownLettersAndValuesThatAreNoNumbers) {
  // Four of the eight parameters after the name earn a warning: the unknown letter, "60s", the
  // "-t" without a value and the unknown word.
  AnalyzerSettings settings =
      ParseCommandLine({"demo", "/X5", "/C60s", "-t", "/", "-", "/C-0", "/T$3c", "--frobnicate"});
  EXPECT_EQ(settings.cutoff, 0);
  // The "-t" without a number does not block the later "/T$3c", which sets 3 * 16 + 12 = 60.
  EXPECT_EQ(settings.graphTimeUnit, 60);
  // Stops here on a wrong count, because the lines below index the list. The warnings come in the
  // order of the parameters.
  ASSERT_EQ(settings.warnings.size(), 4u) << ::testing::PrintToString(settings.warnings);
  EXPECT_NE(settings.warnings[0].find("/X5"), std::string::npos);
  EXPECT_NE(settings.warnings[1].find("/C60s"), std::string::npos);
  EXPECT_NE(settings.warnings[1].find("cutoff is off"), std::string::npos);
  EXPECT_NE(settings.warnings[2].find("-t"), std::string::npos);
  EXPECT_NE(settings.warnings[3].find("--frobnicate"), std::string::npos);
  EXPECT_TRUE(ParseCommandLine({"demo", "/C60", "/t-5", "/"}).warnings.empty());
}

TEST(AnalyzerCommandLine, HelpTextKeepsItsLinesAndNamesEveryOption) {
  std::vector<std::string> help = HelpText();
  // The highest index read below is 19, so fewer than 20 lines must end the test here.
  ASSERT_GE(help.size(), 20u);
  EXPECT_NE(help[0].find("version 1.00"), std::string::npos);
  // These lines are found by position: a line added above one of them shifts its index.
  EXPECT_EQ(help[6], "Morvane scans through a deathmatch demo file and compiles stats on the game.");
  EXPECT_EQ(help[8], "Usage: morvane <demofile> [/C<cutoff>] [/T<timeunit>]");
  EXPECT_EQ(help[19], "           included, morvane defaults to an optimum number.");
  std::string all;
  for (const std::string& line : help) {
    EXPECT_LE(line.size(), 80u) << line;
    // The line break keeps a word from being found across the end of one line and the start of the
    // next.
    all += line + "\n";
  }
  for (const char* word : {"-o FILE", "--output", "-q", "--quiet", "-h", "--help", "--version",
                           "\"--\"", "130"}) {
    EXPECT_NE(all.find(word), std::string::npos) << word;
  }
  // The version number also stands in the first help line checked above, so both expectations
  // change together.
  EXPECT_EQ(VersionLine(), "morvane 1.00");
}

// With --db, "-j" takes a number, even when --db comes later, as in {"demos", "-j8", "--db",
// "s.db"}. Without it, the "8" of {"-j", "8"} is a demo name. A job count of 256 is accepted, 0
// and 257 are refused. The demos column counts the names given, so a directory counts as one.
TEST(AnalyzerCommandLine, TheSeasonOptions) {
  const struct {
    std::vector<std::string> parameters;
    Action action;
    int32_t jobs;
    SideTarget json;
    size_t demos;
  } cases[] = {
      {{"--db", "s.db", "demos"}, Action::kAnalyze, 0, SideTarget::kNone, 1},
      {{"--db=s.db", "-j", "8", "demos"}, Action::kAnalyze, 8, SideTarget::kNone, 1},
      {{"demos", "-j8", "--db", "s.db"}, Action::kAnalyze, 8, SideTarget::kNone, 1},
      {{"--db", "s.db", "--jobs", "3", "a", "b"}, Action::kAnalyze, 3, SideTarget::kNone, 2},
      {{"--db", "s.db", "--jobs=256", "a"}, Action::kAnalyze, 256, SideTarget::kNone, 1},
      // "-j" without a number stays the JSON switch, and so does every "-j" without --db.
      {{"--db", "s.db", "-j", "demos"}, Action::kAnalyze, 0, SideTarget::kBesideReport, 1},
      {{"-j", "8"}, Action::kAnalyze, 0, SideTarget::kBesideReport, 1},
      {{"--db", "s.db", "--jobs", "0", "a"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"--db", "s.db", "--jobs", "x", "a"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"--db", "s.db", "--jobs", "257", "a"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"--db"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"--season", "p.html"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"a", "--report"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"--db", "s.db", "a", "-o", "x.txt"}, Action::kUsageError, 0, SideTarget::kNone, 0},
      {{"--db", "s.db", "a", "--json=-"}, Action::kUsageError, 0, SideTarget::kNone, 0},
  };
  for (const auto& c : cases) {
    const AnalyzerSettings settings = ParseCommandLine(c.parameters);
    const std::string shown = ::testing::PrintToString(c.parameters);
    // Prints the usage error as well, so that an unexpected refusal shows its reason.
    EXPECT_EQ(settings.action, c.action) << shown << ": " << settings.usageError;
    if (c.action != Action::kAnalyze) continue;
    // Derived from the first parameter: a new row that analyzes with a database must begin with
    // "--db" or "demos", or this expects an empty name.
    const bool withDatabase = c.parameters[0].starts_with("--db") || c.parameters[0] == "demos";
    EXPECT_EQ(settings.database, withDatabase ? "s.db" : "") << shown;
    EXPECT_EQ(settings.jobs, c.jobs) << shown;
    EXPECT_EQ(settings.json, c.json) << shown;
    EXPECT_EQ(settings.demos.size(), c.demos) << shown;
  }
  // Without a demo this is still a run, not a call for help: the season can be written from what
  // the database holds.
  const AnalyzerSettings all = ParseCommandLine({"--db", "s.db", "--report", "--season", "p.html",
                                                 "--season-json", "s.json", "--aliases", "a.txt"});
  EXPECT_EQ(all.action, Action::kAnalyze);
  EXPECT_TRUE(all.report);
  EXPECT_EQ(all.seasonPage, "p.html");
  EXPECT_EQ(all.seasonJson, "s.json");
  EXPECT_EQ(all.aliases, "a.txt");
  // None of the option values, such as "p.html", may be taken for a demo name.
  EXPECT_TRUE(all.demos.empty());
}

}  // namespace
}  // namespace morvane
