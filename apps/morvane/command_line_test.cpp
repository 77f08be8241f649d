#include "apps/morvane/command_line.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(AnalyzerCommandLine, ReadsTheDemoNameAndOptions) {
  struct Case {
    std::vector<std::string> parameters;
    const char* demo;
    const char* report;
    int32_t cutoff;
    int32_t unit;
  };
  const Case cases[] = {
      {{"demo1"}, "DEMO1.dem", "DEMO1.txt", 0, 0},
      {{"game.dm2"}, "GAME.dem", "GAME.txt", 0, 0},
      {{"demo", "/c120"}, "DEMO.dem", "DEMO.txt", 120, 0},
      {{"-t30", "demo"}, "DEMO.dem", "DEMO.txt", 0, 30},
      {{"demo", "/C"}, "DEMO.dem", "DEMO.txt", 0, 0},
      {{"demo", "/Cabc"}, "DEMO.dem", "DEMO.txt", 0, 0},
      {{"demo", "/C$3C"}, "DEMO.dem", "DEMO.txt", 60, 0},
      {{"demo", "/c$3c"}, "DEMO.dem", "DEMO.txt", 60, 0},
      {{"demo", "/X5"}, "DEMO.dem", "DEMO.txt", 0, 0},
      {{"a", "b"}, "B.dem", "B.txt", 0, 0},
      {{"/C60"}, ".dem", ".txt", 60, 0},
      {{"demo", "/C60", "/"}, "DEMO.dem", "DEMO.txt", 60, 0},
      {{"demo", "-", "/T-5"}, "DEMO.dem", "DEMO.txt", 0, -5},
      {{"./demos/duel1"}, "./DEMOS/DUEL1.dem", "./DEMOS/DUEL1.txt", 0, 0},
      {{"../duel1.dem"}, "../DUEL1.dem", "../DUEL1.txt", 0, 0},
      {{"d\xe9mo"}, "D\xe9MO.dem", "D\xe9MO.txt", 0, 0},
  };
  for (const Case& c : cases) {
    AnalyzerSettings settings = ParseCommandLine(c.parameters);
    EXPECT_EQ(settings.demoFileName, c.demo) << c.parameters[0];
    EXPECT_EQ(settings.reportFileName, c.report) << c.parameters[0];
    EXPECT_EQ(settings.cutoff, c.cutoff) << c.parameters[0];
    EXPECT_EQ(settings.graphTimeUnit, c.unit) << c.parameters[0];
  }
}

TEST(AnalyzerCommandLine, HtmlPageBesideTheReport) {
  const struct {
    std::vector<std::string> parameters;
    bool html;
  } cases[] = {
      {{"demo", "--html"}, true}, {{"--HTML", "demo"}, true}, {{"demo", "/H"}, true},
      {{"demo", "-h"}, true},     {{"demo"}, false},          {{"demo", "--htm"}, false},
      {{"demo", "html"}, false},
  };
  for (const auto& c : cases) {
    const AnalyzerSettings settings = ParseCommandLine(c.parameters);
    EXPECT_EQ(settings.html, c.html) << ::testing::PrintToString(c.parameters);
  }
  EXPECT_EQ(ParseCommandLine({"demo", "--html"}).demoFileName, "DEMO.dem");
  EXPECT_EQ(ParseCommandLine({"./d/duel1.dem", "/h"}).htmlFileName, "./D/DUEL1.html");
}

TEST(AnalyzerCommandLine, TheJsonSwitches) {
  const struct {
    std::vector<std::string> parameters;
    JsonTarget json;
  } cases[] = {
      {{"demo"}, JsonTarget::kNone},
      {{"demo", "--json"}, JsonTarget::kBesideReport},
      {{"--Json", "demo"}, JsonTarget::kBesideReport},
      {{"demo", "/J"}, JsonTarget::kBesideReport},
      {{"demo", "-j"}, JsonTarget::kBesideReport},
      {{"demo", "--json=-"}, JsonTarget::kStandardOutput},
      {{"demo", "--json=-", "/j"}, JsonTarget::kBesideReport},  // the last switch wins
      {{"demo", "--json", "--json=-"}, JsonTarget::kStandardOutput},
      {{"demo", "--jsonx"}, JsonTarget::kNone},  // an option of letter '-', ignored as ever
      {{"demo", "--json=x"}, JsonTarget::kNone},
  };
  for (const auto& c : cases) {
    const AnalyzerSettings settings = ParseCommandLine(c.parameters);
    EXPECT_EQ(settings.json, c.json) << c.parameters.back();
    EXPECT_EQ(settings.demoFileName, "DEMO.dem") << c.parameters.back();
    EXPECT_EQ(settings.jsonFileName, "DEMO.json") << c.parameters.back();
  }
}

TEST(AnalyzerCommandLine, LongNamesAreNotCut) {
  AnalyzerSettings settings = ParseCommandLine({std::string(300, 'd') + ".dm2"});
  EXPECT_EQ(settings.demoFileName, std::string(300, 'D') + ".dem");
  EXPECT_EQ(settings.reportFileName, std::string(300, 'D') + ".txt");
}

TEST(AnalyzerCommandLine, HelpForNoParametersOrAQuestionMarkAnywhere) {
  EXPECT_TRUE(WantsHelp({}));
  EXPECT_TRUE(WantsHelp({"demo", "/?"}));
  EXPECT_TRUE(WantsHelp({"de?mo"}));
  EXPECT_FALSE(WantsHelp({"demo", "/C5"}));
}

TEST(AnalyzerCommandLine, HelpTextKeepsItsFourteenLines) {
  std::vector<std::string> help = HelpText();
  ASSERT_EQ(help.size(), 20u);
  EXPECT_NE(help[0].find("version 1.00"), std::string::npos);
  EXPECT_EQ(help[6], "Morvane scans through a deathmatch demo file and compiles stats on the game.");
  EXPECT_EQ(help[8], "Usage: morvane <demofile> [/C<cutoff>] [/T<timeunit>]");
  EXPECT_EQ(help[19], "           included, morvane defaults to an optimum number.");
}

}  // namespace
}  // namespace morvane
