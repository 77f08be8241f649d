/*
 * Draws the graph of one player from hand-built kill logs and compares the text, glyph bytes and
 * line ends included. Events go the whole way, from the log through GraphCounts and BuildFigures
 * to WriteTimeline, so the tests fix both which events count in which column and how the columns
 * are drawn. An event's column is its time divided by the graph time unit, and a clock of 130 with
 * unit 5 gives columns 0 to 26.
 */
#include "report/timeline.h"

#include <gtest/gtest.h>

#include "report/test_state.h"

namespace analyzer {
namespace {

using testing::Capture;
using testing::FileBytes;
using testing::Lines;
using testing::MakeState;
using testing::SetKillLog;

// These are the slots MakeState gives to the two names in Game, so their order there matters.
constexpr PlayerSlot kMe = 1;
constexpr PlayerSlot kOther = 2;

KillEvent Kill(PlayerSlot killer, PlayerSlot victim, int32_t time) {
  KillEvent e;
  e.killer = killer;
  e.victim = victim;
  e.code = kRockets;
  e.time = time;
  return e;
}

// A suicide names no killer: slot 0 stands in that place, and the code tells the cause.
KillEvent Suicide(PlayerSlot victim, int32_t time) {
  KillEvent e = Kill(0, victim, time);
  e.code = 2;
  return e;
}

GameState Game(int32_t clock, int32_t unit, const std::vector<KillEvent>& events) {
  GameState state = MakeState({"Me", "Other"});
  state.gameClock = clock;
  state.graphTimeUnit = unit;
  SetKillLog(state, events);
  return state;
}

// The figures list players in report order, so the player is looked up by slot instead of being
// indexed with it.
std::string Graph(const GameState& state,
                  demotools::TextView view = demotools::TextView::kCodePage437) {
  const GameFigures g = testing::FiguresOf(state);
  return Capture(
      [&](demotools::TextOutput& out) {
        WriteTimeline(g, g.players[testing::IndexOf(g, kMe)], out);
      },
      view);
}

// The five kills from 10 to 14 share column 2 and raise a bar to level 5, where the grid dots
// show. The death at 30 and the suicide at 31 share column 6: two deaths, the first level drawn as
// the suicide. The other player's suicide at 110 must leave no trace.
TEST(TimelineTest, ExampleGame) {
  std::vector<KillEvent> events;
  for (int32_t t = 10; t <= 14; ++t) events.push_back(Kill(kMe, kOther, t));
  events.push_back(Kill(kOther, kMe, 30));
  events.push_back(Suicide(kMe, 31));
  events.push_back(Kill(kMe, kOther, 47));
  events.push_back(Kill(kMe, kOther, 101));
  events.push_back(Suicide(kOther, 110));
  events.push_back(Kill(kOther, kMe, 129));
  const GameState state = Game(130, 5, events);
  // The UTF-8 view is the picture itself.
  const std::string picture = R"(··▒························
  ▒                        
  ▒                        
  ▒                        
  ▒      ▒          ▒      
|---------|-+-------|---+--
0:00      0:50      1:40      
|---------|-+-------|---+--
      ☻                  ░ 
      ░                    
)";
  EXPECT_EQ(Graph(state), FileBytes(picture));
  EXPECT_EQ(Graph(state, demotools::TextView::kUtf8), picture);
}

// The single column is the axis mark at 0. No label fits below a length of 0, but its line end is
// still written.
TEST(TimelineTest, ZeroGameTimeHasOneColumnAndNoLabel) {
  EXPECT_EQ(Graph(Game(0, 1, {})), "|\r\n\r\n|\r\n");
}

// With unit 7, minutes begin inside columns, so the plus stands at the first column starting in
// the new minute: 9 (second 63) and 18 (second 126). With unit 60 every column starts a minute,
// and the tenth-column bar takes precedence over the plus.
TEST(TimelineTest, MinuteMarksOnTheAxis) {
  const std::vector<std::string> seven = Lines(Graph(Game(140, 7, {})));
  ASSERT_EQ(seven.size(), 3u);
  EXPECT_EQ(seven[0], "|--------+|-------+-|");
  EXPECT_EQ(seven[1], "0:00      1:10      ");
  EXPECT_EQ(seven[2], seven[0]);

  const std::vector<std::string> sixty = Lines(Graph(Game(1500, 60, {})));
  ASSERT_EQ(sixty.size(), 3u);
  EXPECT_EQ(sixty[0], "|+++++++++|+++++++++|+++++");
  EXPECT_EQ(sixty[1], "0:00      10:00     20:00     ");
}

// A self-kill is a kill; events outside columns 0..N are not drawn and raise no bar.
TEST(TimelineTest, WhatCountsWhere) {
  // Clock 20 with unit 5 gives columns 0 to 4, so times 40 and 41 (column 8), 25 (column 5) and
  // -10 (column -2) drop out. The self-kill adds no death: the one death row comes from the event
  // at -3.
  const GameState state = Game(20, 5, {
                                          Kill(kMe, kMe, 0),
                                          Kill(kMe, kOther, 40),
                                          Kill(kMe, kOther, 41),
                                          Kill(kOther, kMe, -10),
                                          Kill(kOther, kMe, -3),  // truncates to column 0
                                          Kill(kOther, kMe, 25),
                                          Kill(kOther, kOther, 10),
                                      });
  EXPECT_EQ(Graph(state), FileBytes("▒    \n|----\n0:00      \n|----\n░    \n"));
}

// A team kill names the killer alone and raises no bar, for the killer or anyone.
TEST(TimelineTest, TeamKillsAreNotDrawn) {
  // The team kills stand before, between and after the ordinary kills, at a time of their own, so
  // counting one would raise a bar in column 3.
  KillEvent teamKill = Kill(kMe, 0, 3);
  teamKill.code = kTeamKillCode;
  const std::vector<KillEvent> events = {Kill(kMe, kOther, 1), Kill(kOther, kMe, 7)};
  std::vector<KillEvent> withTeamKills = {teamKill, events[0], teamKill, events[1], teamKill};
  const GameState plain = Game(10, 1, events);
  const GameState teamGame = Game(10, 1, withTeamKills);
  EXPECT_EQ(Graph(teamGame), Graph(plain));
  // A team kill has victim 0, so a miscount could also land in the unused slot 0, which the graph
  // would not show.
  const GraphCounts counts(teamGame);
  int32_t inSlotZero = 0;
  counts.of(0).ForEachHeld([&](const Bucket& b) { inSlotZero += b.kills + b.deaths; });
  EXPECT_EQ(inSlotZero, 0);
}

TEST(TimelineTest, GridLevelsAndLargeCounts) {
  std::vector<KillEvent> events;
  for (int i = 0; i < 300; ++i) events.push_back(Kill(kMe, kOther, 3));
  for (int i = 0; i < 10; ++i) events.push_back(Kill(kOther, kMe, 1000));
  events.push_back(Kill(kOther, kMe, 900));
  const std::vector<std::string> lines = Lines(Graph(Game(1000, 1, events)));
  // 300 kill rows, two axes with the labels between them, and 10 death rows.
  ASSERT_EQ(lines.size(), 300u + 3 + 10);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The axis has 1001 columns, but labels stop before second 1000: 100 labels of 10 characters
    // make 1000.
    ASSERT_EQ(lines[i].size(), i == 301 ? 1000u : 1001u) << "line " << i;  // 100 labels
  }
  EXPECT_EQ(lines[0][3], kKillGlyph);
  EXPECT_EQ(lines[0][0], kGridGlyph);  // level 300
  EXPECT_EQ(lines[1][0], ' ');         // level 299
  EXPECT_EQ(lines[299][3], kKillGlyph);
  EXPECT_EQ(lines[303][900], kDeathGlyph);
  EXPECT_EQ(lines[304][900], ' ');
  EXPECT_EQ(lines[307][900], kGridGlyph);  // level 5
  EXPECT_EQ(lines[312][1000], kDeathGlyph);
}

TEST(TimelineTest, VeryWideAxisDrawsEveryColumn) {
  // Beyond 65536 columns only the columns with events are held; the drawing is the same.
  const std::vector<std::string> lines = Lines(Graph(Game(100000, 1, {
                                                              Kill(kMe, kOther, 7),
                                                              Kill(kMe, kOther, 99999),
                                                              Kill(kOther, kMe, 100000),
                                                              Kill(kOther, kMe, 100001),
                                                          })));
  // One kill row, the three axis lines and one death row. The death at 100001 lies past the last
  // column, 100000, and must not appear.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].size(), 100001u);
  EXPECT_EQ(lines[0].find(kKillGlyph), 7u);
  EXPECT_EQ(lines[0].rfind(kKillGlyph), 99999u);
  EXPECT_EQ(lines[0].find_first_not_of(std::string(" ") + kKillGlyph), std::string::npos);
  EXPECT_EQ(lines[4].find(kDeathGlyph), 100000u);
  EXPECT_EQ(lines[4].find_first_not_of(std::string(" ") + kDeathGlyph), std::string::npos);
}

// Both games share clock, unit and events and differ only in the number of players, so the graphs
// must match.
TEST(TimelineTest, RosterTooLargeForArraysDrawsTheSame) {
  // 11,000 players on a 100-column axis are past the array budget; only held columns are kept.
  const std::vector<KillEvent> events = {Kill(kMe, kOther, 3), Kill(kOther, kMe, 3),
                                         Suicide(kMe, 50), Kill(kMe, kOther, 99)};
  const GameState small = Game(99, 1, events);
  GameState large = MakeState(std::vector<std::string>(11000, "P"));
  large.gameClock = 99;
  large.graphTimeUnit = 1;
  SetKillLog(large, events);
  EXPECT_EQ(Graph(large), Graph(small));
  // Equal graphs could both be empty, so this also checks that the kill at 3 is drawn.
  EXPECT_EQ(Lines(Graph(large))[0].find(kKillGlyph), 3u);
}

// Division truncates toward zero: -10 / 5 is -2 and leaves no columns, only the three line ends,
// while -3 / 5 is 0 and keeps column 0 with its kill. Neither gets a label.
TEST(TimelineTest, NegativeClockDrawsNoColumns) {
  EXPECT_EQ(Graph(Game(-10, 5, {Kill(kMe, kOther, 0)})), "\r\n\r\n\r\n");
  EXPECT_EQ(Graph(Game(-3, 5, {Kill(kMe, kOther, 0)})), FileBytes("▒\n|\n\n|\n"));
}

}  // namespace
}  // namespace analyzer
