// The analyzer's game state: who the players are, what each of them did, who killed whom, and the
// log of every kill and suicide in the order the obituaries were classified. Filled while the demo
// is read, completed after the last block, read by the report.
//
// Slots are numbered from 1 in the order in which obituaries first named the players; 0 stands for
// no player. The roster has no fixed size: every table below grows with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/hash_slots.h"
#include "stats/obituary_cache.h"
#include "stats/suicide_causes.h"

namespace analyzer {

using PlayerSlot = int32_t;

inline constexpr int kWeaponCodes = 12;     // WeaponCode 1..12
inline constexpr int kBestStreaks = 3;      // the three longest streaks kept
inline constexpr int kBurstColumns = 9;     // extra kills 1..8 in one second, 9 for nine or more

// Weapon codes of kills.
enum WeaponCode : uint8_t {
  kAxe = 1,
  kShotgun = 2,
  kDoubleBarrel = 3,
  kNailgun = 4,
  kPerforator = 5,
  kGrenades = 6,
  kGrenadeGibs = 7,
  kRockets = 8,
  kRocketGibs = 9,
  kLightning = 10,
  kLightningDischarge = 11,
  kTelefrag = 12,
};

// One player's record. Arrays are indexed from 1; entry 0 is unused.
struct PlayerStats {
  int32_t killsByWeapon[kWeaponCodes + 1] = {};
  int32_t deathsByWeapon[kWeaponCodes + 1] = {};
  int32_t suicidesByCause[kSuicideCauses + 1] = {};
  int32_t bestKillStreaks[kBestStreaks + 1] = {};
  int32_t bestDeathStreaks[kBestStreaks + 1] = {};
  int32_t currentKillStreak = 0;
  int32_t currentDeathStreak = 0;
  int32_t killStreakCount = 0;
  int32_t deathStreakCount = 0;
  // Written once after the last block.
  int32_t totalKills = 0;
  int32_t totalDeaths = 0;
  int32_t totalSuicides = 0;
  int32_t allKills = 0;
  int32_t allDeaths = 0;
  int32_t finalScore = 0;
  int32_t killDeathDifference = 0;
  double killDeathRatio = 0;
  double averageKillStreak = 0;
  double averageDeathStreak = 0;
  double killsPerMinute = 0;
  double deathsPerMinute = 0;
  // Bursts within one game second: [weapon of the burst's last kill][kills after the first].
  int32_t multiKills[kWeaponCodes + 1][kBurstColumns + 1] = {};
  int32_t lastKillTime = 0;
  uint8_t lastKillWeapon = 0;
  int32_t sameSecondKills = 0;
  // Team kills booked for this player as the killer; no figure of the text report counts them.
  int32_t teamKills = 0;
};

// The code of a team kill's event in the kill log: the killer is the player, the victim 0.
inline constexpr uint8_t kTeamKillCode = 0xff;

// The most levels a demo's list keeps: a KillEvent names its level in 16 bits. The levels after
// the last one kept count as part of it.
inline constexpr size_t kMostLevels = 0xffff;

// One entry of the kill log.
struct KillEvent {
  PlayerSlot killer = 0;  // 0 for a suicide
  PlayerSlot victim = 0;  // 0 for a team kill
  uint8_t code = 0;       // WeaponCode of a kill, SuicideCause of a suicide, kTeamKillCode
  uint16_t level = 0;     // the number of the level (levels[level - 1]); 0 before any level
  int32_t time = 0;       // GameClock when the obituary was classified
  // The latest Time value then, fractions kept: the level's own clock. A Time message carries a
  // 32-bit float, so the float holds it exactly.
  float levelTime = 0;
  uint32_t block = 0;     // the number of the block that held the obituary's end, 1 first
  KillEvent* next = nullptr;  // after the 32-bit fields, so that an event takes 32 bytes
};

static_assert(sizeof(KillEvent) == 32, "the kill log's memory per obituary");

// True for the event of a team kill, which no figure of the text report counts.
inline bool IsTeamKill(const KillEvent& event) { return event.code == kTeamKillCode; }

// What the server's scoreboard last said of one client slot.
struct ClientScore {
  bool named = false;  // an UpdateName gave the slot a name (an empty name frees it)
  std::string name;
  int16_t frags = 0;
  uint8_t colors = 0;  // top colour in the high four bits, bottom (the team) in the low four
};

// What ended a level's match: the server's Intermission or Finale message, or nothing before
// the level itself ended.
enum class MatchEnd : uint8_t { kLevelEnd, kIntermission, kFinale };

// One level of the demo: from one ServerInfo message to the next or the demo's end.
struct Level {
  std::string mapFile;  // the first model name, e.g. "maps/dm4.bsp"
  std::string title;    // the ServerInfo's level title, byte for byte
  int32_t version = 0;  // the ServerInfo's protocol version
  int32_t start = 0;    // GameClock when the level began
  int32_t end = 0;      // GameClock when it ended: the last clock reached on it
  int32_t maxClients = 0;  // the ServerInfo's most clients
  int32_t gameType = 0;    // the ServerInfo's game type: 0 cooperative, 1 deathmatch
  // The level's own clock (Time values, seconds): its first and last Time, once `timed`.
  bool timed = false;
  double firstTime = 0;
  double lastTime = 0;
  MatchEnd matchEnd = MatchEnd::kLevelEnd;
  double matchEndTime = 0;   // the Time value when the match ended; lastTime at kLevelEnd
  int32_t matchEndClock = 0; // GameClock then; end at kLevelEnd
  // The scoreboard as it stood at the level's end, by client slot; it starts empty at the
  // level's ServerInfo, as the game's client clears it.
  std::vector<ClientScore> scoreboard;
};

// A singly linked list with a sentinel head; the log owns its nodes.
struct KillLog {
  KillEvent* head = nullptr;  // the sentinel; its next is the first event
  KillEvent* tail = nullptr;  // the last node; the sentinel while the log is empty
  // Nodes are carved out of blocks so that a long game does not pay for one allocation each.
  std::vector<std::vector<KillEvent>> blocks;
};

// Square table indexed [killer slot][victim slot] from 1; grows with the roster. Only the cells
// that a kill or suicide touched are held, so a game of many players costs memory in proportion
// to its obituaries, not to the square of its roster; every other cell reads as 0.
struct SlotMatrix {
  int32_t size = 0;  // players covered: rows and columns 1..size
  HashSlots cells;   // by Key(row, column)

  static uint64_t Key(PlayerSlot row, PlayerSlot column) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(column);
  }
  // The cell, created as 0 when no count was booked in it yet.
  int32_t& at(PlayerSlot row, PlayerSlot column) {
    const uint64_t key = Key(row, column);
    int32_t* cell = cells.Find(key, [](int32_t) { return true; });
    return cell != nullptr ? *cell : cells.Add(key, 0);
  }
  int32_t at(PlayerSlot row, PlayerSlot column) const {
    const int32_t* cell = cells.Find(Key(row, column), [](int32_t) { return true; });
    return cell == nullptr ? 0 : *cell;
  }
};

struct GameState {
  std::vector<std::string> names{std::string()};  // names[slot]; names[0] unused
  // The latest slot of every name in the roster, keyed by TextKey: of two equal names the later
  // slot wins.
  HashSlots slotByName;
  std::vector<PlayerStats> stats{PlayerStats()};  // stats[slot]; stats[0] unused
  SlotMatrix killMatrix;
  SlotMatrix telefragMatrix;
  KillLog killLog;
  int32_t gameClock = 0;
  int32_t cutoff = 0;
  int32_t graphTimeUnit = 0;
  std::string printLine;      // print texts of the line not yet closed by a newline
  std::string completedLine;  // the last line judged, as the judging left it
  ObituaryCache obituaryCache;
  std::vector<PlayerSlot> playerOrder;  // playerOrder[1..count()]; [0] unused
  std::vector<Level> levels;            // in the order of their ServerInfo messages
  // Added to every Time message's game second: the game clock that the levels before the current
  // one reached, where the game time started again.
  int32_t levelOffset = 0;
  // A ServerInfo came and the next Time message has not yet told whether the game time restarted.
  bool levelTimePending = false;
  // ServerInfo messages met; more than levels.size() once the list is full.
  int64_t levelsMet = 0;
  std::vector<ClientScore> clientScores;  // [client slot] as the scoreboard messages left it
  double time = 0;      // the latest Time value, fractions kept
  int64_t block = 0;    // the number of the block being read, 1 first
  // [player slot] the client slot whose latest name equals the player's, -1 for none; [0] unused.
  // Filled after the scan.
  std::vector<int32_t> clientSlotOf;

  // Number of players in the roster.
  int32_t count() const { return static_cast<int32_t>(names.size()) - 1; }
};

// Sets the whole state to its start values: no players, zero records and matrices, a kill log
// holding only its sentinel, clock, cutoff and graph unit 0, both lines empty.
void InitKillTracking(GameState& state);

// The 64-bit hash under which the roster keeps a name and the obituary cache a line: every byte
// and the length count; never HashSlots::kNoKey.
uint64_t TextKey(std::string_view text);

// Puts the name into a new slot behind the last one, growing the records and both matrices;
// returns the new slot. Does not look the name up first.
PlayerSlot AddPlayer(GameState& state, std::string_view name);

// The highest slot whose name equals `name` byte for byte; 0 when no slot does.
PlayerSlot LookUpPlayer(const GameState& state, std::string_view name);

// Links a new event stamped with the current game clock and level behind the log's tail.
void AppendKillEvent(GameState& state, PlayerSlot killer, PlayerSlot victim, uint8_t code);

// Walks the log from its sentinel, calling `poll` once for every node released, the sentinel
// included, and releases all nodes; the log is left without a head, so a second call does nothing.
void FreeKillLog(KillLog& log, const std::function<void()>& poll);

// Ends the run with run-time error 207: a game time that no game second can hold.
[[noreturn]] void FailGameTime();

// The game second of a Time value, truncated toward zero; ends the run with run-time error 207
// when the truncation does not fit in 32 signed bits or the value is not a number.
inline int32_t TruncateGameTime(double time) {
  // Exactly the values whose truncation lies in -2^31 .. 2^31 - 1; NaN fails both tests.
  if (!(time > -2147483649.0 && time < 2147483648.0)) [[unlikely]] FailGameTime();
  return static_cast<int32_t>(time);  // the conversion truncates toward zero
}

}  // namespace analyzer
