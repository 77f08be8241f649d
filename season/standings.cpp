/*
 * Computes the season's figures from the database, and parses the aliases that join several names
 * into one player. LoadSeason works in dependent steps: it reads the levels, then their players,
 * drops the rows of levels that are no contest, and only then sums standings, cards, weapons and
 * kills. gameOfLevel leads from a level's id to its game, and playerOfRow from a player row's id
 * to the resolved name. As playerOfRow holds contest rows only, weapons and kills of other levels
 * drop out by a failed lookup. Games and cards are referred to by index, so neither list may be
 * reordered once built.
 */
#include "season/standings.h"

#include <algorithm>
#include <unordered_map>

#include "report/figures.h"
#include "report/player_section.h"

namespace season {

namespace {

// Stripping "\r" as well lets a text with Windows line ends parse like any other.
std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Most wins, then most frags, then the fewest deaths, then by name.
bool StandsBefore(const Standing& a, const Standing& b) {
  if (a.wins != b.wins) return a.wins > b.wins;
  if (a.frags != b.frags) return a.frags > b.frags;
  if (a.deaths != b.deaths) return a.deaths < b.deaths;
  // A table holds each name once, so this last comparison settles any tie and the order does not
  // depend on the sort.
  return a.player < b.player;
}

// Sums standings by player.
class Table {
 public:
  // Finds or adds the player's row. The reference lasts only until the next new player is added to
  // the same table, since the rows may then move.
  Standing& Of(const std::string& player) {
    auto [it, added] = index_.try_emplace(player, rows_.size());
    if (added) {
      rows_.emplace_back();
      rows_.back().player = player;
    }
    return rows_[it->second];
  }
  // Callable only on a table given up with std::move: the rows are moved out, and index_ no longer
  // matches their order.
  std::vector<Standing> Sorted() && {
    std::sort(rows_.begin(), rows_.end(), StandsBefore);
    return std::move(rows_);
  }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<Standing> rows_;
};

// A level player's row as read.
struct PlayerRow {
  size_t game = 0;  // index in the games
  GamePlace place;
  int64_t suicides = 0;
  int64_t teamKills = 0;
};

}  // namespace

std::optional<Aliases> ParseAliases(std::string_view text, std::string& error) {
  Aliases aliases;
  int number = 0;
  while (!text.empty()) {
    // Blank lines and comments are counted too, so the number in an error is the one an editor
    // shows.
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const size_t equals = trimmed.find('=');
    // A line without "=" and a line with nothing before it both end up with an empty player, and
    // so share one error. After that check `equals` is a valid position.
    const std::string player = equals == std::string::npos ? "" : Trim(trimmed.substr(0, equals));
    if (player.empty()) {
      error = "line " + std::to_string(number) + " is not \"name = other name, ...\"";
      return std::nullopt;
    }
    std::string_view others = std::string_view(trimmed).substr(equals + 1);
    while (true) {
      const size_t comma = others.find(',');
      const std::string alias = Trim(others.substr(0, comma));
      // This catches "A =", "A = B," and "A = B,,C" alike.
      if (alias.empty()) {
        error = "line " + std::to_string(number) + " has an empty name";
        return std::nullopt;
      }
      // try_emplace keeps an earlier entry, so naming an alias twice for the same player is
      // harmless, while giving it to two players is an error.
      auto [it, added] = aliases.nameOf.try_emplace(alias, player);
      if (!added && it->second != player) {
        error = "line " + std::to_string(number) + " gives \"" + alias + "\" to \"" + player +
                "\", an earlier line to \"" + it->second + "\"";
        return std::nullopt;
      }
      if (comma == std::string_view::npos) break;
      others = others.substr(comma + 1);
    }
  }
  // A player's own name may stand on the right of another line: follow such chains to their end.
  for (auto& [alias, player] : aliases.nameOf) {
    std::string target = player;
    // With "A = B" and "C = A", B leads to A and on to C, so B ends as C. The bound on the steps
    // ends the walk when names lead round in a circle.
    for (size_t step = 0; step < aliases.nameOf.size(); ++step) {
      auto it = aliases.nameOf.find(target);
      if (it == aliases.nameOf.end() || it->second == target) break;
      target = it->second;
    }
    player = target;
  }
  return aliases;
}

bool IsContest(const SeasonGame& game) { return game.places.size() >= 2; }

std::optional<double> Standing::KillDeath() const {
  if (deaths == 0) return std::nullopt;
  return static_cast<double>(frags) / static_cast<double>(deaths);
}

std::optional<double> Standing::FragsPerMinute() const {
  if (matchSeconds <= 0) return std::nullopt;
  // 30 frags in 600 seconds give 3 per minute.
  return static_cast<double>(frags) * 60 / matchSeconds;
}

std::optional<double> Standing::Efficiency() const {
  // 15 frags and 5 deaths give 0.75; without either there is nothing to divide by.
  if (frags + deaths == 0) return std::nullopt;
  return static_cast<double>(frags) / static_cast<double>(frags + deaths);
}

std::string FoldedWeaponName(std::string_view key) {
  for (int code = 1; code <= analyzer::kWeaponCodes; ++code) {
    if (analyzer::WeaponKey(code) != key) continue;
    // A gib or discharge kill counts to its weapon, as the text report's weapon lines sum them.
    const bool folded = code == analyzer::kGrenadeGibs || code == analyzer::kRocketGibs ||
                        code == analyzer::kLightningDischarge;
    // Relies on each of the three folded codes coming directly after the code of its weapon. A key
    // that matches no code is returned unchanged below.
    return analyzer::WeaponName(folded ? code - 1 : code);
  }
  return std::string(key);
}

SeasonFigures LoadSeason(SeasonStore& store, const Aliases& aliases,
                         const std::function<std::string(const std::string& demoPath)>& pageOf) {
  SeasonFigures season;
  const std::string& file = store.path();
  {
    Statement count(store.db(), "SELECT count(*) FROM demos", file);
    if (count.Step()) season.demos = count.Integer(0);
  }
  // The games, in season order.
  std::unordered_map<int64_t, size_t> gameOfLevel;
  {
    Statement levels(store.db(),
                     "SELECT l.id, d.name, d.path, d.modified, d.complete, l.number, l.map, "
                     "l.title, l.match_end - l.match_start FROM levels l JOIN demos d ON "
                     "d.id = l.demo ORDER BY d.modified, d.name, d.id, l.number",
                     file);
    std::map<std::string, std::string> pages;  // demo path -> its page
    while (levels.Step()) {
      SeasonGame game;
      game.demo = levels.Text(1);
      const std::string path = levels.Text(2);
      game.modified = levels.Text(3);
      game.complete = levels.Integer(4) != 0;
      game.level = levels.Integer(5);
      game.map = levels.Text(6);
      game.title = levels.Text(7);
      game.matchSeconds = levels.Real(8);
      auto page = pages.find(path);
      // pageOf is asked once per demo path, however many levels the demo holds.
      if (page == pages.end()) page = pages.emplace(path, pageOf(path)).first;
      game.page = page->second;
      // The index is taken before the push, when the size is still the position the game is about
      // to get.
      gameOfLevel[levels.Integer(0)] = season.games.size();
      season.games.push_back(std::move(game));
    }
  }
  // The players of every game.
  std::unordered_map<int64_t, std::string> playerOfRow;  // level_players.id -> player
  std::vector<PlayerRow> rows;
  std::vector<int64_t> rowIds;  // level_players.id of each row
  {
    Statement players(store.db(),
                      "SELECT id, level, name, frags, deaths, suicides, score, team_kills, "
                      "server_frags, won, standing FROM level_players ORDER BY id",
                      file);
    while (players.Step()) {
      auto game = gameOfLevel.find(players.Integer(1));
      if (game == gameOfLevel.end()) continue;
      PlayerRow row;
      row.game = game->second;
      row.place.player = aliases.Player(players.Text(2));
      row.place.frags = players.Integer(3);
      row.place.deaths = players.Integer(4);
      row.suicides = players.Integer(5);
      row.place.score = players.Integer(6);
      row.teamKills = players.Integer(7);
      if (!players.IsNull(8)) row.place.serverFrags = players.Integer(8);
      row.place.won = players.Integer(9) != 0;
      row.place.standing = players.Integer(10);
      // Players go into the game's places even when the level will not count, because IsContest
      // judges by the number of places. For the same reason the filter below has to wait until all
      // rows are read.
      season.games[row.game].places.push_back(row.place);
      rowIds.push_back(players.Integer(0));
      rows.push_back(std::move(row));
    }
  }
  // A level of fewer than two players is listed, but no game of the season's figures.
  {
    std::vector<PlayerRow> counted;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!IsContest(season.games[rows[i].game])) continue;
      // Only counted rows are entered here; the weapon and kill queries further down rely on that
      // to leave the others out.
      playerOfRow[rowIds[i]] = rows[i].place.player;
      counted.push_back(std::move(rows[i]));
    }
    rows = std::move(counted);
  }
  // The standings, over all games and per map.
  std::vector<int64_t> winnersOf(season.games.size(), 0);
  // Winners are counted in a pass of their own, since a share can only be given once their number
  // is known: two winners get 0.5 each.
  for (const PlayerRow& row : rows) winnersOf[row.game] += row.place.won;
  Table all;
  std::map<std::string, Table> ofMap;
  for (const PlayerRow& row : rows) {
    const SeasonGame& game = season.games[row.game];
    // The two pointers are into different tables, so adding a player to one does not disturb the
    // other.
    for (Standing* s : {&all.Of(row.place.player), &ofMap[game.map].Of(row.place.player)}) {
      ++s->games;
      if (row.place.won) s->wins += 1.0 / static_cast<double>(winnersOf[row.game]);
      s->frags += row.place.frags;
      s->deaths += row.place.deaths;
      s->suicides += row.suicides;
      s->teamKills += row.teamKills;
      s->matchSeconds += game.matchSeconds;
    }
  }
  season.leaderboard = std::move(all).Sorted();
  // The map's keys are sorted, so season.maps is in name order and holds only maps with a counted
  // game.
  for (auto& [map, table] : ofMap) {
    season.maps.push_back(map);
    season.leaderboardOfMap[map] = std::move(table).Sorted();
  }
  // Each game's result, best standing first (the players come in the level's order, which is
  // that already, but for a game of several aliases of one player).
  for (SeasonGame& game : season.games) {
    std::stable_sort(game.places.begin(), game.places.end(),
                     [](const GamePlace& a, const GamePlace& b) { return a.standing > b.standing; });
  }
  // The cards.
  std::unordered_map<std::string, size_t> cardOf;
  // Cards follow the leaderboard's order. Each counted row's player is on the leaderboard, so the
  // later cardOf[...] lookups find an entry and do not add one.
  for (const Standing& s : season.leaderboard) {
    cardOf[s.player] = season.cards.size();
    season.cards.emplace_back();
    season.cards.back().player = s.player;
  }
  std::vector<std::map<std::string, int64_t>> mapsOf(season.cards.size());
  for (const PlayerRow& row : rows) {
    PlayerCard& card = season.cards[cardOf[row.place.player]];
    ++mapsOf[cardOf[row.place.player]][season.games[row.game].map];
    // Two aliases of one player in the same level give two rows with the same game, which should
    // appear in the form once.
    if (card.form.empty() || card.form.back() != row.game) card.form.push_back(row.game);
    if (!card.bestGame) {
      card.bestGame = row.game;
    } else {
      const SeasonGame& best = season.games[*card.bestGame];
      int64_t bestFrags = 0;
      for (const GamePlace& p : best.places) {
        if (p.player == card.player) bestFrags = std::max(bestFrags, p.frags);
      }
      // Only a greater number replaces the best game, so of equal ones the first read stays: 12,
      // 20, 20 keeps the second game.
      if (row.place.frags > bestFrags) card.bestGame = row.game;
    }
  }
  // The pairs arrive in name order from a std::map, and the stable sort keeps that order among
  // equal counts.
  auto mostFirst = [](auto& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
  };
  for (size_t i = 0; i < season.cards.size(); ++i) {
    season.cards[i].maps.assign(mapsOf[i].begin(), mapsOf[i].end());
    mostFirst(season.cards[i].maps);
  }
  {
    std::vector<std::map<std::string, int64_t>> weaponsOf(season.cards.size());
    Statement weapons(store.db(), "SELECT player, weapon, kills FROM weapons WHERE kills > 0",
                      file);
    while (weapons.Step()) {
      auto player = playerOfRow.find(weapons.Integer(0));
      if (player == playerOfRow.end()) continue;
      // Several keys may fold to one name, so the kills are added up: 7 by rocket and 3 by rocket
      // gib make 10 for the one weapon.
      weaponsOf[cardOf[player->second]][FoldedWeaponName(weapons.Text(1))] += weapons.Integer(2);
    }
    for (size_t i = 0; i < season.cards.size(); ++i) {
      season.cards[i].weapons.assign(weaponsOf[i].begin(), weaponsOf[i].end());
      mostFirst(season.cards[i].weapons);
    }
  }
  // Who killed whom, summed over the season.
  std::map<std::pair<std::string, std::string>, int64_t> killsOf;
  {
    Statement pairs(store.db(),
                    "SELECT killer, victim, count(*) FROM events WHERE kind = 'kill' "
                    "GROUP BY killer, victim",
                    file);
    while (pairs.Step()) {
      auto killer = playerOfRow.find(pairs.Integer(0));
      auto victim = playerOfRow.find(pairs.Integer(1));
      if (killer == playerOfRow.end() || victim == playerOfRow.end()) continue;
      if (killer->second == victim->second) continue;  // two aliases of one player
      // Different rows, and different aliases, can resolve to the same pair of players, hence the
      // sum.
      killsOf[{killer->second, victim->second}] += pairs.Integer(2);
    }
  }
  for (const auto& [pair, count] : killsOf) {
    PlayerCard& killer = season.cards[cardOf[pair.first]];
    PlayerCard& victim = season.cards[cardOf[pair.second]];
    // Pairs come sorted by name and only a greater count replaces, so a tie goes to the name that
    // sorts first; the nemesis below works the same way.
    if (!killer.favouriteVictim || count > killer.favouriteVictim->count) {
      killer.favouriteVictim = Rival{pair.second, count};
    }
    if (!victim.nemesis || count > victim.nemesis->count) victim.nemesis = Rival{pair.first, count};
  }
  // The head-to-head of the most active players.
  std::vector<const Standing*> active;
  for (const Standing& s : season.leaderboard) active.push_back(&s);
  // Players with equally many games keep their leaderboard order, which decides who is still in
  // when the list is cut.
  std::stable_sort(active.begin(), active.end(),
                   [](const Standing* a, const Standing* b) { return a->games > b->games; });
  if (active.size() > kHeadToHeadPlayers) active.resize(kHeadToHeadPlayers);
  for (const Standing* s : active) season.headToHead.players.push_back(s->player);
  for (const std::string& row : season.headToHead.players) {
    std::vector<int64_t> line;
    for (const std::string& column : season.headToHead.players) {
      // A pair without kills has no entry and gives 0. That includes the diagonal, as kills
      // between a player's own aliases were skipped above.
      auto it = killsOf.find({row, column});
      line.push_back(it == killsOf.end() ? 0 : it->second);
    }
    season.headToHead.kills.push_back(std::move(line));
  }
  return season;
}

}  // namespace season
