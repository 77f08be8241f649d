/*
 * Renders the recorder section from hand-filled figures and looks for fragments of the HTML,
 * without comparing the whole markup. One game with two followed players covers the full listing,
 * the empty listing and the choice to draw a chart.
 */
#include "report/recorder_section.h"

#include <gtest/gtest.h>

#include <string>

namespace analyzer {
namespace {

std::string Section(const GameFigures& figures) {
  return demotools::CollectText(
      [&](demotools::TextOutput& out) { WriteRecorderSection(figures, out); });
}

// The search resumes one character after the start of a hit, so overlapping matches would count
// too.
size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(RecorderSection, EachFollowedPlayerWithItsFiguresAndChart) {
  GameFigures figures;
  figures.levels.resize(1);
  figures.levels[0].title = "The <Pit>";
  ViewedPlayer rec;
  rec.entity = 1;
  // Markup in the name and the level title shows that both are escaped; the later search for the
  // bare tag must find nothing.
  rec.player = "<i>Rec";
  rec.armorDamage = 7;
  rec.bloodDamage = 30;
  rec.pickups[static_cast<size_t>(ItemClass::RedArmor)] = 1;
  rec.healthRises = 2;
  rec.ammoSpent[5] = 4;  // rockets
  rec.soundPickups = 3;
  rec.confirmedPickups = 3;
  // The values are time, health and armour. The highest is 200, which is not above 200 and so
  // stays on the middle scale.
  rec.status = {{10, 100, 0}, {20, 80, 200}, {40, 125, 150}};
  ViewedPlayer camera;  // a single status: no chart
  camera.entity = 9;
  camera.player = "entity 9";
  camera.status = {{5, 100, 0}};
  // Both entries name level 1, the first in the list, since levels count from 1.
  figures.recorder = {{1, rec}, {1, camera}};
  const std::string html = Section(figures);
  EXPECT_NE(html.find("<h3>&lt;i&gt;Rec on The &lt;Pit&gt;</h3>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_NE(html.find("<li>Damage taken: 30 to health, 7 to armour.</li>"), std::string::npos);
  EXPECT_NE(html.find("<li>Pickups the status shows: red armour 1; health rose 2 times.</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>Pickup sounds heard: 3, of which the status shows 3.</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>Shots: rocket launcher 4.</li>"), std::string::npos);
  EXPECT_NE(html.find("<li>Pickups the status shows: none; health rose 0 times.</li>"),
            std::string::npos);
  // Two players but one chart, because the second has a single status.
  EXPECT_EQ(Count(html, "<svg class=\"status\""), 1u);
  // Armour reached 200: the scale goes to 200, and both lines step to the last status.
  EXPECT_NE(html.find("text-anchor=\"end\">200</text>"), std::string::npos);
  EXPECT_EQ(Count(html, "<polyline"), 2u);
  EXPECT_NE(html.find("<title>health</title>"), std::string::npos);
  EXPECT_NE(html.find("<title>armour</title>"), std::string::npos);
  EXPECT_EQ(Section(GameFigures{}), "");
}

}  // namespace
}  // namespace analyzer
