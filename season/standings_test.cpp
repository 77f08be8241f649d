/*
 * Tests the parts of the season figures that need no database: alias parsing, the rates of a
 * standing, folded weapon names and page links. The alias and weapon tests loop over tables of
 * cases and print the input on a mismatch. Each test builds its own values, so their order does
 * not matter.
 */
#include "season/standings.h"

#include <gtest/gtest.h>

#include <string>

#include "season/season_json.h"

namespace season {
namespace {

TEST(Aliases, LinesNameOnePlayerEach) {
  const struct {
    const char* text;
    std::map<std::string, std::string> nameOf;  // empty with an error
    const char* error;
  } cases[] = {
      {"", {}, ""},
      {"# a comment\n\n  Nomad = nomad ,  [x]Nomad\r\nLore=lore\n",
       {{"nomad", "Nomad"}, {"[x]Nomad", "Nomad"}, {"lore", "Lore"}},
       ""},
      // A name on the right of one line and the left of another ends at the last.
      {"Nomad = Nom\nNom = N\n", {{"Nom", "Nomad"}, {"N", "Nomad"}}, ""},
      {"Nomad = nomad\nnomad\n", {}, "line 2 is not \"name = other name, ...\""},
      {" = nomad\n", {}, "line 1 is not \"name = other name, ...\""},
      {"Nomad = nomad,, x\n", {}, "line 1 has an empty name"},
      {"Nomad = x\nLore = x\n", {}, "line 2 gives \"x\" to \"Lore\", an earlier line to \"Nomad\""},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<Aliases> aliases = ParseAliases(c.text, error);
    EXPECT_EQ(error, c.error) << c.text;
    // A case with a message must yield no aliases at all, even when an earlier line was valid, as
    // in "Nomad = nomad\nnomad\n".
    if (*c.error != '\0') {
      EXPECT_FALSE(aliases) << c.text;
      continue;
    }
    // Stops the test here on an empty result, which the lines below would dereference.
    ASSERT_TRUE(aliases) << c.text;
    EXPECT_EQ(aliases->nameOf, c.nameOf) << c.text;
    EXPECT_EQ(aliases->Player("someone else"), "someone else");
  }
}

TEST(Standing, RatesWithoutDeathsOrTimeHaveNoValue) {
  Standing s;
  EXPECT_FALSE(s.KillDeath());
  EXPECT_FALSE(s.FragsPerMinute());
  EXPECT_FALSE(s.Efficiency());
  s.frags = 6;
  s.matchSeconds = 90;
  EXPECT_FALSE(s.KillDeath());
  // 90 seconds are 1.5 minutes, so 6 frags give 6 / 1.5 = 4 a minute.
  EXPECT_DOUBLE_EQ(*s.FragsPerMinute(), 4.0);
  EXPECT_DOUBLE_EQ(*s.Efficiency(), 1.0);
  s.deaths = 2;
  EXPECT_DOUBLE_EQ(*s.KillDeath(), 3.0);
  // 6 / (6 + 2) = 0.75.
  EXPECT_DOUBLE_EQ(*s.Efficiency(), 0.75);
}

TEST(Weapons, GibsAndDischargesCountToTheirWeapon) {
  const std::pair<const char*, const char*> cases[] = {
      {"rockets", "Rockets"},       {"rocket_gibs", "Rockets"},
      {"grenade_gibs", "Grenades"}, {"lightning_discharge", "Lightning"},
      {"axe", "Axe"},               {"telefrag", "Telefrags"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(FoldedWeaponName(key), name) << key;
}

TEST(PageLink, RelativeToTheDirectoryOfTheOutput) {
  // One step up from /srv/season reaches /srv, the deepest directory both paths share.
  EXPECT_EQ(PageLink("/srv/demos/2026/DUEL1.html", "/srv/season"), "../demos/2026/DUEL1.html");
  EXPECT_EQ(PageLink("/srv/season/DUEL1.html", "/srv/season"), "DUEL1.html");
  EXPECT_EQ(PageLink("", "/srv/season"), "");
}

}  // namespace
}  // namespace season
