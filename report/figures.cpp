#include "report/figures.h"

#include <algorithm>

#include "report/cells.h"

namespace analyzer {
namespace {

constexpr std::string_view kWeaponKeys[kWeaponCodes + 1] = {
    "",           "axe",     "shotgun",     "double_barrel", "nailgun",
    "perforator", "grenades", "grenade_gibs", "rockets",     "rocket_gibs",
    "lightning",  "lightning_discharge", "telefrag",
};

// In the order of the report's suicide lines.
constexpr std::string_view kSuicideCauseKeys[kSuicideCauses + 1] = {
    "",
    "own_grenade",    // ate your own grenade
    "own_rocket",     // rode your own rocket
    "discharge",      // zapped yourself underwater
    "drowned",
    "slimed",
    "lava",           // hardboiled
    "blown_up",
    "squished",
    "fell",           // fell to your death
    "trap",           // spiked by a trap
    "lavaball",
    "exit",           // tried to change levels
    "random",         // a random death
    "suicide",        // commited suicide
    "reverse_telefrag",
};

std::array<int32_t, kBestStreaks> Best(const int32_t (&best)[kBestStreaks + 1]) {
  std::array<int32_t, kBestStreaks> out{};
  for (int i = 0; i < kBestStreaks; ++i) out[static_cast<size_t>(i)] = best[i + 1];
  return out;
}

PlayerFigures Player(const GameState& state, const GraphCounts& counts, PlayerSlot slot) {
  const PlayerStats& p = state.stats[slot];
  PlayerFigures f;
  f.slot = slot;
  f.name = state.names[slot];
  f.frags = p.totalKills;
  f.deaths = p.totalDeaths;
  f.suicides = p.totalSuicides;
  f.score = p.finalScore;
  f.deathsAll = p.allDeaths;
  f.killDeathDifference = p.killDeathDifference;
  f.killDeathRatio = p.killDeathRatio;
  f.killsPerMinute = p.killsPerMinute;
  f.deathsPerMinute = p.deathsPerMinute;
  const int32_t explosive = ExplosiveKills(p);
  if (explosive != 0) f.gibPercent = static_cast<double>(GibKills(p)) * 100 / explosive;
  f.bestKillStreaks = Best(p.bestKillStreaks);
  f.bestDeathStreaks = Best(p.bestDeathStreaks);
  f.averageKillStreak = p.averageKillStreak;
  f.averageDeathStreak = p.averageDeathStreak;
  for (int code = 1; code <= kWeaponCodes; ++code) {
    f.weapons[static_cast<size_t>(code - 1)] = WeaponFiguresOf(p, code);
  }
  const auto players = static_cast<size_t>(state.count());
  f.killsOf = PlaceCounts(players);
  f.telefragsOf = PlaceCounts(players);
  for (size_t i = 0; i < players; ++i) {
    const PlayerSlot other = state.playerOrder[i + 1];
    f.killsOf.Append(i, state.killMatrix.at(slot, other));
    f.telefragsOf.Append(i, state.telefragMatrix.at(slot, other));
  }
  for (int cause = 1; cause <= kSuicideCauses; ++cause) {
    if (p.suicidesByCause[cause] != 0) f.suicideCauses.emplace_back(cause, p.suicidesByCause[cause]);
  }
  f.teamKills = p.teamKills;
  if (static_cast<size_t>(slot) < state.clientSlotOf.size()) {
    const int32_t client = state.clientSlotOf[slot];
    if (client >= 0 && static_cast<size_t>(client) < state.clientScores.size()) {
      const ClientScore& score = state.clientScores[static_cast<size_t>(client)];
      f.server = ServerFigures{score.frags, score.colors};
    }
  }
  counts.of(slot).ForEachWithEvents(
      [&](int64_t column, const Bucket& b) { f.timeline.push_back({column, b}); });
  return f;
}

EventFigures Event(const KillEvent& e, const std::vector<int32_t>& indexOf) {
  EventFigures f;
  f.time = e.time;
  f.level = e.level;
  f.code = e.code;
  if (IsTeamKill(e)) {
    f.kind = EventKind::kTeamKill;
    f.player = indexOf[static_cast<size_t>(e.killer)];
  } else if (e.killer == 0) {
    f.kind = EventKind::kSuicide;
    f.player = indexOf[static_cast<size_t>(e.victim)];
  } else {
    f.kind = EventKind::kKill;
    f.player = indexOf[static_cast<size_t>(e.killer)];
    f.victim = indexOf[static_cast<size_t>(e.victim)];
  }
  return f;
}

}  // namespace

int32_t PlaceCounts::operator[](size_t index) const {
  auto it = std::lower_bound(held_.begin(), held_.end(), index,
                             [](const Held& h, size_t i) { return h.index < i; });
  return it != held_.end() && it->index == index ? it->count : 0;
}

void PlaceCounts::Append(size_t index, int32_t count) {
  if (count != 0) held_.push_back({index, count});
}

std::vector<int32_t> PlaceCounts::ToVector() const {
  std::vector<int32_t> counts(size_, 0);
  for (const Held& h : held_) counts[h.index] = h.count;
  return counts;
}

WeaponFigures WeaponFiguresOf(const PlayerStats& p, int code) {
  WeaponFigures w;
  w.kills = p.killsByWeapon[code];
  w.deaths = p.deathsByWeapon[code];
  w.doubles = p.multiKills[code][1];
  w.triples = p.multiKills[code][2];
  for (int n = 3; n <= kBurstColumns; ++n) w.quadPlus = AddCounts(w.quadPlus, p.multiKills[code][n]);
  return w;
}

int32_t GibKills(const PlayerStats& p) {
  return AddCounts(p.killsByWeapon[kGrenadeGibs], p.killsByWeapon[kRocketGibs]);
}

int32_t ExplosiveKills(const PlayerStats& p) {
  return AddCounts(AddCounts(GibKills(p), p.killsByWeapon[kGrenades]), p.killsByWeapon[kRockets]);
}

std::string_view WeaponKey(int code) {
  if (code < 1 || code > kWeaponCodes) return {};
  return kWeaponKeys[code];
}

std::string_view SuicideCauseKey(int cause) {
  if (cause < 1 || cause > kSuicideCauses) return {};
  return kSuicideCauseKeys[cause];
}

GameFigures BuildFigures(const GameState& state, const GraphCounts& counts, DemoFacts demo) {
  GameFigures g;
  g.demo = std::move(demo);
  for (const Level& level : state.levels) {
    g.levels.push_back({level.mapFile, level.title, level.version, level.start, level.end});
  }
  g.length = state.gameClock;
  if (state.cutoff > 0) g.cutoff = state.cutoff;
  g.timeUnit = state.graphTimeUnit;
  g.columns = counts.columns();

  const int32_t count = state.count();
  std::vector<int32_t> indexOf(static_cast<size_t>(count) + 1, -1);  // [slot]
  for (int32_t i = 1; i <= count; ++i) {
    indexOf[static_cast<size_t>(state.playerOrder[i])] = i - 1;
    g.players.push_back(Player(state, counts, state.playerOrder[i]));
  }
  if (state.killLog.head != nullptr) {
    size_t events = 0;
    for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) ++events;
    g.events.reserve(events);
    for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
      g.events.push_back(Event(*e, indexOf));
    }
  }
  return g;
}

void AddItemFigures(GameFigures& figures, std::vector<LevelItems> levels) {
  for (size_t i = 0; i < levels.size() && i < figures.levels.size(); ++i) {
    figures.levels[i].items = std::move(levels[i]);
  }
}

}  // namespace analyzer
