/*
 * Checks how BuildFigures turns a finished GameState and its GraphCounts into the GameFigures that
 * the reports print. Most tests start from the two-level game built below, pass it through the
 * Figures helper and compare the result with literal numbers; a few use a one-player state or a
 * bare PlaceCounts. The kill log and the per-player stats are set separately, so the log feeds
 * events and timelines while the totals come from the stats, and the two need not agree.
 */
#include "report/figures.h"

#include <gtest/gtest.h>

#include "report/test_state.h"

namespace analyzer {
namespace {

// These are slots of the state, counted from 1. The figures use places in report order instead, so
// Alice is slot 2 but place 0, and Bob is slot 1 but place 1.
constexpr PlayerSlot kBob = 1;
constexpr PlayerSlot kAlice = 2;

// The example game played over two levels: Alice kills Bob and rides her own rocket on the
// first, Bob kills a team mate on the second. Only Alice's name is on the server's scoreboard.
GameState TwoLevelGame() {
  GameState state = testing::ExampleGame();
  state.levels = {testing::MakeLevel("maps/dm4.bsp", "The Bad Place", 15, 0, 400),
                  testing::MakeLevel("maps/start.bsp", "Introduction", 15, 1, 205)};
  state.cutoff = 605;
  // Each row is killer, victim, code, level, time. Killer 0 marks a suicide, with the victim as
  // the player and the code as the cause; a team kill names no victim, hence its 0.
  testing::SetKillLog(state, {
                                 {kAlice, kBob, kRockets, 1, 17},
                                 {0, kAlice, 2, 1, 399},
                                 {kBob, 0, kTeamKillCode, 2, 42},
                             });
  // Replacing the log leaves the stats alone, so the team kill has to be entered here too.
  state.stats[kBob].teamKills = 1;
  state.telefragMatrix.at(kBob, kAlice) = 2;
  state.clientScores = {{true, "Carl", 3, 0x12}, {true, "Alice", 12, 0x4f}};
  // Indexed by player slot, giving an index into clientScores: slot 2, Alice, points at entry 1,
  // and -1 leaves Bob without a scoreboard entry.
  state.clientSlotOf = {-1, -1, 1};
  return state;
}

GameFigures Figures(const GameState& state, DemoFacts demo = {}) {
  return BuildFigures(state, GraphCounts(state), std::move(demo));
}

TEST(FiguresTest, PlayersComeInReportOrderAndIndexEachOtherSo) {
  const GameFigures g = Figures(TwoLevelGame());
  // An assertion, not an expectation: the references below would index past the end if a player
  // were missing.
  ASSERT_EQ(g.players.size(), 2u);
  const PlayerFigures& alice = g.players[0];
  const PlayerFigures& bob = g.players[1];
  EXPECT_EQ(alice.name, "Alice");
  EXPECT_EQ(alice.slot, kAlice);
  EXPECT_EQ(bob.name, "Bob");
  // Rows of the kill and telefrag matrices by place: Alice's own entry is her suicide.
  EXPECT_EQ(alice.killsOf.ToVector(), (std::vector<int32_t>{1, 12}));
  EXPECT_EQ(bob.killsOf.ToVector(), (std::vector<int32_t>{5, 0}));
  EXPECT_EQ(alice.telefragsOf.ToVector(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(bob.telefragsOf.ToVector(), (std::vector<int32_t>{2, 0}));
}

TEST(FiguresTest, PlaceCountsReadLikeAnArrayAndHoldOnlyWhatIsNotZero) {
  PlaceCounts counts(6);
  counts.Append(1, 4);
  // A zero is dropped on appending, while the negative count below is kept, so two entries are
  // held out of six places.
  counts.Append(2, 0);
  counts.Append(5, -2);
  EXPECT_EQ(counts.size(), 6u);
  EXPECT_EQ(counts.held().size(), 2u);
  const int32_t expected[] = {0, 4, 0, 0, 0, -2};
  std::vector<int32_t> walked;
  for (int32_t count : counts) walked.push_back(count);
  EXPECT_EQ(walked, std::vector<int32_t>(std::begin(expected), std::end(expected)));
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(counts[i], expected[i]) << i;
  EXPECT_EQ(counts.ToVector(), walked);
  std::vector<int32_t> none;
  for (int32_t count : PlaceCounts(0)) none.push_back(count);
  EXPECT_TRUE(none.empty());
}

TEST(FiguresTest, TheDerivedFiguresAreTheStatesOwn) {
  const GameState state = TwoLevelGame();
  const GameFigures g = Figures(state);
  const PlayerStats& a = state.stats[kAlice];
  const PlayerFigures& alice = g.players[0];
  EXPECT_EQ(alice.frags, 12);
  EXPECT_EQ(alice.deaths, 5);
  EXPECT_EQ(alice.suicides, 1);
  // Score is 12 frags - 1 suicide = 11; all deaths are 5 + 1 = 6, and the difference is 12 - 6 =
  // 6.
  EXPECT_EQ(alice.score, 11);
  EXPECT_EQ(alice.deathsAll, 6);
  EXPECT_EQ(alice.killDeathDifference, 6);
  EXPECT_EQ(alice.killDeathRatio, a.killDeathRatio);
  EXPECT_EQ(alice.killsPerMinute, a.killsPerMinute);
  EXPECT_EQ(alice.deathsPerMinute, a.deathsPerMinute);
  EXPECT_EQ(alice.bestKillStreaks, (std::array<int32_t, 3>{4, 3, 2}));
  EXPECT_EQ(alice.bestDeathStreaks, (std::array<int32_t, 3>{2, 2, 1}));
  EXPECT_EQ(alice.averageKillStreak, 2.4);
  EXPECT_EQ(alice.averageDeathStreak, 1.5);
  // 3 gib kills of 8 grenade and rocket kills; Bob 1 of 3.
  ASSERT_TRUE(alice.gibPercent.has_value());
  EXPECT_EQ(*alice.gibPercent, 37.5);
  // A third has no exact double, so this comparison allows rounding, unlike 37.5 above. The -1
  // makes a missing share fail the check.
  EXPECT_DOUBLE_EQ(g.players[1].gibPercent.value_or(-1), 100.0 / 3);
  EXPECT_EQ(alice.suicideCauses, (std::vector<std::pair<int, int32_t>>{{2, 1}}));
  EXPECT_EQ(g.players[1].teamKills, 1);
}

TEST(FiguresTest, APlayerWithoutExplosiveKillsHasNoGibShare) {
  GameState state = testing::MakeState({"Zed"});
  state.stats[1].killsByWeapon[kShotgun] = 3;
  EXPECT_FALSE(Figures(state).players[0].gibPercent.has_value());
}

TEST(FiguresTest, WeaponsKeepTheirOwnCodesAndFoldLargeBursts) {
  GameState state = testing::MakeState({"Zed"});
  PlayerStats& p = state.stats[1];
  p.killsByWeapon[kRocketGibs] = 7;
  p.deathsByWeapon[kRocketGibs] = 2;
  p.multiKills[kRocketGibs][1] = 4;
  p.multiKills[kRocketGibs][2] = 3;
  p.multiKills[kRocketGibs][3] = 1;
  // The second index is one less than the burst's size up to triples; index 3 and above fold
  // together, so quadPlus is 1 + 2 = 3.
  p.multiKills[kRocketGibs][9] = 2;
  // A copy, because the GameFigures is a temporary and a reference into its players would dangle
  // after this line.
  const PlayerFigures zed = Figures(state).players[0];
  const WeaponFigures& gibs = zed.weapons[kRocketGibs - 1];
  EXPECT_EQ(gibs.kills, 7);
  EXPECT_EQ(gibs.deaths, 2);
  EXPECT_EQ(gibs.doubles, 4);
  EXPECT_EQ(gibs.triples, 3);
  EXPECT_EQ(gibs.quadPlus, 3);
  // Gib kills stay under their own code here; adding them to rockets is left to the HTML page's
  // SummedWeapon.
  EXPECT_EQ(zed.weapons[kRockets - 1].kills, 0);
}

TEST(FiguresTest, ServerScoresComeFromTheClientSlotOfTheName) {
  const GameFigures g = Figures(TwoLevelGame());
  ASSERT_TRUE(g.players[0].server.has_value());
  EXPECT_EQ(g.players[0].server->frags, 12);
  EXPECT_EQ(g.players[0].server->colors, 0x4f);
  EXPECT_FALSE(g.players[1].server.has_value());
  // A state whose client slots were never matched has no server figures at all.
  EXPECT_FALSE(Figures(testing::ExampleGame()).players[0].server.has_value());
}

TEST(FiguresTest, LevelsAndTheEventsOfEveryLevel) {
  const GameFigures g = Figures(TwoLevelGame());
  ASSERT_EQ(g.levels.size(), 2u);
  EXPECT_EQ(g.levels[1].mapFile, "maps/start.bsp");
  EXPECT_EQ(g.levels[1].title, "Introduction");
  EXPECT_EQ(g.levels[1].protocol, 15);
  EXPECT_EQ(g.levels[1].start, 1);
  EXPECT_EQ(g.levels[1].end, 205);
  ASSERT_EQ(g.events.size(), 3u);
  // Levels count from 1, but player and victim are places from 0, with -1 for no victim.
  struct Expected {
    EventKind kind;
    int32_t time, level, player, victim;
    uint8_t code;
  };
  const Expected expected[] = {
      {EventKind::kKill, 17, 1, 0, 1, kRockets},
      {EventKind::kSuicide, 399, 1, 0, -1, 2},
      {EventKind::kTeamKill, 42, 2, 1, -1, kTeamKillCode},
  };
  for (size_t i = 0; i < g.events.size(); ++i) {
    const EventFigures& e = g.events[i];
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    EXPECT_EQ(e.time, expected[i].time) << i;
    EXPECT_EQ(e.level, expected[i].level) << i;
    EXPECT_EQ(e.player, expected[i].player) << i;
    EXPECT_EQ(e.victim, expected[i].victim) << i;
    EXPECT_EQ(e.code, expected[i].code) << i;
  }
}

TEST(FiguresTest, GameLengthCutoffAndTheGraphColumnsWithEvents) {
  const GameState state = TwoLevelGame();
  const GameFigures g = Figures(state, testing::DemoOf("cut.dem", 1234, 56, false));
  EXPECT_EQ(g.demo.file, "cut.dem");
  EXPECT_EQ(g.demo.bytes, 1234);
  EXPECT_EQ(g.demo.blocks, 56);
  EXPECT_FALSE(g.demo.complete);
  EXPECT_EQ(g.length, 605);
  EXPECT_EQ(g.cutoff, 605);
  EXPECT_EQ(g.timeUnit, 10);
  // 605 / 10 + 1 = 61, since the column holding the last second counts too.
  EXPECT_EQ(g.columns, 61);
  EXPECT_FALSE(Figures(testing::ExampleGame()).cutoff.has_value());
  // Alice: the kill in column 1, the suicide in 39; Bob: his death in column 1. The team kill
  // is no graph event.
  const std::vector<TimelineColumn>& alice = g.players[0].timeline;
  // Only columns with events are listed, so two entries stand for 61 columns: 17 / 10 = 1 and 399
  // / 10 = 39.
  ASSERT_EQ(alice.size(), 2u);
  EXPECT_EQ(alice[0].column, 1);
  EXPECT_EQ(alice[0].counts.kills, 1);
  EXPECT_EQ(alice[1].column, 39);
  EXPECT_EQ(alice[1].counts.deaths, 1);
  // A suicide also counts as a death, so both are 1 for the same event.
  EXPECT_EQ(alice[1].counts.suicides, 1);
  const std::vector<TimelineColumn>& bob = g.players[1].timeline;
  ASSERT_EQ(bob.size(), 1u);
  EXPECT_EQ(bob[0].column, 1);
  EXPECT_EQ(bob[0].counts.deaths, 1);
}

TEST(FiguresTest, KeysOfWeaponsAndCauses) {
  EXPECT_EQ(WeaponKey(kAxe), "axe");
  EXPECT_EQ(WeaponKey(kLightningDischarge), "lightning_discharge");
  EXPECT_EQ(WeaponKey(kTelefrag), "telefrag");
  // Codes just outside the known range give an empty key.
  EXPECT_EQ(WeaponKey(0), "");
  EXPECT_EQ(WeaponKey(13), "");
  EXPECT_EQ(SuicideCauseKey(1), "own_grenade");
  EXPECT_EQ(SuicideCauseKey(15), "reverse_telefrag");
  EXPECT_EQ(SuicideCauseKey(16), "");
}

}  // namespace
}  // namespace analyzer
