#include "apps/msgdump/dump_command_line.h"

#include <gtest/gtest.h>

namespace msgdump {
namespace {

using demotools::DumpSwitches;

// The switches that are on, as their indices separated by blanks.
std::string OnSwitches(const DumpSwitches& switches) {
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
  const Case cases[] = {
      {{"demo"}, "demo.dem", "demo.txt"},
      {{"demo.dm2", "7", "8"}, "demo.dm2", "demo.txt"},
      {{"demo.x.y"}, "demo.x.y", "demo.txt"},
      {{"Demo1"}, "Demo1.dem", "Demo1.txt"},
      {{"./demo"}, "./demo.dem", "./demo.txt"},
      {{"../x/demo", "all"}, "../x/demo.dem", "../x/demo.txt"},
      {{"../x.y/demo"}, "../x.y/demo.dem", "../x.y/demo.txt"},
      {{}, ".dem", ".txt"},
  };
  for (const Case& c : cases) {
    DumpSettings settings = ParseDumpCommandLine(c.parameters);
    EXPECT_EQ(settings.demoFileName, c.demo);
    EXPECT_EQ(settings.dumpFileName, c.dump);
  }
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
    ParseDumpOptions(c.options, switches);
    EXPECT_EQ(OnSwitches(switches), c.on) << (c.options.empty() ? "" : c.options[0]);
  }
}

}  // namespace
}  // namespace msgdump
