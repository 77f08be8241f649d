/*
 * Checks the command line's parsing and texts without opening a file or starting a run. Most tests
 * walk a table of parameter lists, parse each and compare the settings with literals; switches are
 * compared as the text OnSwitches makes of them, so one string shows both what is on and that
 * nothing else is. The last test calls ParseDumpOptions directly, the others go through the whole
 * command line. The literals fix the numbering of the switches, 0 to 63, with 0 for invalid ids,
 * 34 for UpdateEntity and 35 for block headers.
 */
#include "apps/msgdump/dump_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace msgdump {
namespace {

using demotools::DumpSwitches;

// The switches that are on, as their indices separated by blanks.
std::string OnSwitches(const DumpSwitches& switches) {
  // Indices come out in rising order whatever order the words had: "63", "44" gives "44 63". No
  // switch on gives the empty string.
  std::string on;
  for (size_t i = 0; i < switches.size(); ++i) {
    if (switches[i]) on += (on.empty() ? "" : " ") + std::to_string(i);
  }
  return on;
}

TEST(DumpCommandLine, NamesTheDemoAndTheDumpFile) {
  struct Case {
    std::vector<std::string> parameters;
    const char* demo;
    const char* dump;
  };
  // Only what follows the last dot of the file name is an extension: "demo.x.y" keeps its name and
  // dumps to "demo.x.txt", while the dot in "/home/q/v1.2/demo" belongs to a directory and ".dem"
  // is still added. The "-o" row shows that a named output leaves dumpFileName alone.
  const Case cases[] = {
      {{"demo"}, "demo.dem", "demo.txt"},
      {{"demo.dm2", "7", "8"}, "demo.dm2", "demo.txt"},
      {{"demo.x.y"}, "demo.x.y", "demo.x.txt"},
      {{"clan.war.2024.dem"}, "clan.war.2024.dem", "clan.war.2024.txt"},
      {{"/home/q/v1.2/demo"}, "/home/q/v1.2/demo.dem", "/home/q/v1.2/demo.txt"},
      {{"-q", "demo", "7"}, "demo.dem", "demo.txt"},
      {{"-o", "x.txt", "demo"}, "demo.dem", "demo.txt"},
      {{"--", "-q"}, "-q.dem", "-q.txt"},
      {{"Demo1"}, "Demo1.dem", "Demo1.txt"},
      {{"./demo"}, "./demo.dem", "./demo.txt"},
      {{"../x/demo", "all"}, "../x/demo.dem", "../x/demo.txt"},
      {{"../x.y/demo"}, "../x.y/demo.dem", "../x.y/demo.txt"},
  };
  for (const Case& c : cases) {
    DumpSettings settings = ParseDumpCommandLine(c.parameters);
    EXPECT_EQ(settings.action, DumpAction::kDump) << c.parameters[0];
    EXPECT_EQ(settings.demoFileName, c.demo) << c.parameters[0];
    EXPECT_EQ(settings.dumpFileName, c.dump) << c.parameters[0];
  }
}

TEST(DumpCommandLine, WordOptionsStandAnywhereBeforeTheEndOfOptions) {
  struct Case {
    std::vector<std::string> parameters;
    DumpAction action;
    const char* output;
    bool quiet;
    std::string on;  // the switches on
  };
  // In the last row "-q" and "-h" follow "--", so they are switch words that are no numbers; each
  // counts as 0 and turns switch 0 on. The quiet flag there comes from "--quiet" alone.
  const Case cases[] = {
      {{}, DumpAction::kUsage, "", false, ""},
      {{"-q"}, DumpAction::kUsage, "", true, ""},
      {{"demo", "-o"}, DumpAction::kUsage, "", false, ""},
      {{"-h"}, DumpAction::kHelp, "", false, ""},
      {{"demo", "7", "--help"}, DumpAction::kHelp, "", false, "7"},
      {{"demo", "--version"}, DumpAction::kVersion, "", false, ""},
      {{"demo", "7", "-o", "-", "8"}, DumpAction::kDump, "-", false, "7 8"},
      {{"demo", "--output=d.txt", "-q", "b"}, DumpAction::kDump, "d.txt", true, "35"},
      {{"demo", "--quiet", "--", "-q", "-h"}, DumpAction::kDump, "", true, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    DumpSettings settings = ParseDumpCommandLine(c.parameters);
    EXPECT_EQ(settings.action, c.action);
    // Rows that end in usage, help or version are checked for their action alone, since the parser
    // returns before it applies any switch; their other columns are not compared.
    if (c.action != DumpAction::kDump) continue;
    EXPECT_EQ(settings.output, c.output);
    EXPECT_EQ(settings.quiet, c.quiet);
    EXPECT_EQ(OnSwitches(settings.switches), c.on);
  }
  EXPECT_FALSE(ParseDumpCommandLine({"demo", "-o"}).usageError.empty());
}

// A word that is neither a switch word nor a number still turns the invalid-id lines on, and
// says so in one line; numbers, even those naming no switch, say nothing.
TEST(DumpCommandLine, WarnsOfWordsThatAreNoSwitches) {
  DumpSettings settings = ParseDumpCommandLine({"demo", "B", "7", "36", "-0", "Time", "all"});
  // Must stop the test on a mismatch, as the lines below index both warnings. "B" warns because
  // case counts; "-0" and "36" are numbers and "all" is a switch word.
  ASSERT_EQ(settings.warnings.size(), 2u) << ::testing::PrintToString(settings.warnings);
  EXPECT_TRUE(settings.warnings[0].starts_with("msgdump: warning: B ")) << settings.warnings[0];
  EXPECT_TRUE(settings.warnings[1].starts_with("msgdump: warning: Time ")) << settings.warnings[1];
}

// The usage text names every switch number with the kind it turns on, and no unused number.
TEST(DumpCommandLine, UsageTextHoldsTheTableOfSwitchNumbers) {
  std::string usage;
  // The lines are joined with line ends, so an entry searched for below has to stand within one
  // line. The width limit covers the table too, whose columns grow with the longest switch name.
  for (const std::string& line : UsageText()) {
    EXPECT_LE(line.size(), 80u) << line;
    usage += line + "\n";
  }
  // The leading blanks check the right-aligned numbers: one blank starts the line, then the number
  // is padded to three characters. A blank after a name proves that the name ends there; a name in
  // the last column has none, because trailing blanks are trimmed.
  for (const char* entry : {"   0 invalid ids ", "   1 No Operation ", "   7 Time ", "  20 SpawnStatic ",
                            "  22 SpawnDynamic ", "  33 SellScreen", "  34 UpdateEntity",
                            "  35 block headers", "  36 CutScene", "  44 SpawnStaticSound2", "Usage: msgdump", "-o FILE", "--output", "-q",
                            "--quiet", "--json", ".jsonl", "-h", "--help", "--version", "130"}) {
    EXPECT_NE(usage.find(entry), std::string::npos) << entry;
  }
  // 21 has no switch name, so the table must skip it; the blanks around it keep the search from
  // matching inside a longer number.
  EXPECT_EQ(usage.find(" 21 "), std::string::npos);
  // The version is spelled out, so this line has to change together with ProgramVersion.
  EXPECT_EQ(VersionLine(), "msgdump 1.00");
}

TEST(DumpCommandLine, Utf8WordAsksForTheUtf8ViewAndSwitchesNothing) {
  struct Case {
    std::vector<std::string> parameters;
    bool utf8;
    std::string on;
  };
  const Case cases[] = {
      {{"demo", "7"}, false, "7"},
      {{"demo", "--utf8"}, true, ""},
      {{"demo", "7", "--utf8", "-7", "8"}, true, "8"},
      {{"demo", "--", "--utf8"}, false, "0"},  // after "--" a switch word, and no number
  };
  for (const Case& c : cases) {
    DumpSettings settings = ParseDumpCommandLine(c.parameters);
    EXPECT_EQ(settings.utf8, c.utf8) << c.parameters.back();
    EXPECT_EQ(OnSwitches(settings.switches), c.on) << c.parameters.back();
    EXPECT_EQ(settings.demoFileName, "demo.dem");
  }
}

// --json asks for JSON lines under BASE.jsonl (or -o's name) and switches nothing; --utf8 beside
// it is taken and changes nothing of the JSON.
TEST(DumpCommandLine, JsonWordAsksForJsonLinesUnderTheirOwnName) {
  struct Case {
    std::vector<std::string> parameters;
    bool json;
    const char* dump;
    const char* output;
    std::string on;
  };
  // The extension follows --json wherever it stands, before or after the demo. With -o,
  // dumpFileName still holds the derived "demo.jsonl"; the two names stay apart in the settings,
  // and DumpDemo prefers the output.
  const Case cases[] = {
      {{"demo", "7"}, false, "demo.txt", "", "7"},
      {{"demo", "7", "--json"}, true, "demo.jsonl", "", "7"},
      {{"--json", "clan.war.dem", "8"}, true, "clan.war.jsonl", "", "8"},
      {{"demo", "--json", "-o", "-", "b"}, true, "demo.jsonl", "-", "35"},
      {{"demo", "--json", "--utf8", "-o", "d.json"}, true, "demo.jsonl", "d.json", ""},
      {{"demo", "--", "--json"}, false, "demo.txt", "", "0"},  // after "--" a switch word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    DumpSettings settings = ParseDumpCommandLine(c.parameters);
    EXPECT_EQ(settings.action, DumpAction::kDump);
    EXPECT_EQ(settings.json, c.json);
    EXPECT_EQ(settings.dumpFileName, c.dump);
    EXPECT_EQ(settings.output, c.output);
    EXPECT_EQ(OnSwitches(settings.switches), c.on);
  }
}

// Before "--", a word that starts with "--" and is no option is refused, wherever it stands and
// whatever it resembles: never a switch word, never the demo's name.
TEST(DumpCommandLine, RefusesUnknownWordsBeforeTheEndOfOptions) {
  for (const std::vector<std::string>& parameters :
       std::vector<std::vector<std::string>>{{"demo", "--UTF8"},
                                             {"demo", "7", "--JSON"},
                                             {"--jsno", "demo"},
                                             {"--demo"},
                                             {"demo", "--output-file", "x"}}) {
    SCOPED_TRACE(::testing::PrintToString(parameters));
    const DumpSettings settings = ParseDumpCommandLine(parameters);
    EXPECT_EQ(settings.action, DumpAction::kUsage);
    // Each row needs a word starting with "--", since the result of the search is dereferenced
    // unchecked. "--output-file" is in the list to show that a known option's name at the start of
    // a word is not enough.
    const std::string& word = *std::find_if(parameters.begin(), parameters.end(),
                                            [](const std::string& p) { return p.starts_with("--"); });
    EXPECT_NE(settings.usageError.find("unknown option " + word), std::string::npos)
        << settings.usageError;
  }
  // After "--" such words are the demo and switch words again; "-" is standard input.
  DumpSettings settings = ParseDumpCommandLine({"--", "--demo", "--json"});
  // "--json" is a mere switch word here: it counts as 0 and adds a warning, which does not stop
  // the dump.
  EXPECT_EQ(settings.action, DumpAction::kDump);
  EXPECT_EQ(settings.demoFileName, "--demo.dem");
  settings = ParseDumpCommandLine({"-", "7"});
  EXPECT_TRUE(settings.standardInput);
  EXPECT_TRUE(DumpsToStandardOutput(settings));
  EXPECT_FALSE(DumpsToStandardOutput(ParseDumpCommandLine({"-", "-o", "d.txt"})));
}

TEST(DumpCommandLine, OptionsSwitchKindsOnAndOff) {
  std::string all;
  for (int i = 0; i <= 63; ++i) all += (i ? " " : "") + std::to_string(i);
  std::string allButParticleAndEntity;
  for (int i = 0; i <= 63; ++i) {
    if (i != 18 && i != 34) allButParticleAndEntity += (allButParticleAndEntity.empty() ? "" : " ") + std::to_string(i);
  }
  struct Case {
    std::vector<std::string> options;
    std::string on;
  };
  // "64" and "-64" lie just outside the range and change nothing. "65543" keeps its low 16 bits,
  // 7, and "$23" is hexadecimal for 35. In the row that uses substr, the three characters cut are
  // " 63", as "-63" is the one word there that turns something off.
  const Case cases[] = {
      {{}, ""},
      {{"all"}, all},
      {{"7", "8"}, "7 8"},
      {{"all", "-18", "-34"}, allButParticleAndEntity},
      {{"b"}, "35"},
      {{"b", "-b"}, ""},
      {{"i"}, "0"},
      {{"e"}, "34"},
      {{"e", "-e", "i", "-i"}, ""},
      {{"B"}, "0"},
      {{"36"}, "36"},
      {{"36", "-36"}, ""},
      {{"63", "44"}, "44 63"},
      {{"64"}, ""},
      {{"all", "-64"}, all},
      {{"65543"}, "7"},
      {{"-0"}, "0"},
      {{"$23"}, "35"},
      {{"all", "-63", "-0"}, all.substr(0, all.size() - 3)},  // "-0" is 0: switch 0 on
      {{"ALL"}, "0"},
  };
  for (const Case& c : cases) {
    DumpSwitches switches{};
    // Called without a warnings list, so "B" and "ALL" count as 0 silently.
    ParseDumpOptions(c.options, switches);
    EXPECT_EQ(OnSwitches(switches), c.on) << (c.options.empty() ? "" : c.options[0]);
  }
}

}  // namespace
}  // namespace msgdump
