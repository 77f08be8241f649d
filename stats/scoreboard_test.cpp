/*
 * Feeds name, frag and colour updates into a fresh game state and checks the client slots they
 * leave, then the player-to-slot table that MatchClientSlots fills from them. Matching sees the
 * players and names present at the call, so updates come before it.
 */
#include "stats/scoreboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace analyzer {
namespace {

GameState FreshState() {
  GameState state;
  InitKillTracking(state);
  return state;
}

TEST(Scoreboard, KeepsTheLatestNameFragsAndColoursOfEverySlot) {
  GameState state = FreshState();
  SetClientName(state, 3, "Bob");
  SetClientFrags(state, 3, 4);
  SetClientFrags(state, 3, -2);
  SetClientColors(state, 3, 0x4D);
  SetClientName(state, 255, "Last");
  // Slot 255 needs entries 0 to 255; ASSERT ends the test here, before a shorter board would be
  // indexed out of range.
  ASSERT_EQ(state.clientScores.size(), 256u);
  const ClientScore& bob = state.clientScores[3];
  EXPECT_TRUE(bob.named);
  EXPECT_EQ(bob.name, "Bob");
  EXPECT_EQ(bob.frags, -2);
  EXPECT_EQ(bob.colors, 0x4D);
  EXPECT_FALSE(state.clientScores[0].named);
  EXPECT_TRUE(state.clientScores[255].named);
  // An empty name frees the slot; what else it held stays until it is sent again.
  SetClientName(state, 3, "");
  EXPECT_FALSE(state.clientScores[3].named);
  EXPECT_EQ(state.clientScores[3].frags, -2);
}

TEST(Scoreboard, PlayersMatchTheLowestNamedSlotOfTheirNameExactly) {
  GameState state = FreshState();
  for (const char* name : {"Bob", "alice", "Carol", "Dave", ""}) AddPlayer(state, name);
  SetClientName(state, 0, "Alice");  // another case: another name
  SetClientName(state, 1, "Bob");
  SetClientName(state, 2, "alice");
  SetClientName(state, 4, "Carol");
  SetClientName(state, 5, "Carol");
  SetClientName(state, 6, "Dave");
  SetClientName(state, 6, "");  // Dave left: no slot is his
  SetClientFrags(state, 9, 3);  // frags of a slot never named
  MatchClientSlots(state);
  // Players count from 1: Carol, player 3, gets slot 4 rather than 5, and player 5, whose name is
  // empty, matches no unnamed slot.
  const std::vector<int32_t> expected = {-1, 1, 2, 4, -1, -1};
  EXPECT_EQ(state.clientSlotOf, expected);
}

TEST(Scoreboard, NoScoreboardMatchesNobody) {
  GameState state = FreshState();
  MatchClientSlots(state);
  EXPECT_EQ(state.clientSlotOf, std::vector<int32_t>{-1});
  AddPlayer(state, "A");
  MatchClientSlots(state);
  EXPECT_EQ(state.clientSlotOf, (std::vector<int32_t>{-1, -1}));
}

}  // namespace
}  // namespace analyzer
