/*
 * Flattens a finished game state into the plain values the reports read. BuildFigures copies the
 * levels with their match spans, then numbers the players by playerOrder; the slot-to-index table
 * made there translates the slots of the kill log. One pass over the log books the events through
 * LevelBuilder, which must finish a level before the next one starts, because its lookup of places
 * serves one level at a time. AddItemFigures fills levels that already exist, so it has to run
 * after BuildFigures.
 */
#include "report/figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "report/cells.h"

namespace analyzer {
namespace {

// Entry 0 is a filler, so that a weapon code indexes the table directly.
constexpr std::string_view kWeaponKeys[kWeaponCodes + 1] = {
    "",           "axe",     "shotgun",     "double_barrel", "nailgun",
    "perforator", "grenades", "grenade_gibs", "rockets",     "rocket_gibs",
    "lightning",  "lightning_discharge", "telefrag",
};

std::array<int32_t, kBestStreaks> Best(const int32_t (&best)[kBestStreaks + 1]) {
  std::array<int32_t, kBestStreaks> out{};
  // The source counts its streaks from 1: best[1] moves to out[0], and best[0] is not read.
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
  f.bestKillStreaks = Best(p.bestKillStreaks);
  f.bestDeathStreaks = Best(p.bestDeathStreaks);
  f.averageKillStreak = p.averageKillStreak;
  f.averageDeathStreak = p.averageDeathStreak;
  for (int code = 1; code <= kWeaponCodes; ++code) {
    f.weapons[static_cast<size_t>(code - 1)] = WeaponFiguresOf(p, code);
  }
  // Reads f.weapons, so it must follow the loop above. With 3 gib kills among 12 explosive kills
  // the share is 3 * 100 / 12 = 25; without explosive kills gibPercent stays empty instead of
  // dividing by zero.
  const int32_t explosive = ExplosiveKills(f);
  if (explosive != 0) f.gibPercent = static_cast<double>(GibKills(f)) * 100 / explosive;
  const auto players = static_cast<size_t>(state.count());
  f.killsOf = PlaceCounts(players);
  f.telefragsOf = PlaceCounts(players);
  for (size_t i = 0; i < players; ++i) {
    // playerOrder counts from 1 and the places from 0. Walking it in report order also gives
    // Append the ascending places it needs.
    const PlayerSlot other = state.playerOrder[i + 1];
    f.killsOf.Append(i, state.killMatrix.at(slot, other));
    f.telefragsOf.Append(i, state.telefragMatrix.at(slot, other));
  }
  for (int cause = 1; cause <= kSuicideCauses; ++cause) {
    if (p.suicidesByCause[cause] != 0) f.suicideCauses.emplace_back(cause, p.suicidesByCause[cause]);
  }
  f.teamKills = p.teamKills;
  // A slot past the table, a negative client or a client past the scoreboard each leave f.server
  // empty.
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
  f.levelTime = e.levelTime;
  f.block = e.block;
  f.level = e.level;
  f.code = e.code;
  // The tests run in the same order as in LevelBuilder::Book; keep the two in step, or the event
  // list and the level figures will disagree. Only a plain kill sets victim, which otherwise stays
  // -1.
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

MatchEndKind EndKindOf(MatchEnd end) {
  switch (end) {
    case MatchEnd::kIntermission: return MatchEndKind::kIntermission;
    case MatchEnd::kFinale: return MatchEndKind::kFinale;
    case MatchEnd::kLevelEnd: break;
  }
  return MatchEndKind::kLevelEnd;
}

// The level's match span on its own clock, cut at the game's cutoff.
void SetMatchSpan(const Level& level, int32_t cutoff, LevelFigures& f) {
  // For a level without a Time this is the whole result: the span stays 0 to 0 with the default
  // end kind.
  f.matchEndClock = level.end;
  if (!level.timed) return;
  f.firstTime = level.firstTime;
  f.lastTime = level.lastTime;
  if (level.firstTime > kRecordedFromAfter) f.recordedFrom = level.firstTime;
  f.matchStart = level.firstTime;
  // Keeps the span from running backwards, which the clamp below also relies on: its lower bound
  // must not exceed its upper one.
  f.matchEnd = std::max(level.matchEndTime, level.firstTime);
  f.matchEndKind = EndKindOf(level.matchEnd);
  f.matchEndClock = level.matchEndClock;
  if (cutoff > 0 && f.matchEndClock > cutoff) {
    // Moves the cutoff from the game clock to the level's clock. With start 600 and a first Time
    // of 2.5 the offset is 598, so a cutoff of 900 becomes 302.
    f.matchEnd = std::clamp(cutoff - f.clockOffset(), f.matchStart, f.matchEnd);
    f.matchEndKind = MatchEndKind::kCutoff;
    // A level that starts after the cutoff gets an empty span: with cutoff 900 and start 1000 the
    // clamp yields matchStart, and the end clock is 1000.
    f.matchEndClock = std::max(cutoff, level.start);
  }
}

// Counts per minute of the span; none for an empty span.
std::optional<double> PerMinute(int32_t count, double seconds) {
  // The negated comparison also turns away a NaN length. 12 kills in 300 seconds give 12 * 60 /
  // 300 = 2.4.
  if (!(seconds > 0)) return std::nullopt;
  return count * 60.0 / seconds;
}

// Builds every level's players, winners and teams from the log, whose events come in level
// order, and the level's final scoreboard.
class LevelBuilder {
 public:
  // The name keys are views and indexOf_ is a reference, so the names and the table must outlive
  // the builder unchanged. Players who share a name are gathered under one key.
  LevelBuilder(const GameState& state, const std::vector<int32_t>& indexOf) : indexOf_(indexOf) {
    for (PlayerSlot slot = 1; slot <= state.count(); ++slot) {
      slotsOfName_[state.names[static_cast<size_t>(slot)]].push_back(slot);
    }
  }

  // The record of the player in `slot` on the level being built, created when new.
  LevelPlayerFigures& Of(LevelFigures& level, PlayerSlot slot) {
    const int32_t index = indexOf_[static_cast<size_t>(slot)];
    // Proposes the next free place and uses it only for a new player. Places are stored rather
    // than pointers because level.players may reallocate as it grows; for the same reason a
    // returned reference holds only until the next call of Of.
    const auto [it, added] = placeOf_.try_emplace(index, level.players.size());
    if (added) level.players.emplace_back().player = index;
    return level.players[it->second];
  }

  void Book(LevelFigures& level, const KillEvent& e) {
    if (IsTeamKill(e)) {
      // Books the killer alone: no frag and no death is counted.
      ++Of(level, e.killer).teamKills;
    } else if (e.killer == 0) {
      LevelPlayerFigures& p = Of(level, e.victim);
      ++p.suicides;
      // Such a suicide is in both counts, so expectedServerFrags loses 2 for it: one through the
      // score, one on its own.
      if (e.code == kKillCommand) ++p.killCommandSuicides;
    } else {
      ++Of(level, e.killer).frags;
      ++Of(level, e.victim).deaths;
    }
  }

  // Completes the level once its events are booked.
  void Finish(const Level& source, LevelFigures& level) {
    // The players the final scoreboard names: for each player the lowest slot with the name.
    for (size_t client = 0; client < source.scoreboard.size(); ++client) {
      const ClientScore& score = source.scoreboard[client];
      if (!score.named) continue;
      const auto found = slotsOfName_.find(score.name);
      if (found == slotsOfName_.end()) continue;
      // Each player with this name gets the entry, and Of creates a record for one without an
      // event on the level.
      for (PlayerSlot slot : found->second) {
        LevelPlayerFigures& p = Of(level, slot);
        if (!p.server) p.server = ServerFigures{score.frags, score.colors};
      }
    }
    // The sort below moves the records and the next level starts an empty list, so the stored
    // places must not survive this level.
    placeOf_.clear();
    const double seconds = level.matchLength();
    for (LevelPlayerFigures& p : level.players) {
      p.score = p.frags - p.suicides;
      // With 10 frags, 3 suicides, 1 of them by the kill command, and 2 team kills, the score is 7
      // and this is 7 - 1 - 2 = 4.
      p.expectedServerFrags = p.score - p.killCommandSuicides - p.teamKills;
      p.killsPerMinute = PerMinute(p.frags, seconds);
      p.deathsPerMinute = PerMinute(p.deaths + p.suicides, seconds);
    }
    std::stable_sort(level.players.begin(), level.players.end(),
                     [](const LevelPlayerFigures& a, const LevelPlayerFigures& b) {
                       if (StandingValue(a) != StandingValue(b)) {
                         return StandingValue(a) > StandingValue(b);
                       }
                       if (a.frags != b.frags) return a.frags > b.frags;
                       // A player has one record per level, so the index settles every remaining
                       // tie.
                       return a.player < b.player;
                     });
    for (const LevelPlayerFigures& p : level.players) {
      // The sort put equal standings side by side, so the first different value ends the winners.
      // Without players the body never runs and front() is not called.
      if (StandingValue(p) != StandingValue(level.players.front())) break;
      level.winners.push_back(p.player);
    }
    // Must follow the sort, from which the teams' members take their order.
    level.teams = Teams(level);
  }

 private:
  // The teams of a level whose players show two or more bottom colours, when team play is
  // evident: a team kill, or most coloured players sharing their colour with another (in a free
  // for all of seven, two who happen to wear the same colour make no teams).
  static std::vector<TeamFigures> Teams(const LevelFigures& level) {
    // Ordered by colour, so that after the stable sort teams equal in both keys stand with the
    // lower colour first.
    std::map<uint8_t, TeamFigures> byColor;
    int32_t teamKills = 0;
    for (const LevelPlayerFigures& p : level.players) {
      // Added before the scoreboard check: a team kill by a player without a scoreboard entry is
      // still evidence of team play.
      teamKills += p.teamKills;
      if (!p.server) continue;
      // Keeps the bottom colour only: 0x4d gives 13.
      const auto color = static_cast<uint8_t>(p.server->colors & 0x0f);
      TeamFigures& team = byColor[color];
      team.color = color;
      team.members.push_back(p.player);
      team.frags += p.frags;
      team.score += p.score;
      team.serverFrags += p.server->frags;
      team.teamKills += p.teamKills;
    }
    size_t coloured = 0;
    size_t sharing = 0;
    for (const auto& entry : byColor) {
      const size_t members = entry.second.members.size();
      coloured += members;
      if (members > 1) sharing += members;
    }
    // Of seven coloured players, 2 sharing a colour give 4 <= 7 and no teams, while 4 sharing give
    // 8 > 7 and teams. A team kill waives this majority, but not the need for two colours.
    if (byColor.size() < 2 || (teamKills == 0 && 2 * sharing <= coloured)) return {};
    std::vector<TeamFigures> teams;
    for (auto& entry : byColor) teams.push_back(std::move(entry.second));
    std::stable_sort(teams.begin(), teams.end(), [](const TeamFigures& a, const TeamFigures& b) {
      if (a.serverFrags != b.serverFrags) return a.serverFrags > b.serverFrags;
      return a.score > b.score;
    });
    return teams;
  }

  const std::vector<int32_t>& indexOf_;
  std::unordered_map<std::string_view, std::vector<PlayerSlot>> slotsOfName_;
  std::unordered_map<int32_t, size_t> placeOf_;  // player index -> place in the level's players
};

}  // namespace

int32_t StandingValue(const LevelPlayerFigures& p) { return p.server ? p.server->frags : p.score; }

bool ServerFragsDiffer(const LevelPlayerFigures& p) {
  return p.server && p.server->frags != p.expectedServerFrags;
}

const LevelPlayerFigures* FindLevelPlayer(const LevelFigures& level, int32_t index) {
  for (const LevelPlayerFigures& p : level.players) {
    if (p.player == index) return &p;
  }
  return nullptr;
}

int32_t PlaceCounts::operator[](size_t index) const {
  // The search needs held_ in ascending order. With places 2 and 5 held, asking for 3 lands on 5,
  // whose index differs, so the count is 0.
  auto it = std::lower_bound(held_.begin(), held_.end(), index,
                             [](const Held& h, size_t i) { return h.index < i; });
  return it != held_.end() && it->index == index ? it->count : 0;
}

void PlaceCounts::Append(size_t index, int32_t count) {
  // The caller keeps index ascending and below size(); the lookup relies on the first, ToVector on
  // the second.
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
  // Column n counts bursts of n + 1 kills, so 3 and up are the bursts of four or more.
  for (int n = 3; n <= kBurstColumns; ++n) w.quadPlus = AddCounts(w.quadPlus, p.multiKills[code][n]);
  return w;
}

int32_t GibKills(const PlayerFigures& p) {
  return AddCounts(WeaponOf(p, kGrenadeGibs).kills, WeaponOf(p, kRocketGibs).kills);
}

int32_t ExplosiveKills(const PlayerFigures& p) {
  return AddCounts(AddCounts(GibKills(p), WeaponOf(p, kGrenades).kills), WeaponOf(p, kRockets).kills);
}

std::string_view WeaponKey(int code) {
  if (code < 1 || code > kWeaponCodes) return {};
  return kWeaponKeys[code];
}

std::string_view SuicideCauseKey(int cause) {
  const SuicideCauseRow* row = SuicideCauseRowOf(cause);
  return row ? row->key : std::string_view();
}

GameFigures BuildFigures(const GameState& state, const GraphCounts& counts, DemoFacts demo,
                         bool withEvents) {
  GameFigures g;
  g.demo = std::move(demo);
  for (const Level& level : state.levels) {
    LevelFigures& f = g.levels.emplace_back();
    f.mapFile = level.mapFile;
    f.title = level.title;
    f.protocol = level.version;
    f.maxClients = level.maxClients;
    f.gameType = level.gameType;
    f.start = level.start;
    f.end = level.end;
    // Needs f.start already set, because clockOffset() reads it.
    SetMatchSpan(level, state.cutoff, f);
  }
  g.length = state.gameClock;
  if (state.cutoff > 0) g.cutoff = state.cutoff;
  g.timeUnit = state.graphTimeUnit;
  g.columns = counts.columns();

  const int32_t count = state.count();
  // Slots count from 1, hence the extra entry, and entry 0 stays -1. If playerOrder[1] is slot 3,
  // indexOf[3] becomes 0.
  std::vector<int32_t> indexOf(static_cast<size_t>(count) + 1, -1);  // [slot]
  for (int32_t i = 1; i <= count; ++i) {
    indexOf[static_cast<size_t>(state.playerOrder[i])] = i - 1;
    g.players.push_back(Player(state, counts, state.playerOrder[i]));
  }
  LevelBuilder levels(state, indexOf);
  size_t built = 0;  // levels before this one are complete
  auto finishUpTo = [&](size_t level) {
    // Also finishes levels that had no events: when an event of level 3 follows one of level 1,
    // places 0 and 1 are completed here.
    for (; built < level && built < g.levels.size(); ++built) {
      levels.Finish(state.levels[built], g.levels[built]);
    }
  };
  if (state.killLog.head != nullptr) {
    if (withEvents) {
      size_t events = 0;
      // The entries begin after the head node. Counting them first lets the vector be allocated
      // once.
      for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) ++events;
      g.events.reserve(events);
    }
    for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
      if (withEvents) g.events.push_back(Event(*e, indexOf));
      // An event outside the known levels stays in g.events but counts for no level's figures.
      if (e->level == 0 || e->level > g.levels.size()) continue;
      finishUpTo(size_t{e->level} - 1);
      levels.Book(g.levels[size_t{e->level} - 1], *e);
    }
  }
  // Finishes the last booked level and those after it. It also runs for an empty log, so that
  // players known only from a scoreboard are still listed.
  finishUpTo(g.levels.size());
  return g;
}

void AddItemFigures(GameFigures& figures, std::vector<LevelItems> levels) {
  // Stops at the shorter list; surplus entries are dropped.
  for (size_t i = 0; i < levels.size() && i < figures.levels.size(); ++i) {
    figures.levels[i].items = std::move(levels[i]);
  }
}

void AddRecorderFigures(GameFigures& figures,
                        const std::vector<std::vector<ViewedPlayer>>& levels) {
  for (size_t level = 0; level < levels.size(); ++level) {
    for (const ViewedPlayer& player : levels[level]) {
      // Place 0 becomes level 1. The entries are appended, so a second call would add to those of
      // the first.
      figures.recorder.push_back({static_cast<int32_t>(level + 1), player});
    }
  }
}

}  // namespace analyzer
