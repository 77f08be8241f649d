/*
 * Builds level figures by hand, runs the item section writer into a string through Section, and
 * searches that string for HTML fragments. Level puts the item figures into a level with a fixed
 * map file. One test covers a level with all its parts, the other the notes shown in their place
 * and a game without levels.
 */
#include "report/item_section.h"

#include <gtest/gtest.h>

#include <string>

namespace analyzer {
namespace {

std::string Section(const GameFigures& figures) {
  return demotools::CollectText(
      [&](demotools::TextOutput& out) { WriteItemControl(figures, out); });
}

LevelFigures Level(std::string title, LevelItems items) {
  LevelFigures level;
  level.mapFile = "maps/dm2.bsp";
  level.title = std::move(title);
  level.items = std::move(items);
  return level;
}

TEST(ItemSection, APlayersCountsSharesRunsAndRespawns) {
  LevelItems items;
  items.itemSounds = true;
  PlayerItems bob{"<b>ob", {}};
  bob.counts[static_cast<size_t>(ItemClass::RedArmor)] = 1;
  bob.counts[static_cast<size_t>(ItemClass::Backpack)] = 2;
  PlayerItems eve{"Eve", {}};
  eve.counts[static_cast<size_t>(ItemClass::RedArmor)] = 2;
  items.players = {bob, eve};
  // The values are matched to the fields by position, so reordering PowerupRun changes what this
  // line means.
  items.runs = {{"<b>ob", ItemClass::Quad, 20.5, 31.25, RunEnd::Death, 1, 3, 1}};
  // 32.34 checks the rounding to one decimal, and the empty respawn list of the second spot leads
  // to "never came back".
  items.majorItems = {{40, ItemClass::RedArmor, {}, {32.34, 60.0}},
                      {41, ItemClass::Quad, {}, {}}};
  GameFigures figures;
  figures.levels = {Level("Claustrophobopolis", items)};
  const std::string html = Section(figures);
  EXPECT_NE(html.find("<h2>Item control: Claustrophobopolis (maps/dm2.bsp)</h2>"),
            std::string::npos);
  // The major items and every class somebody took, nothing else.
  EXPECT_NE(html.find("<th title=\"red armour\">RA</th><th title=\"mega health\">MH</th>"),
            std::string::npos);
  EXPECT_NE(html.find("<th title=\"backpack\">Pack</th></tr>"), std::string::npos);
  EXPECT_EQ(html.find("title=\"nailgun\""), std::string::npos);
  // The 0 belongs to a column ahead of the red armour that is there only because its class is
  // major. Bob's 1 of 3 red armours then gives 33%.
  EXPECT_NE(html.find("<td class=\"name\" title=\"&lt;b&gt;ob\">&lt;b&gt;ob</td><td>0</td>"
                      "<td>1 <span class=\"note\">33%</span></td>"),
            std::string::npos);
  // One search covers the table cell, its title and the powerup list, since the name appears in
  // all three.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("<li>&lt;b&gt;ob took the quad damage at 20.5 s (and again 1 time); it "
                      "ended with the holder's death at 31.2 s: 3 kills while held.</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>red armour (entity 40): came back at 32.3 s, 60.0 s.</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>quad damage (entity 41): never came back.</li>"), std::string::npos);
}

TEST(ItemSection, AModLevelAndALevelWithoutPickupsSaySo) {
  LevelItems heard;
  heard.itemSounds = true;
  GameFigures figures;
  // The first level relies on a default LevelItems having itemSounds off; the second turns it on
  // but has no players.
  figures.levels = {Level("Mod", {}), Level("Quiet", heard)};
  const std::string html = Section(figures);
  EXPECT_NE(html.find("id=\"items-1\""), std::string::npos);
  EXPECT_NE(html.find("No item figures: the level's sounds are not the standard game's (a mod)."),
            std::string::npos);
  EXPECT_NE(html.find("Nobody was heard taking an item."), std::string::npos);
  EXPECT_EQ(html.find("<table"), std::string::npos);
  EXPECT_EQ(Section(GameFigures{}), "");
}

}  // namespace
}  // namespace analyzer
