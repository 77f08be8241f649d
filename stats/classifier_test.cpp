/*
 * Sends literal print text to the obituary classifier and compares what it books with expected
 * results. The table-driven tests pass LineCase rows to ExpectBooked, which hands the prints to
 * OnPrint on a new GameState and then reads the kill log, the player counters and the matrices.
 * Other tests keep one state across several lines, because slot order, streaks, the cutoff and
 * pending text depend on what came before. Two tests generate lines from a fixed seed: one
 * compares the phrase search with a plain search in table order, the other plays equal games with
 * and without kept verdicts.
 */
#include "stats/classifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace analyzer {
namespace {

// Selects the branch of ExpectBooked that checks a case. kNone is a real expectation: the line
// must leave both the kill log and the player list empty.
enum class Kind { kNone, kKill, kSuicide, kTeamKill };

// One obituary line and its expected booking. The prints are sent in order to the same state, so a
// line may be spread over several of them. Names are the ones expected after the classifier has
// cut them, not always the text as it stands in the line.
struct LineCase {
  std::vector<std::string> prints;
  Kind kind;
  std::string killer;  // kills and team kills only
  std::string victim;  // the player who died; none for a team kill
  int code;            // weapon of a kill, cause of a suicide
};

// InitKillTracking has to run before the state is used: Events dereferences killLog.head without a
// null check.
GameState FreshState() {
  GameState state;
  InitKillTracking(state);
  return state;
}

// Walks the linked log from the node after the head, since the head itself holds no booking: one
// booked line gives a vector of size 1. The events are copied, so the vector can be indexed and
// outlives later changes to the list.
std::vector<KillEvent> Events(const GameState& state) {
  std::vector<KillEvent> events;
  for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) events.push_back(*e);
  return events;
}

// Brackets each print separately so that a failure shows where the line was split: the prints "A"
// and " died" come out as "[A][ died]".
std::string Describe(const LineCase& c) {
  std::string text;
  for (const std::string& p : c.prints) text += "[" + p + "]";
  return text;
}

// Feeds the prints to a fresh state and checks that exactly the expected obituary was booked.
void ExpectBooked(const LineCase& c) {
  // The cases run in a loop, so the trace is what tells a failing one apart. A failed ASSERT below
  // returns from this helper only, and the caller's loop goes on with the next case.
  SCOPED_TRACE(Describe(c));
  GameState state = FreshState();
  for (const std::string& p : c.prints) OnPrint(state, p);
  // A print that ends in a newline must leave no pending text, whether or not the line matched a
  // phrase. The case with one empty print passes too, as it adds nothing.
  EXPECT_TRUE(state.printLine.empty());
  const std::vector<KillEvent> events = Events(state);
  if (c.kind == Kind::kNone) {
    EXPECT_TRUE(events.empty());
    // A line that matches nothing must not add its names as players either.
    EXPECT_EQ(state.count(), 0);
    return;
  }
  // Fatal on purpose: events[0] is read next and needs exactly one element.
  ASSERT_EQ(events.size(), 1u);
  const KillEvent& e = events[0];
  if (c.kind == Kind::kTeamKill) {
    EXPECT_TRUE(IsTeamKill(e));
    // Slot 0 stands for "no player", because real slots start at 1. A team-kill line names only
    // the killer, so one player is added and gets slot 1.
    EXPECT_EQ(e.victim, 0);
    ASSERT_EQ(state.count(), 1);
    ASSERT_EQ(e.killer, 1);
    EXPECT_EQ(state.names[1], c.killer);
    const PlayerStats& p = state.stats[1];
    EXPECT_EQ(p.teamKills, 1);
    // Not a kill, a death or a suicide, and no streak or burst.
    for (int w = 1; w <= kWeaponCodes; ++w) EXPECT_EQ(p.killsByWeapon[w] + p.deathsByWeapon[w], 0);
    // The per-weapon and per-cause arrays are indexed from 1, so the loops run up to and including
    // the constant.
    for (int k = 1; k <= kSuicideCauses; ++k) EXPECT_EQ(p.suicidesByCause[k], 0);
    EXPECT_EQ(p.currentKillStreak + p.currentDeathStreak + p.sameSecondKills, 0);
    EXPECT_EQ(state.killMatrix.at(1, 1), 0);
    return;
  }
  EXPECT_EQ(e.code, c.code);
  // The slot indexes names and stats below, so 0 has to stop the check here.
  ASSERT_GE(e.victim, 1);
  EXPECT_EQ(state.names[e.victim], c.victim);
  if (c.kind == Kind::kKill) {
    ASSERT_GE(e.killer, 1);
    EXPECT_EQ(state.names[e.killer], c.killer);
    EXPECT_EQ(state.stats[e.killer].killsByWeapon[c.code], 1);
    EXPECT_EQ(state.stats[e.victim].deathsByWeapon[c.code], 1);
    EXPECT_EQ(state.killMatrix.at(e.killer, e.victim), 1);
    // A telefrag is booked in both matrices, while a kill with another weapon must leave the
    // telefrag matrix at 0.
    EXPECT_EQ(state.telefragMatrix.at(e.killer, e.victim), c.code == kTelefrag ? 1 : 0);
  } else {
    EXPECT_EQ(e.killer, 0);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(state.stats[e.victim].suicidesByCause[c.code], 1);
    // A suicide has killer 0 in the log but is counted on the diagonal of the kill matrix, at the
    // victim's own row and column.
    EXPECT_EQ(state.killMatrix.at(e.victim, e.victim), 1);
  }
}

TEST(ClassifyCompletedLine, EveryPhraseOfTheTable) {
  // Two phrases serve two weapons each, told apart by the last word: " was gibbed by " gives 9 for
  // "rocket" or "rockets" and 7 otherwise, " accepts " gives 10 for "shaft" and 11 otherwise.
  // Several suicide phrases share one cause, such as the three that give 6. In the deflected
  // telefrag the leading words are removed first, which leaves "A's telefrag" and so the victim
  // "A".
  const LineCase kCases[] = {
      {{"A was ax-murdered by B\n"}, Kind::kKill, "B", "A", 1},
      {{"A chewed on B's boomstick\n"}, Kind::kKill, "B", "A", 2},
      {{"A ate 2 loads of B's buckshot\n"}, Kind::kKill, "B", "A", 3},
      {{"A was nailed by B\n"}, Kind::kKill, "B", "A", 4},
      {{"A was punctured by B\n"}, Kind::kKill, "B", "A", 5},
      {{"A eats B's pineapple\n"}, Kind::kKill, "B", "A", 6},
      {{"A was gibbed by B's grenade\n"}, Kind::kKill, "B", "A", 7},
      {{"A rides B's rocket\n"}, Kind::kKill, "B", "A", 8},
      {{"A was gibbed by B's rocket\n"}, Kind::kKill, "B", "A", 9},
      {{"A was gibbed by B's rockets\n"}, Kind::kKill, "B", "A", 9},
      {{"A accepts B's shaft\n"}, Kind::kKill, "B", "A", 10},
      {{"A accepts B's discharge\n"}, Kind::kKill, "B", "A", 11},
      {{"A was telefragged by B\n"}, Kind::kKill, "B", "A", 12},
      {{"Satan's power deflects A's telefrag\n"}, Kind::kSuicide, "", "A", 15},
      {{"A discharges into the water.\n"}, Kind::kSuicide, "", "A", 3},
      {{"A tries to put the pin back in\n"}, Kind::kSuicide, "", "A", 1},
      {{"A checks if his weapon is loaded\n"}, Kind::kSuicide, "", "A", 2},
      {{"A becomes bored with life\n"}, Kind::kSuicide, "", "A", 2},
      {{"A sleeps with the fishes\n"}, Kind::kSuicide, "", "A", 4},
      {{"A sucks it down\n"}, Kind::kSuicide, "", "A", 4},
      {{"A gulped a load of slime\n"}, Kind::kSuicide, "", "A", 5},
      {{"A can't exist on slime alone\n"}, Kind::kSuicide, "", "A", 5},
      {{"A burst into flames\n"}, Kind::kSuicide, "", "A", 6},
      {{"A turned into hot slag\n"}, Kind::kSuicide, "", "A", 6},
      {{"A visits the Volcano God\n"}, Kind::kSuicide, "", "A", 6},
      {{"A blew up\n"}, Kind::kSuicide, "", "A", 7},
      {{"A was squished\n"}, Kind::kSuicide, "", "A", 8},
      {{"A fell to his death\n"}, Kind::kSuicide, "", "A", 9},
      {{"A was spiked\n"}, Kind::kSuicide, "", "A", 10},
      {{"A ate a lavaball\n"}, Kind::kSuicide, "", "A", 11},
      {{"A tried to leave\n"}, Kind::kSuicide, "", "A", 12},
      {{"A died\n"}, Kind::kSuicide, "", "A", 13},
      {{"A suicides\n"}, Kind::kSuicide, "", "A", 14},
  };
  for (const LineCase& c : kCases) ExpectBooked(c);
}

TEST(ClassifyCompletedLine, TeamKillsAfterTheTableFails) {
  // The killer's name is the text before the phrase, even if empty, and text after the phrase is
  // ignored, as in "A B checks his glasses now". The code 0 in these rows is a filler:
  // ExpectBooked returns from its team-kill branch before it compares codes. Matching is
  // case-sensitive, so "Mows" books nothing.
  const LineCase kCases[] = {
      {{"Bob mows down a teammate\n"}, Kind::kTeamKill, "Bob", "", 0},
      {{"Bob checks his glasses\n"}, Kind::kTeamKill, "Bob", "", 0},
      {{"Bob gets a frag for the other team\n"}, Kind::kTeamKill, "Bob", "", 0},
      {{"Bob loses another friend\n"}, Kind::kTeamKill, "Bob", "", 0},
      {{"Bob", " mows down a teammate", "\n"}, Kind::kTeamKill, "Bob", "", 0},
      {{" checks his glasses\n"}, Kind::kTeamKill, "", "", 0},
      {{"A B checks his glasses now\n"}, Kind::kTeamKill, "A B", "", 0},
      // The first phrase of the team-kill list decides, then its first occurrence.
      {{"A loses another friend mows down a teammate\n"}, Kind::kTeamKill,
       "A loses another friend", "", 0},
      {{"A checks his glasses checks his glasses\n"}, Kind::kTeamKill, "A", "", 0},
      {{"Satan's power deflects A mows down a teammate\n"}, Kind::kTeamKill, "A", "", 0},
      // Any row of the table comes first.
      {{"A died mows down a teammate\n"}, Kind::kSuicide, "", "A", 13},
      {{"A mows down a teammate was nailed by B\n"}, Kind::kKill, "B",
       "A mows down a teammate", 4},
      {{"A Mows down a teammate\n"}, Kind::kNone, "", "", 0},
  };
  for (const LineCase& c : kCases) ExpectBooked(c);
}

// A team kill leaves the killer's streaks and bursts as they were: the kills around it make one
// streak and one burst.
TEST(ClassifyCompletedLine, TeamKillBreaksNoStreakOrBurst) {
  GameState state = FreshState();
  // The clock stays at 10 for all four lines, so both of A's kills fall in the same second and can
  // form one burst.
  state.gameClock = 10;
  OnPrint(state, "B was nailed by A\n");
  OnPrint(state, "A mows down a teammate\n");
  // C is unknown until this line, so a team kill alone is enough to add a player. The first line
  // added B as slot 1 and A as slot 2, which makes C slot 3.
  OnPrint(state, "C mows down a teammate\n");
  OnPrint(state, "B was nailed by A\n");
  const PlayerSlot a = LookUpPlayer(state, "A");
  ASSERT_EQ(state.count(), 3);
  EXPECT_EQ(state.stats[a].currentKillStreak, 2);
  // Two kills in one second leave this at 1, not 2, while the streak counts both. A reset by the
  // team kill between them would show in either value.
  EXPECT_EQ(state.stats[a].sameSecondKills, 1);
  EXPECT_EQ(state.stats[a].teamKills, 1);
  EXPECT_EQ(state.stats[3].teamKills, 1);
  EXPECT_EQ(state.names[3], "C");
  // Team kills are logged as well: two kills and two team kills make four events.
  EXPECT_EQ(Events(state).size(), 4u);
}

TEST(ClassifyCompletedLine, AssemblyNamesAndTableOrder) {
  // Two steps combine in the row that expects the killer "Satan". Removing the first deflection
  // leaves "A was nailed by Satan's power deflects B"; the killer text is then cut before its
  // first "'s". In the row with a space after "shaft" the last word is empty, so the weapon is 11
  // and not 10.
  const LineCase kCases[] = {
      // One line split over several prints, the newline alone in the last.
      {{"A", " was nailed by ", "B", "\n"}, Kind::kKill, "B", "A", 4},
      // A newline inside a print stays in the text.
      {{"hi\nA", " was nailed by B\n"}, Kind::kKill, "B", "hi\nA", 4},
      // Only one final newline is removed.
      {{"A was nailed by B\n\n"}, Kind::kKill, "B\n", "A", 4},
      {{"\n"}, Kind::kNone, "", "", 0},
      {{""}, Kind::kNone, "", "", 0},
      {{"A was nailed\n"}, Kind::kNone, "", "", 0},
      {{"A Was Nailed By B\n"}, Kind::kNone, "", "", 0},
      // The killer is cut before the first "'s" whatever the phrase.
      {{"A was nailed by Bob's\n"}, Kind::kKill, "Bob", "A", 4},
      {{"A rides B's friend's rocket\n"}, Kind::kKill, "B", "A", 8},
      {{"A was nailed by 's\n"}, Kind::kKill, "", "A", 4},
      // The table order decides, not the position in the line.
      {{"X died, A eats B\n"}, Kind::kKill, "B", "X died, A", 6},
      {{"A was gibbed by B accepts C\n"}, Kind::kKill, "B accepts C", "A", 7},
      // The last word of the whole line decides between the two weapons of a phrase.
      {{"A was gibbed by B's rocket launcher\n"}, Kind::kKill, "B", "A", 7},
      {{"A accepts Bshaft\n"}, Kind::kKill, "Bshaft", "A", 10},
      {{"A accepts B's shaft \n"}, Kind::kKill, "B", "A", 11},
      // The first occurrence of a phrase splits the names.
      {{"A was nailed by B was nailed by C\n"}, Kind::kKill, "B was nailed by C", "A", 4},
      // A line that begins with the phrase names an empty victim.
      {{" was nailed by B\n"}, Kind::kKill, "B", "", 4},
      {{" died\n"}, Kind::kSuicide, "", "", 13},
      // The deflection words go wherever they stand, only their first occurrence.
      {{"A was nailed by Satan's power deflects B\n"}, Kind::kKill, "B", "A", 4},
      {{"Satan's power deflects Satan's power deflects A's telefrag\n"},
       Kind::kSuicide, "", "Satan's power deflects A", 15},
      {{"Satan's power deflects A was nailed by Satan's power deflects B\n"},
       Kind::kKill, "Satan", "A", 4},
      {{"A's telefrag\n"}, Kind::kSuicide, "", "A", 15},
  };
  for (const LineCase& c : kCases) ExpectBooked(c);
}

TEST(ClassifyCompletedLine, OverlongLineStillCompletes) {
  // The lengths are chosen around the 255 characters kept of a line. The phrase " was nailed by "
  // takes 15, so after a victim of 200 just 40 of the killer's 50 letters remain.
  const std::string victim(200, 'V');
  const std::string killer(50, 'K');
  const std::string kept(40, 'K');  // 200 + 15 + 40 = 255
  const std::string gibbed(230, 'V');
  // In the second row the newline is character 266 of a single print, far past the cut, so the end
  // of a line has to be recognised from the print and not from the kept text. In the third row
  // "more" arrives when the line is already full and is dropped. In the last row 230 + 15 + 10 =
  // 255; one character less would leave "rocke" as the last word and give weapon 7.
  const LineCase kCases[] = {
      {{victim + " was nailed by " + killer, "\n"}, Kind::kKill, kept, victim, 4},
      {{victim + " was nailed by " + killer + "\n"}, Kind::kKill, kept, victim, 4},
      {{victim, " was nailed by ", killer, "more", "\n"}, Kind::kKill, kept, victim, 4},
      // 255 characters whose last word "rocket" ends exactly at the cut.
      {{gibbed + " was gibbed by B's rocket\n"}, Kind::kKill, "B", gibbed, 9},
  };
  for (const LineCase& c : kCases) ExpectBooked(c);
}

TEST(ClassifyCompletedLine, LaterObituariesFollowAnOverlongLine) {
  GameState state = FreshState();
  OnPrint(state, std::string(300, 'x'));
  EXPECT_EQ(state.printLine.size(), 255u);
  // The pending line is already full, so "A died" is dropped, but its newline still completes the
  // line. The 255 letters match no phrase and A is never added.
  OnPrint(state, "A died\n");
  EXPECT_TRUE(state.printLine.empty());
  OnPrint(state, "B died\n");
  // B takes slot 1, which shows that the overlong line neither booked anything nor left text in
  // front of the next obituary.
  ASSERT_EQ(state.count(), 1);
  EXPECT_EQ(state.names[1], "B");
}

TEST(OnPrint, PendingTextWaitsForTheNewline) {
  GameState state = FreshState();
  // A newline completes a line only at the end of a print. This one sits in the middle and stays
  // in the pending text.
  OnPrint(state, "A was nailed\nby ");
  OnPrint(state, "B");
  EXPECT_EQ(state.printLine, "A was nailed\nby B");
  EXPECT_EQ(state.count(), 0);
  OnPrint(state, "\n");
  EXPECT_TRUE(state.printLine.empty());
  EXPECT_EQ(state.completedLine, "A was nailed\nby B");
  // The phrase " was nailed by " needs a space where this text has a newline, so the completed
  // line matches nothing.
  EXPECT_EQ(state.count(), 0);
}

TEST(ClassifyCompletedLine, CutoffDropsLinesAfterItsSecond) {
  GameState state = FreshState();
  state.cutoff = 300;
  // The cutoff second itself still counts: a line completed at clock 300 is booked with a cutoff
  // of 300.
  state.gameClock = 300;
  OnPrint(state, "A died\n");
  EXPECT_EQ(state.count(), 1);
  // The clock at completion decides. This line starts at 300 but gets its newline at 301, so it is
  // not booked, yet its text must still be cleared or it would run into C's line.
  OnPrint(state, "B di");
  state.gameClock = 301;
  OnPrint(state, "ed\n");
  EXPECT_EQ(state.count(), 1);
  EXPECT_TRUE(state.printLine.empty());
  OnPrint(state, "C died\n");
  EXPECT_EQ(state.count(), 1);

  // With no cutoff set, even a very late clock drops nothing.
  GameState open = FreshState();
  open.gameClock = 100000;
  OnPrint(open, "A died\n");
  EXPECT_EQ(open.count(), 1);
}

TEST(ApplyKillObituary, LooksUpBothNamesBeforeAddingVictimFirst) {
  GameState state = FreshState();
  OnPrint(state, "A was nailed by B\n");
  EXPECT_EQ(state.names[1], "A");
  EXPECT_EQ(state.names[2], "B");

  GameState same = FreshState();
  // Neither lookup finds A, because both happen before a player is added, so the name gets two
  // slots: 1 as victim and 2 as killer. Adding the victim before looking up the killer would give
  // one slot and turn the kill into an entry on the diagonal.
  OnPrint(same, "A was nailed by A\n");
  ASSERT_EQ(same.count(), 2);
  EXPECT_EQ(same.names[1], "A");
  EXPECT_EQ(same.names[2], "A");
  EXPECT_EQ(same.killMatrix.at(2, 1), 1);
  EXPECT_EQ(same.stats[2].killsByWeapon[kNailgun], 1);
  EXPECT_EQ(same.stats[1].deathsByWeapon[kNailgun], 1);
  // With two slots of the same name a later lookup finds slot 2, so both this suicide and the next
  // kill go there and slot 1 keeps only its death.
  OnPrint(same, "A died\n");
  OnPrint(same, "C was nailed by A\n");
  EXPECT_EQ(same.count(), 3);
  EXPECT_EQ(same.stats[2].suicidesByCause[13], 1);
  EXPECT_EQ(same.killMatrix.at(2, 3), 1);
  EXPECT_EQ(same.stats[1].suicidesByCause[13], 0);
}

TEST(ApplyKillObituary, BooksEveryObituaryPastSixteenPlayers) {
  GameState state = FreshState();
  // Each line brings two new names, the victim first: pass i fills slots 2i + 1 and 2i + 2. The
  // last pass, i = 19, gives v19 slot 39 and k19 slot 40.
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    OnPrint(state, std::string("v").append(n).append(" was nailed by k").append(n).append("\n"));
  }
  ASSERT_EQ(state.count(), 40);
  EXPECT_EQ(state.names[39], "v19");
  EXPECT_EQ(state.names[40], "k19");
  EXPECT_EQ(state.killMatrix.at(40, 39), 1);
  EXPECT_EQ(state.stats[40].killsByWeapon[kNailgun], 1);
  EXPECT_EQ(Events(state).size(), 20u);
}

// The order in which the phrases are tried decides for a line that holds two of them (a name
// can hold a phrase), so the table built from the suicide causes keeps the order it always had.
TEST(ObituaryPhrase, TheTableKeepsItsOrder) {
  // Rows count from 0. For "X died, A eats B" the phrase " eats " in row 5 wins over " died" in
  // row 28, although " died" stands earlier in the line. Moving a row can therefore change how
  // such a line is booked.
  const char* const kOrder[] = {
      " was ax-murdered by ", " chewed on ", " ate 2 loads of ", " was nailed by ",
      " was punctured by ", " eats ", " rides ", " was gibbed by ", " accepts ",
      " was telefragged by ", "'s telefrag", " discharges into the water.",
      " tries to put the pin back in", " checks if his weapon is loaded",
      " becomes bored with life", " sleeps with the fishes", " sucks it down",
      " gulped a load of slime", " can't exist on slime alone", " burst into flames",
      " turned into hot slag", " visits the Volcano God", " blew up", " was squished",
      " fell to his death", " was spiked", " ate a lavaball", " tried to leave", " died",
      " suicides",
  };
  // Fatal so that the loop below doesn't ask for rows past the end of a shorter table.
  ASSERT_EQ(ObituaryPhraseCount(), std::size(kOrder));
  for (size_t row = 0; row < std::size(kOrder); ++row) EXPECT_EQ(ObituaryPhrase(row), kOrder[row]);
}

// Lines put together from pieces of phrases, names and odd bytes find the same first row, at the
// same place, as trying the table's phrases one after another.
TEST(FirstMatchingPhrase, AgreesWithTryingEveryPhraseInTurn) {
  // Whole phrases produce matches, and their halves produce near misses or join up into a phrase
  // across two pieces. The loose quotes, spaces and the deflection words add text that looks like
  // the edge of a phrase.
  std::vector<std::string> pieces = {"A", "Bob", " ", "'", "'s", "s", "Satan's power deflects ",
                                     "\n", "x y", "  "};
  for (size_t row = 0; row < ObituaryPhraseCount(); ++row) {
    const std::string phrase(ObituaryPhrase(row));
    pieces.push_back(phrase);
    pieces.push_back(phrase.substr(0, phrase.size() / 2));
    pieces.push_back(phrase.substr(phrase.size() / 2));
  }
  // A constant seed gives the same lines on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    // Joins 0 to 5 pieces, so empty lines occur too. The piece is picked from the higher bits
    // because the low bits of this kind of generator repeat in short cycles.
    for (uint32_t k = next() % 6; k > 0; --k) line += pieces[(next() >> 8) % pieces.size()];
    // Without a match the row is the phrase count and the position is npos. The loop below
    // overwrites expectedAt with every search, so it ends as npos again when no phrase is found.
    size_t expected = ObituaryPhraseCount();
    size_t expectedAt = std::string::npos;
    for (size_t row = 0; row < ObituaryPhraseCount(); ++row) {
      expectedAt = line.find(ObituaryPhrase(row));
      if (expectedAt != std::string::npos) {
        expected = row;
        break;
      }
    }
    const PhraseMatch match = FirstMatchingPhrase(line);
    ASSERT_EQ(match.row, expected) << line;
    ASSERT_EQ(match.at, expectedAt) << line;
  }
}

// Everything a booking touches, compared slot by slot.
void ExpectSameGame(const GameState& a, const GameState& b) {
  // Must hold before the slots are compared: the loops run up to a's count and use the same
  // indices in b.
  ASSERT_EQ(a.names, b.names);
  for (PlayerSlot slot = 1; slot <= a.count(); ++slot) {
    const PlayerStats& p = a.stats[slot];
    const PlayerStats& q = b.stats[slot];
    SCOPED_TRACE("slot " + std::to_string(slot));
    // Compares the whole array at once, including index 0. This relies on the members being real
    // arrays; sizeof a pointer would cover only its first bytes.
    EXPECT_EQ(0, std::memcmp(p.killsByWeapon, q.killsByWeapon, sizeof p.killsByWeapon));
    EXPECT_EQ(0, std::memcmp(p.deathsByWeapon, q.deathsByWeapon, sizeof p.deathsByWeapon));
    EXPECT_EQ(0, std::memcmp(p.suicidesByCause, q.suicidesByCause, sizeof p.suicidesByCause));
    EXPECT_EQ(0, std::memcmp(p.bestKillStreaks, q.bestKillStreaks, sizeof p.bestKillStreaks));
    EXPECT_EQ(0, std::memcmp(p.bestDeathStreaks, q.bestDeathStreaks, sizeof p.bestDeathStreaks));
    EXPECT_EQ(0, std::memcmp(p.multiKills, q.multiKills, sizeof p.multiKills));
    EXPECT_EQ(p.currentKillStreak, q.currentKillStreak);
    EXPECT_EQ(p.currentDeathStreak, q.currentDeathStreak);
    EXPECT_EQ(p.killStreakCount, q.killStreakCount);
    EXPECT_EQ(p.deathStreakCount, q.deathStreakCount);
    EXPECT_EQ(p.sameSecondKills, q.sameSecondKills);
    EXPECT_EQ(p.teamKills, q.teamKills);
    // Visits the diagonal as well, where suicides are counted, and through the outer loop both
    // directions of each pair.
    for (PlayerSlot other = 1; other <= a.count(); ++other) {
      EXPECT_EQ(a.killMatrix.at(slot, other), b.killMatrix.at(slot, other));
      EXPECT_EQ(a.telefragMatrix.at(slot, other), b.telefragMatrix.at(slot, other));
    }
  }
  const std::vector<KillEvent> x = Events(a);
  const std::vector<KillEvent> y = Events(b);
  ASSERT_EQ(x.size(), y.size());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].killer, y[i].killer);
    EXPECT_EQ(x[i].victim, y[i].victim);
    EXPECT_EQ(x[i].code, y[i].code);
    EXPECT_EQ(x[i].time, y[i].time);
  }
}

// Kept verdicts book exactly what judging every line afresh books: with players joining
// mid-game, a new name on both sides of a line, deflections, weapon hints, team kills, lines too
// long to keep and lines split over several prints.
TEST(ClassifyCompletedLine, KeptVerdictsBookWhatJudgingBooks) {
  // The names are picked to collide with the cutting rules: an empty one, "Satan" from the
  // deflection words, "x's", which is cut to "x" when it is the killer, and one with a space.
  const std::vector<std::string> names = {"A", "B", "", "Satan", "x's", "A B"};
  const std::vector<std::string> middles = {" was gibbed by ", " accepts ", " was telefragged by ",
                                            "'s telefrag", " died", " entered the game",
                                            " mows down a teammate", " loses another friend"};
  const std::vector<std::string> ends = {"", "'s rocket", "'s shaft"};
  uint32_t seed = 2024;
  // Returns a value from 0 to n - 1, so n must not be 0. The lowest 8 bits are dropped because
  // they vary least.
  auto next = [&seed](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int game = 0; game < 8; ++game) {
    GameState cached = FreshState();
    GameState fresh = FreshState();
    for (int n = 0; n < 3000; ++n) {
      std::string line;
      if (next(10) == 0) line += "Satan's power deflects ";
      // About one line in 32 uses a name from P0 to P5 instead, so new players still turn up after
      // many verdicts have been kept.
      line += next(32) == 0 ? "P" + std::to_string(next(6)) : names[next(names.size())];
      line += middles[next(middles.size())];
      line += names[next(names.size())];
      if (next(12) == 0) line += std::string(60, 'z');
      line += ends[next(ends.size())] + "\n";
      const int32_t time = game * 1000 + n / 3;
      // The split may fall at either end: at 0 the first print is empty, at line.size() the second
      // is empty and comes after the line has been completed.
      const size_t cut = next(line.size() + 1);
      // Only the fresh game loses its kept verdicts before each line. The cached one collects them
      // through the whole game, so a verdict that went stale shows up as a difference.
      fresh.obituaryCache.Clear();
      for (GameState* state : {&cached, &fresh}) {
        state->gameClock = time;
        OnPrint(*state, std::string_view(line).substr(0, cut));
        OnPrint(*state, std::string_view(line).substr(cut));
      }
    }
    ExpectSameGame(cached, fresh);
    // Failures in ExpectSameGame don't end this test by themselves. Stopping here keeps the
    // remaining games from adding to the output.
    if (HasFailure()) return;
  }
}

TEST(LastWord, TextAfterTheLastSpace) {
  // Text without a space is returned whole, and text ending in a space gives an empty word.
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"A accepts B's shaft", "shaft"}, {"nospace", "nospace"}, {"ends with space ", ""},
      {"", ""},                         {" lead", "lead"},      {"two  spaces", "spaces"},
  };
  for (const auto& [line, word] : kCases) EXPECT_EQ(LastWord(line), word) << line;
}

}  // namespace
}  // namespace analyzer
