#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

#include "report/test_state.h"
#include "tests/utf8_lines.h"

namespace analyzer {
namespace {

using demotools::TextView;
using testing::Capture;

constexpr PlayerSlot kBob = 1;
constexpr PlayerSlot kAlice = 2;

KillEvent Event(PlayerSlot killer, PlayerSlot victim, uint8_t code, int32_t time) {
  KillEvent e;
  e.killer = killer;
  e.victim = victim;
  e.code = code;
  e.time = time;
  return e;
}

// The example game with every graph glyph in Alice's graph (kills, deaths, a suicide, a grid
// row at the fifth level) and a telefrag of Bob, under the names given.
GameState GameWithNames(const std::string& bob, const std::string& alice) {
  GameState state = testing::ExampleGame();
  state.names[kBob] = bob;
  state.names[kAlice] = alice;
  std::vector<KillEvent> events;
  for (int i = 0; i < 5; ++i) events.push_back(Event(kAlice, kBob, kRockets, 100));
  events.push_back(Event(kBob, kAlice, kShotgun, 200));
  events.push_back(Event(0, kAlice, 2, 300));
  testing::SetKillLog(state, events);
  state.stats[kAlice].killsByWeapon[kTelefrag] = 1;
  state.telefragMatrix.at(kAlice, kBob) = 1;
  return state;
}

std::string Report(const GameState& state, TextView view) {
  return Capture([&](demotools::TextOutput& out) { WriteReport(state, out); }, view);
}

// The UTF-8 view holds the code page 437 report line for line: LF for CR LF, one character for
// every byte, so every column stays where it was. With plain names, only the graph glyphs differ.
TEST(ReportView, Utf8ViewKeepsEveryLineAndColumn) {
  for (const auto& [bob, alice] : {std::pair<std::string, std::string>{"Bob", "Alice"},
                                   {"\xc2\xef\xe2", "\x90\xc1\x91lice\x8a\x12"}}) {
    const GameState state = GameWithNames(bob, alice);
    const std::string bytes = Report(state, TextView::kCodePage437);
    const std::string utf8 = Report(state, TextView::kUtf8);
    EXPECT_EQ(utf8_testing::Utf8ViewMismatch(bytes, utf8), "");
    for (const char* glyph : {"\u2592", "\u2591", "\u263b", "\u00b7"}) {
      EXPECT_NE(utf8.find(glyph), std::string::npos) << glyph;
    }
    if (bob == "Bob") {
      EXPECT_EQ(testing::FileBytes(utf8), bytes);
    }
  }
}

TEST(ReportView, Utf8ViewShowsTheNamesReadable) {
  const GameState state = GameWithNames("\xc2\xef\xe2", "\x90\xc1\x91lice\x8a\x12");
  const std::string utf8 = Report(state, TextView::kUtf8);
  for (const char* line : {
           "\n|[A]lice_0         | 12   5   1| 11|",  // summary row
           "\n| Names            |[A]|Bob|\n",        // kill matrix heading
           "\n[A]lice_0             12   5   1   11",  // player totals
           "\n|Bob |\n",                              // opponent table
           "\nYou telefragged Bob once.\n",
       }) {
    EXPECT_NE(utf8.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace analyzer
