#include "report/html_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/test_state.h"

namespace analyzer {
namespace {

// How often `needle` occurs in `text`.
size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A game of the named players on one level of 300 seconds, graph unit 5: everyone kills the
// next player once, in column 10 + their place.
GameFigures Game(const std::vector<std::string>& names) {
  GameFigures g;
  g.demo = testing::DemoOf("/games/DUEL1.dem", 1000, 20, true);
  g.levels = {testing::LevelOf("maps/dm4.bsp", "The Bad Place", 15, 0, 300)};
  g.length = 300;
  g.timeUnit = 5;
  g.columns = 61;
  const size_t n = names.size();
  for (size_t i = 0; i < n; ++i) {
    PlayerFigures p;
    p.slot = static_cast<PlayerSlot>(i + 1);
    p.name = names[i];
    p.frags = n > 1 ? 1 : 0;
    p.deaths = n > 1 ? 1 : 0;
    p.score = p.frags;
    p.killsOf = PlaceCounts(n);
    p.telefragsOf = PlaceCounts(n);
    if (n > 1) p.killsOf.Append((i + 1) % n, 1);
    p.weapons[kRockets - 1] = {p.frags, p.deaths, 0, 0, 0};
    p.timeline.push_back({static_cast<int64_t>(10 + i), Bucket{1, 1, 0}});
    g.players.push_back(p);
  }
  return g;
}

TEST(HtmlReport, DemoTextsAreEscapedAfterTheReadableMapping) {
  const struct {
    const char* bytes;
    const char* html;
  } cases[] = {
      {"Ranger", "Ranger"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=y>", "&quot;&gt;&lt;img src=x onerror=y&gt;"},
      {"it's & more", "it&#39;s &amp; more"},
      // Glyphs above 127 draw the characters of byte - 128, markup characters among them.
      {"\xBCscript\xBE", "&lt;script&gt;"},
      {"\xA2\xA6\xA7", "&quot;&amp;&#39;"},
      {"\xD2\xE5\xE4", "Red"},
      {"\x10Vex\x11", "[Vex]"},
      {"\x1D\x1E\x1F", "&lt;=&gt;"},
      {"\x01\x7F\xFF", "_&lt;&lt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlDemoText(c.bytes), c.html) << c.bytes;
}

TEST(HtmlReport, HostileNamesAndTitlesRunNothing) {
  const std::vector<std::string> names = {
      "<script>alert(1)</script>", "\"><img src=x onerror=alert(2)>", "\xBCsvg onload=x\xBE"};
  GameFigures g = Game(names);
  g.players[0].telefragsOf.Append(1, 1);
  g.players[1].server = ServerFigures{5, 0};
  g.levels.push_back(testing::LevelOf("maps/<i>.bsp", "</title><script>x()</script>", 15, 300, 320));
  g.demo.file = "/tmp/<u>/X.dem";
  const std::string page = HtmlReportText(g);
  EXPECT_EQ(Count(page, "<script"), 1u);  // the page's own sort script
  EXPECT_EQ(Count(page, "<img"), 0u);
  EXPECT_EQ(Count(page, "<svg onload"), 0u);
  EXPECT_EQ(Count(page, "<i>"), 0u);
  EXPECT_EQ(Count(page, "<u>"), 0u);
  EXPECT_EQ(Count(page, "</title><script>"), 0u);
  EXPECT_GT(Count(page, "&lt;script&gt;alert(1)&lt;/script&gt;"), 5u);
  EXPECT_GT(Count(page, "&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"), 5u);
  EXPECT_NE(page.find("&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;"), std::string::npos);
}

TEST(HtmlReport, OneTimelinePerPlayerOnOneAxis) {
  for (size_t players : {0u, 1u, 2u, 18u}) {
    std::vector<std::string> names;
    for (size_t i = 0; i < players; ++i) names.push_back("P" + std::to_string(i));
    const std::string page = HtmlReportText(Game(names));
    SCOPED_TRACE(players);
    EXPECT_EQ(Count(page, "<svg class=\"timeline\""), players);
    EXPECT_EQ(Count(page, "<section class=\"player\""), players);
    EXPECT_EQ(Count(page, "<tr class=\"winner\">") + Count(page, "<tr><td data-value="), players);
    // Every chart has the same frame, so the charts line up.
    const std::string frame = "viewBox=\"0 0 1000.0 ";
    EXPECT_EQ(Count(page, frame), players);
    EXPECT_EQ(page.find("No obituary") != std::string::npos, players == 0);
  }
}

// A large roster gets no matrix, and each player's opponents are only those with a kill either
// way: the page grows with the kills, not with the square of the roster.
TEST(HtmlReport, OpponentsWithAKillEitherWay) {
  for (size_t players : {3u, 64u, 65u, 400u}) {
    std::vector<std::string> names;
    for (size_t i = 0; i < players; ++i) names.push_back("P" + std::to_string(i));
    const std::string page = HtmlReportText(Game(names));
    SCOPED_TRACE(players);
    EXPECT_EQ(Count(page, "<table class=\"matrix\">"), players <= 64 ? 1u : 0u);
    EXPECT_EQ(Count(page, "is too large for a page"), players <= 64 ? 0u : 1u);
    // Everyone killed the next player and was killed by the one before.
    EXPECT_EQ(Count(page, "<tr><td class=\"label\">P"), 2 * players);
    EXPECT_EQ(Count(page, "Players with no kill either way are left out."),
              players > 3 ? players : 0u);
  }
}

TEST(HtmlReport, WinnersAndTheServersFrags) {
  GameFigures g = Game({"Alice", "Bob", "Carol"});
  g.players[0].score = 7;
  g.players[1].score = 7;
  g.players[2].score = 3;
  g.players[0].server = ServerFigures{7, 0};  // agrees
  g.players[1].server = ServerFigures{5, 0};  // the kill command cost two frags
  const std::string page = HtmlReportText(g);
  EXPECT_EQ(Count(page, "<tr class=\"winner\">"), 2u);  // a tie for the highest score
  EXPECT_EQ(Count(page, "<td class=\"differs\" data-value=\"5\""), 1u);
  EXPECT_EQ(Count(page, "<td class=\"differs\""), 1u);
  EXPECT_EQ(Count(page, "title=\"no scoreboard slot had this name\""), 1u);
}

TEST(HtmlReport, LevelsAreMarkedOnTheTimelines) {
  GameFigures g = Game({"Alice", "Bob"});
  EXPECT_EQ(Count(HtmlReportText(g), "<line class=\"level\""), 0u);  // one level: no marks
  g.levels.push_back(testing::LevelOf("maps/start.bsp", "Introduction", 15, 300, 317));
  g.length = 317;
  g.columns = 64;
  const std::string page = HtmlReportText(g);
  EXPECT_EQ(Count(page, "<line class=\"level\""), 4u);  // both levels on both charts
  EXPECT_EQ(Count(page, ">dm4</text>"), 2u);
  EXPECT_EQ(Count(page, ">start</text>"), 2u);
  EXPECT_NE(page.find("<b>Introduction</b> (maps/start.bsp) 5:00\xE2\x80\x93" "5:17"),
            std::string::npos);

  // Levels a few seconds apart: a line each, a name only where there is room for it.
  for (int32_t start = 301; start < 317; start += 2) {
    g.levels.push_back(testing::LevelOf("maps/e1m" + std::to_string(start) + ".bsp", "", 15, start, start + 2));
  }
  const std::string crowded = HtmlReportText(g);
  EXPECT_EQ(Count(crowded, "<line class=\"level\""), 2u * 10);
  EXPECT_EQ(Count(crowded, "<text class=\"level\""), 2u * 2);
}

TEST(HtmlReport, ACutDemoAndACutoffAreSaid) {
  GameFigures g = Game({"Alice", "Bob"});
  EXPECT_EQ(Count(HtmlReportText(g), "class=\"warn\""), 0u);
  g.demo.complete = false;
  g.cutoff = 240;
  const std::string page = HtmlReportText(g);
  EXPECT_NE(page.find("<p class=\"warn\">The demo ends inside a block: these figures cover the 20 "
                      "whole blocks"),
            std::string::npos);
  EXPECT_NE(page.find("Obituaries after 4:00"), std::string::npos);
}

// A long game with one bar per second still gets a handful of time labels, and events outside
// the axis draw nothing.
TEST(HtmlReport, TimeLabelsStayFewOnAnyAxis) {
  for (int32_t seconds : {5, 59, 300, 3600, 36000, 2000000, 2147483000}) {
    GameFigures g = Game({"Alice"});
    g.length = seconds;
    g.timeUnit = 1;
    g.columns = seconds + 1;
    g.players[0].timeline = {{-1, Bucket{1, 0, 0}}, {seconds + 1, Bucket{1, 0, 0}}};
    const std::string page = HtmlReportText(g);
    SCOPED_TRACE(seconds);
    const size_t labels = Count(page, "<text text-anchor=\"middle\"") +
                          Count(page, "<text text-anchor=\"start\"");
    EXPECT_GE(labels, 1u);
    EXPECT_LE(labels, 11u);
    EXPECT_EQ(Count(page, "<rect class=\"k\""), 0u);
  }
}

// The grid behind the bars: a line every fifth event in a short game, at most four a side in any.
TEST(HtmlReport, GridLinesStayFew) {
  const struct {
    int32_t most;
    size_t lines;
  } cases[] = {{1, 0}, {4, 0}, {5, 1}, {19, 3}, {20, 4}, {24, 4}, {25, 2}, {1430, 2},
               {2147483647, 4}};
  for (const auto& c : cases) {
    GameFigures g = Game({"Alice"});
    g.players[0].timeline = {{3, Bucket{c.most, 0, 0}}};
    SCOPED_TRACE(c.most);
    EXPECT_EQ(Count(HtmlReportText(g), "<line class=\"grid\" x1=\"30.0\""), c.lines);
  }
}

TEST(HtmlReport, TheDemosPathBecomesValidUtf8) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/d/DUEL1.dem", "DUEL1.dem"},
      {"/d/caf\xC3\xA9.dem", "caf\xC3\xA9.dem"},
      {"/d/caf\xE9.dem", "caf\xEF\xBF\xBD.dem"},
      {"/d/\xC0\xAF.dem", "\xEF\xBF\xBD\xEF\xBF\xBD.dem"},          // an overlong slash
      {"/d/\xED\xA0\x80.dem", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.dem"},  // a surrogate
      {"/d/\xF0\x9F\x8E\xAE.dem", "\xF0\x9F\x8E\xAE.dem"},
      {"/d/x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/d/a\tb\x7F", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    GameFigures g = Game({});
    g.demo = testing::DemoOf(c.path, 1, 1, true);
    const std::string page = HtmlReportText(g);
    EXPECT_NE(page.find(std::string("<h1>") + c.shown + "</h1>"), std::string::npos) << c.path;
    // The page never shows where the demo lay.
    EXPECT_EQ(page.find("/d/"), std::string::npos) << c.path;
  }
}

// A level of the game whose players have these standings: (frags, server frags or none).
LevelFigures LevelWith(const std::vector<std::pair<int32_t, std::optional<int32_t>>>& standings) {
  LevelFigures level = testing::LevelOf("maps/lqdm2.bsp", "Torture Pit", 15, 0, 300);
  level.firstTime = 1.5;
  level.lastTime = 300;
  level.matchStart = 1.5;
  level.matchEnd = 300;
  for (size_t i = 0; i < standings.size(); ++i) {
    LevelPlayerFigures p;
    p.player = static_cast<int32_t>(i);
    p.frags = standings[i].first;
    p.score = p.frags;
    p.expectedServerFrags = p.frags;
    if (standings[i].second) p.server = ServerFigures{*standings[i].second, 0};
    level.players.push_back(p);
  }
  for (const LevelPlayerFigures& p : level.players) {
    if (StandingValue(p) == StandingValue(level.players.front())) level.winners.push_back(p.player);
  }
  return level;
}

// The headline of a level: the winners and their frags (the server's where it names them), who
// came next, a shared win, and a level without a frag.
TEST(HtmlReport, TheHeadlineOfALevel) {
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, std::optional<int32_t>>> standings;
    const char* headline;
  } cases[] = {
      {"one winner",
       {{19, 19}, {15, 15}, {15, 15}, {3, 3}},
       "Nomad wins Torture Pit (lqdm2) with 19 frags, ahead of Lore and Vincent with 15."},
      {"the server's frags decide",
       {{20, 18}, {17, std::nullopt}},
       "Nomad wins Torture Pit (lqdm2) with 18 frags, ahead of Lore with 17."},
      {"a shared win", {{1, 1}, {1, 1}}, "Nomad and Lore share the win on Torture Pit (lqdm2) with 1 frag."},
      {"no frag", {{0, 0}, {0, std::nullopt}}, "Nobody scored a frag on Torture Pit (lqdm2)."},
  };
  for (const auto& c : cases) {
    GameFigures g = Game({"Nomad", "Lore", "Vincent", "Sam"});
    g.levels = {LevelWith(c.standings)};
    const std::string page = HtmlReportText(g);
    EXPECT_NE(page.find(std::string("<p class=\"headline\">") + c.headline + "</p>"),
              std::string::npos)
        << c.name;
  }
}

// Names as a reader sees them: an empty one says so, a long one is cut with the whole name on
// hover; a player who never died has no K/D but a dash, and the server's frags are flagged only
// where the deathmatch rules do not explain them.
TEST(HtmlReport, NamesRatiosAndTheServersFrags) {
  GameFigures g = Game({"", "Abcdefghijklmnopqrstuvwxyz0123", "Carol", "Dave"});
  g.players[0].deathsAll = 0;  // never died
  g.players[1].deathsAll = 1;
  g.players[2].deathsAll = 1;
  g.players[3].deathsAll = 1;
  g.players[1].suicideCauses = {{kKillCommand, 1}};
  g.players[1].suicides = 1;
  g.players[1].score = 0;
  g.players[1].server = ServerFigures{-1, 0};  // the kill command's 2: explained
  g.players[2].server = ServerFigures{1, 0};   // agrees with the score
  g.players[3].server = ServerFigures{4, 0};   // not explained
  const std::string page = HtmlReportText(g);
  EXPECT_GT(Count(page, "<span class=\"noname\">(no name)</span>"), 3u);
  EXPECT_GT(Count(page, "<span title=\"Abcdefghijklmnopqrstuvwxyz0123\">"
                        "Abcdefghijklmnopqrstuvw\xE2\x80\xA6</span>"),
            3u);
  EXPECT_EQ(Count(page, "title=\"never died\">\xE2\x80\x93</td>"), 1u);
  EXPECT_EQ(Count(page, "<td class=\"differs\""), 1u);
  EXPECT_EQ(Count(page, "<td class=\"differs\" data-value=\"4\""), 1u);
  EXPECT_NE(page.find("<sup class=\"why\" title=\"1 below the score, as the deathmatch rules "
                      "charge: the kill command once (2 frags each)\">*</sup>"),
            std::string::npos);
}

// A level that the recording joined late says so, and teams get their table in the game's
// colours.
TEST(HtmlReport, ARecordedStartAndTeams) {
  GameFigures g = Game({"Ann", "Ben", "Cy", "Di"});
  LevelFigures level = LevelWith({{3, 3}, {2, 1}, {2, 2}, {0, 0}});
  level.firstTime = 198;
  level.matchStart = 198;
  level.matchEnd = 637;
  level.lastTime = 640;
  level.recordedFrom = 198;
  level.matchEndKind = MatchEndKind::kIntermission;
  level.teams = {{4, {0, 1}, 5, 5, 4, 1}, {13, {2, 3}, 2, 2, 2, 0}};
  g.levels = {level};
  EventFigures kill;
  kill.level = 1;
  kill.levelTime = 250;
  kill.victim = 1;
  g.events = {kill};
  const std::string page = HtmlReportText(g);
  EXPECT_NE(page.find("The recording began 3:18 into the game: the rates cover the 7:19 that were "
                      "recorded."),
            std::string::npos);
  EXPECT_EQ(Count(page, "<rect class=\"unrecorded\""), 1u);
  EXPECT_EQ(Count(page, "<rect class=\"intermission\""), 1u);
  EXPECT_EQ(Count(page, "<span class=\"swatch\""), 2u);
  EXPECT_NE(page.find("colour 4</td><td class=\"name\">Ann and Ben</td><td>5</td><td>5</td>"
                      "<td>4</td><td>1</td>"),
            std::string::npos);
}

// The powerups' runs lie on the score race as bands in their holders' colours, with what they
// brought on hover.
TEST(HtmlReport, PowerupRunsAreBandsOnTheScoreRace) {
  GameFigures g = Game({"Ann", "Ben"});
  LevelFigures level = LevelWith({{3, 3}, {2, 2}});
  level.items.runs = {{"Ben", ItemClass::Quad, 60, 90, RunEnd::Expired, 0, 2, 0},
                      {"Zed", ItemClass::Ring, 100, 110, RunEnd::Death, 0, 0, 1}};
  g.levels = {level};
  EventFigures kill;
  kill.level = 1;
  kill.levelTime = 70;
  kill.player = 1;
  kill.victim = 0;
  g.events = {kill};
  const std::string page = HtmlReportText(g);
  EXPECT_EQ(Count(page, "<rect class=\"powerup\""), 2u);
  // Ben is second in the standings: the race's second colour; a holder without a line is grey.
  const std::string band = "<rect class=\"powerup\" fill=\"";
  const size_t ben = page.find(band);
  ASSERT_NE(ben, std::string::npos);
  const size_t lineOfBen = page.find("data-player=\"1\" stroke=\"");
  ASSERT_NE(lineOfBen, std::string::npos);
  const size_t color = lineOfBen + std::string("data-player=\"1\" stroke=\"").size();
  EXPECT_EQ(page.substr(ben + band.size(), 7), page.substr(color, 7));
  EXPECT_NE(page.find("<title>Ben holds the quad damage from 1:00 to 1:30: 2 kills</title>"),
            std::string::npos);
  EXPECT_NE(page.find("fill=\"#c9ced6\""), std::string::npos);
  EXPECT_NE(page.find("a quad, pentagram or ring held"), std::string::npos);
}

// Each holder's timeline carries a band per run of theirs, its class naming the powerup, with
// the run's span on the game clock: the second level's clock runs 295 seconds behind the game's.
TEST(HtmlReport, PowerupRunsAreBandsOnTheirHoldersTimelines) {
  GameFigures g = Game({"Ann", "Ben"});
  LevelFigures first = LevelWith({{3, 3}, {2, 2}});
  first.end = 300;
  first.items.runs = {{"Ben", ItemClass::Quad, 60, 90, RunEnd::Expired, 0, 2, 0},
                      {"Zed", ItemClass::Ring, 100, 110, RunEnd::Death, 0, 0, 1}};
  LevelFigures second = LevelWith({{1, 1}, {0, 0}});
  second.start = 300;
  second.end = 400;
  second.firstTime = 5.2;
  second.matchStart = 5.2;
  second.lastTime = 100;
  second.matchEnd = 100;
  second.items.runs = {{"Ben", ItemClass::Pentagram, 20, 50.5, RunEnd::LevelEnd, 0, 0, 0}};
  // A level without a Time has no clock to place a run on.
  LevelFigures untimed = testing::LevelOf("maps/e1m1.bsp", "", 15, 400, 420);
  untimed.items.runs = {{"Ann", ItemClass::Quad, 1, 2, RunEnd::Expired, 0, 0, 0}};
  g.levels = {first, second, untimed};
  g.length = 420;
  g.columns = 85;
  const std::string page = HtmlReportText(g);
  const auto timelineOf = [&](int player) {
    const size_t from = page.find("<figure class=\"timeline\" id=\"timeline-" +
                                  std::to_string(player) + "\">");
    EXPECT_NE(from, std::string::npos) << player;
    return page.substr(from, page.find("</figure>", from) - from);
  };
  const std::string ann = timelineOf(1);
  const std::string ben = timelineOf(2);
  EXPECT_EQ(Count(ann, "<rect class=\"powerup"), 0u);
  EXPECT_EQ(Count(ben, "<rect class=\"powerup"), 2u);
  EXPECT_NE(ben.find("<rect class=\"powerup quad\""), std::string::npos);
  EXPECT_NE(ben.find("<title>quad damage from 0:59 to 1:29: 2 kills</title>"), std::string::npos);
  EXPECT_NE(ben.find("<rect class=\"powerup pentagram\""), std::string::npos);
  EXPECT_NE(ben.find("<title>pentagram from 5:15 to 5:45: 0 kills</title>"), std::string::npos);
  // The bands behind the bars: before the first column's figures.
  EXPECT_LT(ben.find("<rect class=\"powerup"), ben.find("<g><title>"));
  // A key for each powerup held on a timed level, none for the ring nobody on a timeline held.
  EXPECT_NE(page.find("<span class=\"key quad\"></span>quad damage held"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"key pentagram\"></span>pentagram held"), std::string::npos);
  EXPECT_EQ(page.find("<span class=\"key ring\">"), std::string::npos);
}

}  // namespace
}  // namespace analyzer
