// Every figure of a finished game as plain values: the demo, its levels, the game's length and
// graph unit, each player's figures in report order, and the kill log. The text report, the JSON
// report and the HTML page are all written from this one model, which takes the derived figures
// of the analyzer's state as they are. Each level is also a game of its own: its match span, its
// players' figures counted from the kill log's events of that level, the server's scoreboard at
// its end, its winners and its teams; the text report shows none of these.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/graph_counts.h"
#include "stats/game_state.h"
#include "stats/items.h"
#include "stats/recorder.h"

namespace analyzer {

// What the run knows of the demo file itself.
struct DemoFacts {
  std::string file;       // the demo's path as it was found on disk
  std::string name;       // the file's name without its directories
  std::string sha256;     // the digest of the file's bytes, 64 lower-case hex digits
  std::optional<int64_t> modified;  // the file's time, seconds since 1970 UTC; none in memory
  int64_t bytes = 0;      // the file's size
  int64_t blocks = 0;     // whole blocks read
  bool complete = true;   // false when the demo ended inside a block
};

// The server's scoreboard entry of the client slot that carried the player's name.
struct ServerFigures {
  int32_t frags = 0;
  uint8_t colors = 0;  // top colour in the high four bits, bottom (team) in the low four
};

// A level's first Time later than this (seconds) means the recording began during the game.
inline constexpr double kRecordedFromAfter = 5.0;

// What ended a level's match span.
enum class MatchEndKind : uint8_t { kIntermission, kFinale, kLevelEnd, kCutoff };

// One player's figures on one level, counted from the kill log's events of the level.
struct LevelPlayerFigures {
  int32_t player = 0;     // index in GameFigures::players
  int32_t frags = 0;      // kills of others
  int32_t deaths = 0;     // by others' hands
  int32_t suicides = 0;   // the kill command's included
  int32_t score = 0;      // frags minus suicides
  int32_t teamKills = 0;
  int32_t killCommandSuicides = 0;  // "X suicides": the kill command, which costs the server 2
  // Frags and deaths with suicides per minute of the match span; none when the span is empty.
  std::optional<double> killsPerMinute;
  std::optional<double> deathsPerMinute;
  // The level's scoreboard at its end for the lowest client slot named as the player; none when
  // no slot carried the name then.
  std::optional<ServerFigures> server;
  // What the standard deathmatch rules make of the obituaries on the server's scoreboard:
  // frags - suicides - kill-command suicides - team kills.
  int32_t expectedServerFrags = 0;
};

// The players of one bottom colour on a level where team play is evident.
struct TeamFigures {
  uint8_t color = 0;             // the bottom colour, 0..15 of the Quake palette
  std::vector<int32_t> members;  // indices in GameFigures::players, in standing order
  int32_t frags = 0;             // the members' summed level figures
  int32_t score = 0;
  int32_t serverFrags = 0;
  int32_t teamKills = 0;
};

// One level: from one ServerInfo message to the next or the demo's end.
struct LevelFigures {
  std::string mapFile;  // demo bytes, e.g. "maps/dm4.bsp"
  std::string title;    // demo bytes
  int32_t protocol = 0;
  int32_t maxClients = 0;
  int32_t gameType = 0;  // 0 cooperative, 1 deathmatch
  int32_t start = 0;    // game clock seconds
  int32_t end = 0;
  // The level's own clock (Time values, seconds), when a Time message came on it.
  std::optional<double> firstTime;
  std::optional<double> lastTime;
  // The match span on the level's clock: from its first Time to its Intermission or Finale, else
  // to its last Time, and never past the cutoff; both 0 without a Time.
  double matchStart = 0;
  double matchEnd = 0;
  MatchEndKind matchEndKind = MatchEndKind::kLevelEnd;
  int32_t matchEndClock = 0;  // the game clock second where the match span ends
  // The first Time when it is later than kRecordedFromAfter: the recording began mid-game, and
  // the rates cover what was recorded.
  std::optional<double> recordedFrom;
  // Every player with an event on the level or a slot on its final scoreboard, best first: by
  // the server's frags where the scoreboard names the player, else by score; then by frags,
  // then in report order.
  std::vector<LevelPlayerFigures> players;
  std::vector<int32_t> winners;  // indices in GameFigures::players sharing the best standing
  std::vector<TeamFigures> teams;  // by summed standing, best first; empty without team play
  LevelItems items{};  // read from the sounds: a lower bound

  // The seconds of the match span.
  double matchLength() const { return matchEnd - matchStart; }
  // The seconds the game clock runs ahead of the level's own: the whole seconds of the levels
  // before, less the level's own clock at its first Time (0 without a Time).
  double clockOffset() const { return start - std::trunc(firstTime.value_or(0)); }
};

// One weapon code of one player, not folded with its gib or discharge code.
struct WeaponFigures {
  int32_t kills = 0;
  int32_t deaths = 0;
  int32_t doubles = 0;   // bursts of two kills in one second
  int32_t triples = 0;   // bursts of three
  int32_t quadPlus = 0;  // bursts of four or more
};

// One graph column in which the player has events.
struct TimelineColumn {
  int64_t column = 0;
  Bucket counts;
};

// Counts by place in GameFigures::players, read like an array of `size()` counts. Only the
// counts that are not 0 are held, so that a roster of thousands costs memory in proportion to its
// kills, not to the square of its size.
class PlaceCounts {
 public:
  // One place whose count is not 0.
  struct Held {
    size_t index;
    int32_t count;
  };
  PlaceCounts() = default;
  // `size` places, all 0.
  explicit PlaceCounts(size_t size) : size_(size) {}
  // The number of places: the number of players.
  size_t size() const { return size_; }
  // The count of the place; 0 for a place that holds none.
  int32_t operator[](size_t index) const;
  // Sets the count of a place beyond every place set before; a count of 0 is not held.
  void Append(size_t index, int32_t count);
  // The places with counts, ascending.
  const std::vector<Held>& held() const { return held_; }
  // Every count in place order, zeros included.
  std::vector<int32_t> ToVector() const;

  // Walks every place in order, zeros included.
  class Iterator {
   public:
    Iterator(const PlaceCounts& counts, size_t index, size_t next)
        : counts_(&counts), index_(index), next_(next) {}
    int32_t operator*() const {
      return next_ < counts_->held_.size() && counts_->held_[next_].index == index_
                 ? counts_->held_[next_].count
                 : 0;
    }
    Iterator& operator++() {
      if (next_ < counts_->held_.size() && counts_->held_[next_].index == index_) ++next_;
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const PlaceCounts* counts_;
    size_t index_;
    size_t next_;  // the first held entry at or after index_
  };
  Iterator begin() const { return Iterator(*this, 0, 0); }
  Iterator end() const { return Iterator(*this, size_, held_.size()); }

 private:
  size_t size_ = 0;
  std::vector<Held> held_;
};

// One player's figures; every "index" is a place in GameFigures::players.
struct PlayerFigures {
  PlayerSlot slot = 0;
  std::string name;  // demo bytes
  int32_t frags = 0;     // kills of others, as the report's Frg
  int32_t deaths = 0;    // by others' hands
  int32_t suicides = 0;
  int32_t score = 0;
  int32_t deathsAll = 0;  // deaths and suicides
  int32_t killDeathDifference = 0;
  double killDeathRatio = 0;
  double killsPerMinute = 0;
  double deathsPerMinute = 0;
  std::optional<double> gibPercent;  // gib share of explosive kills in percent; none without any
  std::array<int32_t, kBestStreaks> bestKillStreaks{};   // longest first
  std::array<int32_t, kBestStreaks> bestDeathStreaks{};  // longest first
  double averageKillStreak = 0;
  double averageDeathStreak = 0;
  std::array<WeaponFigures, kWeaponCodes> weapons{};  // [WeaponCode - 1]
  PlaceCounts killsOf;      // [index]: kills of that player; the own entry the suicides
  PlaceCounts telefragsOf;  // [index]: telefrags of that player
  std::vector<std::pair<int, int32_t>> suicideCauses;  // (SuicideCause, count), non-zero, ascending
  int32_t teamKills = 0;
  std::optional<ServerFigures> server;  // none when no client slot carried the name
  std::vector<TimelineColumn> timeline;  // columns with events, ascending
};

// What an entry of the kill log stands for.
enum class EventKind : uint8_t { kKill, kSuicide, kTeamKill };

// One entry of the kill log: a kill (player killed victim with a weapon), a suicide (of player,
// with its cause) or a team kill (by player).
struct EventFigures {
  EventKind kind = EventKind::kKill;
  int32_t time = 0;     // game clock seconds
  double levelTime = 0; // the Time value then, fractions kept: the level's own clock
  int64_t block = 0;    // the number of the block that held the obituary, 1 first
  int32_t level = 0;    // 1-based level number, 0 before any level
  int32_t player = 0;   // index of the killer, or of the player of a suicide or team kill
  int32_t victim = -1;  // index of the victim of a kill, -1 otherwise
  uint8_t code = 0;     // WeaponCode of a kill, SuicideCause of a suicide
};

// One player the recording client's view followed on one level.
struct FollowedFigures {
  int32_t level = 0;  // 1-based level number
  ViewedPlayer player;
};

// The whole game.
struct GameFigures {
  DemoFacts demo;
  std::vector<LevelFigures> levels;
  int32_t length = 0;                 // seconds, as the report's Total Time
  std::optional<int32_t> cutoff;      // seconds; none without a cutoff
  int32_t timeUnit = 0;               // seconds per graph column
  int64_t columns = 0;                // graph columns, 0 .. length div timeUnit
  std::vector<PlayerFigures> players;  // in report order
  std::vector<EventFigures> events;    // in log order
  // The exact figures of every player the recording client's view followed, level by level.
  std::vector<FollowedFigures> recorder;
};

// Builds the model of a state after FinishGame; `counts` are that state's graph counts. Without
// `withEvents` the model's kill log stays empty (the per-level figures are counted all the same),
// for a run whose only report is the text report, which does not read it.
GameFigures BuildFigures(const GameState& state, const GraphCounts& counts, DemoFacts demo,
                         bool withEvents = true);

// The value a level's standings rank by: the server's frags where the scoreboard names the
// player, else the score.
int32_t StandingValue(const LevelPlayerFigures& p);

// True when the server's frags are known and differ from what the obituaries make them.
bool ServerFragsDiffer(const LevelPlayerFigures& p);

// The level's record of the player at `index` in GameFigures::players; null when the player has
// none on that level.
const LevelPlayerFigures* FindLevelPlayer(const LevelFigures& level, int32_t index);

// Gives each level of the figures its items, level by level in the order of the ServerInfo
// messages; a level without an entry keeps none.
void AddItemFigures(GameFigures& figures, std::vector<LevelItems> levels);

// Gives the figures the players the view followed on each level, in level order.
void AddRecorderFigures(GameFigures& figures,
                        const std::vector<std::vector<ViewedPlayer>>& levels);

// The figures of one weapon code of the player's record, not folded with any other code.
WeaponFigures WeaponFiguresOf(const PlayerStats& p, int code);

// The player's figures of a weapon code (1..12).
inline const WeaponFigures& WeaponOf(const PlayerFigures& p, int code) {
  return p.weapons[static_cast<size_t>(code - 1)];
}

// Grenade and rocket gib kills of the player.
int32_t GibKills(const PlayerFigures& p);

// All grenade and rocket kills of the player, gibs included.
int32_t ExplosiveKills(const PlayerFigures& p);

// The lower-case key of a weapon code ("axe", ..., "telefrag"); empty outside 1..12.
std::string_view WeaponKey(int code);

// The lower-case key of a suicide cause ("own_grenade", ...); empty outside 1..15.
std::string_view SuicideCauseKey(int cause);

}  // namespace analyzer
