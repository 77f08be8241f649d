// Helpers of the report tests: hand-built game states, captured output and expected texts written
// the way a code page 437 screen shows them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/figures.h"
#include "report/graph_counts.h"
#include "stats/game_state.h"
#include "support/files.h"

namespace analyzer::testing {

// A state with these players in slots 1..n, report order 1..n, empty tables and an empty log.
inline GameState MakeState(const std::vector<std::string>& names) {
  GameState state;
  for (const std::string& name : names) {
    state.names.push_back(name);
    state.stats.emplace_back();
  }
  const int32_t n = state.count();
  for (SlotMatrix* m : {&state.killMatrix, &state.telefragMatrix}) {
    m->size = n;
    m->cells.clear();
  }
  state.playerOrder.assign(static_cast<size_t>(n + 1), 0);
  for (int32_t i = 1; i <= n; ++i) state.playerOrder[i] = i;
  state.graphTimeUnit = 1;
  state.killLog.blocks.emplace_back(1);
  state.killLog.head = state.killLog.tail = &state.killLog.blocks[0][0];
  return state;
}

// A level of these names, protocol and game clock span, with nothing else known.
inline Level MakeLevel(std::string mapFile, std::string title, int32_t version, int32_t start,
                       int32_t end) {
  Level level;
  level.mapFile = std::move(mapFile);
  level.title = std::move(title);
  level.version = version;
  level.start = start;
  level.end = end;
  return level;
}

// The figures of a state as the report reads them.
inline GameFigures FiguresOf(const GameState& state) {
  return BuildFigures(state, GraphCounts(state), DemoFacts());
}

// The place of a slot's player in the figures' players.
inline size_t IndexOf(const GameFigures& g, PlayerSlot slot) {
  for (size_t i = 0; i < g.players.size(); ++i) {
    if (g.players[i].slot == slot) return i;
  }
  return g.players.size();
}

// Counts by slot (entry 0 unused) as counts by place in the state's report order.
inline std::vector<int32_t> ByPlace(const GameState& state, const std::vector<int32_t>& bySlot) {
  std::vector<int32_t> byPlace;
  for (int32_t i = 1; i <= state.count(); ++i) byPlace.push_back(bySlot[state.playerOrder[i]]);
  return byPlace;
}

// The model's level of these names, protocol and game clock span, with nothing else known.
inline LevelFigures LevelOf(std::string mapFile, std::string title, int32_t protocol,
                            int32_t start, int32_t end) {
  LevelFigures level;
  level.mapFile = std::move(mapFile);
  level.title = std::move(title);
  level.protocol = protocol;
  level.start = start;
  level.end = end;
  return level;
}

// The facts of a demo file of this path, size and blocks, named after the path's last part.
inline DemoFacts DemoOf(std::string file, int64_t bytes, int64_t blocks, bool complete) {
  DemoFacts demo;
  demo.name = file.substr(file.rfind('/') + 1);
  demo.file = std::move(file);
  demo.bytes = bytes;
  demo.blocks = blocks;
  demo.complete = complete;
  return demo;
}

// Replaces the kill log of the state with these events, in this order.
inline void SetKillLog(GameState& state, const std::vector<KillEvent>& events) {
  std::vector<KillEvent> nodes(events.size() + 1);
  for (size_t i = 0; i < events.size(); ++i) nodes[i + 1] = events[i];
  state.killLog.blocks.clear();
  state.killLog.blocks.push_back(std::move(nodes));
  std::vector<KillEvent>& block = state.killLog.blocks[0];
  for (size_t i = 0; i + 1 < block.size(); ++i) block[i].next = &block[i + 1];
  block.back().next = nullptr;
  state.killLog.head = &block.front();
  state.killLog.tail = &block.back();
}

// The bytes that `write` puts into a report file written in `view`.
inline std::string Capture(const std::function<void(demotools::TextOutput&)>& write,
                           demotools::TextView view = demotools::TextView::kCodePage437) {
  return demotools::CollectText(write, view);
}

// The file bytes of a text written with "\n" line ends and the screen pictures of the graph
// bytes: medium shade 177, light shade 176, smiling face 2, middle dot 250.
inline std::string FileBytes(std::string_view text) {
  static const std::pair<std::string_view, char> kPictures[] = {
      {"\u2592", '\xB1'}, {"\u2591", '\xB0'}, {"\u263B", '\x02'}, {"\u00B7", '\xFA'}};
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      bytes += "\r\n";
      ++i;
      continue;
    }
    bool picture = false;
    for (const auto& [glyph, byte] : kPictures) {
      if (text.substr(i, glyph.size()) == glyph) {
        bytes += byte;
        i += glyph.size();
        picture = true;
        break;
      }
    }
    if (!picture) bytes += text[i++];
  }
  return bytes;
}

// The lines of file bytes, without their CR LF ends.
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// Sets the three best streaks, longest first.
inline void SetBest(int32_t (&best)[kBestStreaks + 1], int32_t first, int32_t second, int32_t third) {
  best[1] = first;
  best[2] = second;
  best[3] = third;
}

// The two-player game of the report examples, 605 seconds long: Alice (12 kills, 5 deaths,
// 1 suicide) and Bob (5 kills, 12 deaths). Bob stands in slot 1 and Alice in slot 2, so that the
// report order, Alice first, differs from the slot order. Alice's deaths are those of her section
// example, so Bob's kills are 2 shotgun, 2 rocket and 1 rocket gib kills, and his gib cell is 33%.
inline GameState ExampleGame() {
  GameState state = MakeState({"Bob", "Alice"});
  constexpr PlayerSlot kBob = 1;
  constexpr PlayerSlot kAlice = 2;
  state.playerOrder = {0, kAlice, kBob};
  state.gameClock = 605;
  state.graphTimeUnit = 10;

  PlayerStats& a = state.stats[kAlice];
  a.killsByWeapon[kShotgun] = 1;
  a.killsByWeapon[kNailgun] = 2;
  a.killsByWeapon[kPerforator] = 1;
  a.killsByWeapon[kGrenades] = 2;
  a.killsByWeapon[kGrenadeGibs] = 1;
  a.killsByWeapon[kRockets] = 3;
  a.killsByWeapon[kRocketGibs] = 2;
  a.deathsByWeapon[kShotgun] = 2;
  a.deathsByWeapon[kRockets] = 2;
  a.deathsByWeapon[kRocketGibs] = 1;
  a.suicidesByCause[2] = 1;  // rode his own rocket
  a.multiKills[kRockets][1] = 1;
  SetBest(a.bestKillStreaks, 4, 3, 2);
  SetBest(a.bestDeathStreaks, 2, 2, 1);
  a.killStreakCount = 5;   // 4, 3, 2, 2, 1
  a.deathStreakCount = 4;  // 2, 2, 1, 1
  a.totalKills = a.allKills = 12;
  a.totalDeaths = 5;
  a.totalSuicides = 1;
  a.allDeaths = 6;
  a.finalScore = 11;
  a.killDeathDifference = 6;
  a.killDeathRatio = 12.0 / 6;
  a.averageKillStreak = 12.0 / 5;
  a.averageDeathStreak = 6.0 / 4;
  a.killsPerMinute = 12.0 / 605 * 60;
  a.deathsPerMinute = 6.0 / 605 * 60;

  PlayerStats& b = state.stats[kBob];
  b.killsByWeapon[kShotgun] = 2;
  b.killsByWeapon[kRockets] = 2;
  b.killsByWeapon[kRocketGibs] = 1;
  b.deathsByWeapon[kShotgun] = 1;
  b.deathsByWeapon[kNailgun] = 2;
  b.deathsByWeapon[kPerforator] = 1;
  b.deathsByWeapon[kGrenades] = 2;
  b.deathsByWeapon[kGrenadeGibs] = 1;
  b.deathsByWeapon[kRockets] = 3;
  b.deathsByWeapon[kRocketGibs] = 2;
  SetBest(b.bestKillStreaks, 2, 1, 1);
  SetBest(b.bestDeathStreaks, 4, 3, 2);
  b.killStreakCount = 4;   // 2, 1, 1, 1
  b.deathStreakCount = 5;  // 4, 3, 2, 2, 1
  b.totalKills = b.allKills = 5;
  b.totalDeaths = b.allDeaths = 12;
  b.finalScore = 5;
  b.killDeathDifference = -7;
  b.killDeathRatio = 5.0 / 12;
  b.averageKillStreak = 5.0 / 4;
  b.averageDeathStreak = 12.0 / 5;
  b.killsPerMinute = 5.0 / 605 * 60;
  b.deathsPerMinute = 12.0 / 605 * 60;

  state.killMatrix.at(kAlice, kBob) = 12;
  state.killMatrix.at(kAlice, kAlice) = 1;
  state.killMatrix.at(kBob, kAlice) = 5;
  return state;
}

}  // namespace analyzer::testing
