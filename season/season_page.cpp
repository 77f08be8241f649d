/*
 * Renders the season's figures as one HTML page, written straight to the output from top to
 * bottom. WriteSeasonPage first maps each player to the index of their card, then writes the head,
 * the leaderboards, the cards, the head-to-head matrix and the games. Small helpers return
 * finished markup for cells and results, while the larger ones write their part themselves. The
 * parts are tied by anchors made from indices, so the boards and cards must be given the same
 * season. The cells' data-value and the heads' data-sort are what the script reads to sort, and
 * the script's own hash goes into the page's security policy.
 */
#include "season/season_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "report/html_report.h"
#include "season/season_json.h"
#include "support/sha256.h"

namespace season {

namespace {

using analyzer::EscapeHtml;

// The class names are those the functions below put into the markup, so a renamed class must
// change in both places. The page's policy admits inline styles, which covers this block as well
// as the width set on each weapon bar.
constexpr std::string_view kStyle = R"css(
:root{--ink:#1c232c;--muted:#5e6875;--line:#d9dde3;--card:#fff;--page:#f3f5f8;--accent:#2f5bd3;
--win:#fff8e1;--bar:#2f6fd3}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;background:var(--page);color:var(--ink);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans",sans-serif}
main{max-width:1180px;margin:0 auto;padding:12px}
h1,h2,h3{line-height:1.2;margin:0 0 .5em;overflow-wrap:anywhere}
h1{font-size:1.5em}h2{font-size:1.2em}h3{font-size:1.05em}
section.box{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:12px;
margin:0 0 14px}
.note{color:var(--muted);font-size:.9em;margin:.4em 0}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;font-size:.92em}
th,td{padding:3px 6px;text-align:right;white-space:nowrap}
th{font-size:.85em;font-weight:600;color:var(--muted);vertical-align:bottom}
td.name,th.name,td.text{text-align:left;max-width:14em;overflow:hidden;text-overflow:ellipsis}
td.text{white-space:normal;min-width:7em;overflow-wrap:anywhere}
tbody tr{border-top:1px solid var(--line)}
tr.first{background:var(--win);font-weight:600}
table.sortable th{cursor:pointer}
table.sortable th[aria-sort]{color:var(--accent)}
label.filter{display:block;margin:0 0 .6em}
.cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(20em,100%),1fr));gap:12px}
.card{border:1px solid var(--line);border-radius:8px;padding:10px}
.card ul{margin:.2em 0;padding-left:1.2em}
.card dl{margin:0}.card dt{font-weight:600;font-size:.9em;margin-top:.4em}.card dd{margin:0}
.share{display:flex;align-items:center;gap:6px;font-size:.9em}
.share span.bar{display:inline-block;height:.7em;background:var(--bar);border-radius:2px}
svg.form{width:100%;height:48px;display:block}
svg.form rect{fill:var(--bar)}svg.form rect.won{fill:#d39b00}
table.h2h td{text-align:center;min-width:2em}
table.h2h td.self{background:#eef0f3}
b.won{color:#8a6200}
footer{color:var(--muted);font-size:.85em;text-align:center;margin:16px 0}
)css";

// Shows the leaderboard of the map chosen, and sorts a table by the column whose head is clicked
// (or chosen with Enter): numbers by the cells' data-value, names by text; first the column's
// data-sort direction, then reversed. The page's security policy allows it by its hash.
constexpr std::string_view kScript = R"js(
(function(){var s=document.getElementById('map');
function show(){document.querySelectorAll('table.board').forEach(function(t){
var h=t.dataset.map!==s.value;t.hidden=h;var c=t.previousElementSibling;if(c&&c.tagName==='H3')c.hidden=h;});}
if(s){s.parentNode.hidden=false;s.addEventListener('change',show);show();}
document.querySelectorAll('table.sortable').forEach(function(t){
t.querySelectorAll('thead th').forEach(function(th,i){th.tabIndex=0;
function sort(){var b=t.tBodies[0],r=[].slice.call(b.rows),n=th.dataset.sort;
var up=th.getAttribute('aria-sort')==='ascending'?false:th.getAttribute('aria-sort')==='descending'?true:n==='asc';
t.querySelectorAll('thead th').forEach(function(o){o.removeAttribute('aria-sort');});
th.setAttribute('aria-sort',up?'ascending':'descending');
r.sort(function(x,y){var a=x.cells[i],c=y.cells[i],p=a.dataset.value,q=c.dataset.value,d;
if(p!==undefined&&q!==undefined){d=(p===''?-Infinity:+p)-(q===''?-Infinity:+q);}
else{d=a.textContent.localeCompare(c.textContent);}return up?d:-d;});
r.forEach(function(x){b.appendChild(x);});}
th.addEventListener('click',sort);th.addEventListener('keydown',function(e){if(e.key==='Enter')sort();});});});})();
)js";

// base64 of the SHA-256 of the script, for the page's security policy.
std::string ScriptHash() {
  // The policy wants base64 of the raw digest, not of its hex text, so each pair of hex digits is
  // first turned back into one byte.
  const std::string hex = demotools::Sha256Hex(kScript);
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes make four digits of six bits each. The 32 bytes of a SHA-256 are ten full groups
  // and two bytes over, so the result has 44 characters and ends in one "=".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to uint8_t comes before the shift: where char is signed, a byte above 127 would
    // otherwise spread its sign over the upper bits of the group.
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    out.push_back(kDigits[(group >> 18) & 63]);
    out.push_back(kDigits[(group >> 12) & 63]);
    // Missing bytes count as zero bits in the group, and a digit that would hold nothing but such
    // bits is written as "=".
    out.push_back(i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kDigits[group & 63] : '=');
  }
  return out;
}

std::string Fixed(double value, int decimals) {
  char text[48];
  // A text longer than 47 characters is cut to fit the buffer.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A figure's cell: its exact value for sorting, shown with `decimals`; "–" without a value.
std::string NumberCell(const std::optional<double>& value, int decimals) {
  // The script reads the empty data-value as minus infinity, so a player without the figure sorts
  // below those with a number. The escaped bytes are the UTF-8 form of the dash.
  if (!value) return "<td data-value=\"\">\xE2\x80\x93</td>";
  // Sorting uses six decimals where fewer are shown: 1.251 and 1.254 both read 1.25 but still sort
  // apart.
  return "<td data-value=\"" + Fixed(*value, 6) + "\">" + Fixed(*value, decimals) + "</td>";
}

// The data-value makes the script compare numbers; by text, 10 would come before 9.
std::string CountCell(int64_t value) {
  return "<td data-value=\"" + std::to_string(value) + "\">" + std::to_string(value) + "</td>";
}

// The wins, whole when they are, else with the shares of tied wins.
std::string WinsCell(double wins) {
  // A sum of shares can miss a whole number by a rounding error, hence the tolerance. Wins of 2
  // are shown as "2", wins of 2.5 as "2.50".
  const bool whole = std::fabs(wins - std::round(wins)) < 1e-9;
  return "<td data-value=\"" + Fixed(wins, 6) + "\">" + Fixed(wins, whole ? 0 : 2) + "</td>";
}

// Anchors come from the index and not from the name, so a name with spaces or quotes cannot spoil
// an id. Card 0 is "p1"; links and ids must both be made here to agree.
std::string PlayerAnchor(size_t card) { return "p" + std::to_string(card + 1); }
// The number is the one shown in the first column of the games table.
std::string GameAnchor(size_t game) { return "g" + std::to_string(game + 1); }

// Writes one leaderboard in the order of `rows`, which LoadSeason has sorted best first. An empty
// `map` marks the board over all maps.
void WriteBoard(const std::vector<Standing>& rows, const std::string& map,
                const std::map<std::string, size_t>& cardOf, demotools::TextOutput& out) {
  // The script shows the board whose data-map equals the value of the chosen option, so both are
  // escaped in the same way from the same name. Each data-sort is the direction of the first
  // click: descending where more is better, ascending for deaths and suicides.
  out.Write("<div class=\"scroll\"><table class=\"sortable board\" data-map=\"" + EscapeHtml(map) +
            "\">\n<thead><tr><th data-sort=\"asc\">#</th><th class=\"name\" data-sort=\"asc\">"
            "Player</th><th data-sort=\"desc\" title=\"games played\">Games</th>"
            "<th data-sort=\"desc\" title=\"a win shared by k players counts 1/k\">Wins</th>"
            "<th data-sort=\"desc\">Frags</th><th data-sort=\"asc\">Deaths</th>"
            "<th data-sort=\"asc\">Suicides</th><th data-sort=\"desc\" title=\"frags per death\">"
            "K/D</th><th data-sort=\"desc\" title=\"frags per minute of match time\">Frags/min"
            "</th><th data-sort=\"desc\" title=\"frags / (frags + deaths)\">Efficiency</th></tr>"
            "</thead>\n<tbody>\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Standing& s = rows[i];
    out.Write(i == 0 ? "<tr class=\"first\">" : "<tr>");
    // The place is fixed when the page is written, so sorting by this column brings back the
    // original order.
    out.Write(CountCell(static_cast<int64_t>(i + 1)));
    // at() throws for a player without a card. LoadSeason makes a card for each player of the
    // overall leaderboard, and the players of the map boards are among them.
    out.Write("<td class=\"name\"><a href=\"#" + PlayerAnchor(cardOf.at(s.player)) + "\" title=\"" +
              EscapeHtml(s.player) + "\">" + EscapeHtml(s.player) + "</a></td>");
    // The script finds the cells by the position of the clicked head, so these must stay in the
    // order of the heads above.
    out.Write(CountCell(s.games) + WinsCell(s.wins) + CountCell(s.frags) + CountCell(s.deaths) +
              CountCell(s.suicides) + NumberCell(s.KillDeath(), 2) +
              NumberCell(s.FragsPerMinute(), 2) + NumberCell(s.Efficiency(), 3));
    out.Write("</tr>\n");
  }
  out.Write("</tbody></table></div>\n");
}

// The players of a game with their standing (the server's frags where known, else the score),
// the winners in bold: "Nomad 19, Lore 15".
std::string Result(const SeasonGame& game) {
  if (game.places.empty()) return "no players";
  // One place is left here, since the empty list has returned already and a contest starts at two.
  if (!IsContest(game)) return EscapeHtml(game.places.front().player) + " alone, not counted";
  std::string text;
  for (const GamePlace& p : game.places) {
    if (!text.empty()) text += ", ";
    const std::string figure = std::to_string(p.standing);
    // The returned text is markup, with the names already escaped; the caller must not escape it
    // again.
    text += p.won ? "<b class=\"won\">" + EscapeHtml(p.player) + " " + figure + "</b>"
                  : EscapeHtml(p.player) + " " + figure;
  }
  return text;
}

// Bars of the player's frags in each of the last games, winners' bars gold.
void WriteForm(const SeasonFigures& season, const PlayerCard& card, demotools::TextOutput& out) {
  constexpr size_t kShown = 30;
  // With 42 games in the form, `from` is 12 and the games at 12 to 41 are drawn; with 30 or fewer
  // it is 0.
  const size_t from = card.form.size() > kShown ? card.form.size() - kShown : 0;
  // Starting at 1 keeps the division below defined when the player has no frags in the games
  // shown.
  int64_t most = 1;
  std::vector<const GamePlace*> places;
  for (size_t i = from; i < card.form.size(); ++i) {
    const GamePlace* place = nullptr;
    for (const GamePlace& p : season.games[card.form[i]].places) {
      if (p.player == card.player) place = &p;
    }
    // A missing place is kept as null, so that the positions in `places` still match those in
    // card.form from `from` on.
    places.push_back(place);
    if (place) most = std::max(most, place->frags);
  }
  const size_t n = places.size();
  // Each game is ten units wide, so three games give a view box of 30. Without a fixed aspect
  // ratio the drawing stretches to the width of the card however many games it holds.
  out.Write("<svg class=\"form\" viewBox=\"0 0 " + std::to_string(n * 10) +
            " 48\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"frags in the last " +
            std::to_string(n) + " games\">");
  for (size_t i = 0; i < n; ++i) {
    if (!places[i]) continue;
    // The best game reaches 47 of the 48 units, and a game without frags keeps a sliver of 1 that
    // can still be pointed at. With 10 frags where the most is 20, the bar is 24 high and starts
    // at y 24.
    const double h = 46.0 * static_cast<double>(places[i]->frags) / static_cast<double>(most) + 1;
    const SeasonGame& g = season.games[card.form[from + i]];
    // SVG counts y downwards, so the bar starts at 48 - h to stand on the bottom edge. A width of
    // 8 from i * 10 + 1 leaves a gap of two units between neighbours.
    out.Write("<rect" + std::string(places[i]->won ? " class=\"won\"" : "") + " x=\"" +
              std::to_string(i * 10 + 1) + "\" y=\"" + Fixed(48 - h, 1) + "\" width=\"8\" height=\"" +
              Fixed(h, 1) + "\"><title>" + EscapeHtml(g.map) + ", " + EscapeHtml(g.modified) + ": " +
              std::to_string(places[i]->frags) + " frags" + (places[i]->won ? ", won" : "") +
              "</title></rect>");
  }
  out.Write("</svg>\n");
}

// Writes one player's card. `index` must be the card's position in season.cards, because cardOf
// gives that same position to the links that lead here.
void WriteCard(const SeasonFigures& season, const PlayerCard& card, size_t index,
               const std::map<std::string, size_t>& cardOf, demotools::TextOutput& out) {
  out.Write("<article class=\"card\" id=\"" + PlayerAnchor(index) + "\"><h3>" +
            EscapeHtml(card.player) + "</h3>\n<dl>\n<dt>Maps played</dt><dd>");
  std::string maps;
  for (const auto& [map, games] : card.maps) {
    if (!maps.empty()) maps += ", ";
    maps += EscapeHtml(map) + " (" + std::to_string(games) + ")";
  }
  out.Write(maps + "</dd>\n");
  if (card.bestGame) {
    // bestGame is an index into season.games, and the same index makes the anchor of the row in
    // the games table.
    const SeasonGame& g = season.games[*card.bestGame];
    int64_t frags = 0;
    for (const GamePlace& p : g.places) {
      if (p.player == card.player) frags = p.frags;
    }
    out.Write("<dt>Best game</dt><dd><a href=\"#" + GameAnchor(*card.bestGame) + "\">" +
              std::to_string(frags) + " frags on " + EscapeHtml(g.map) + "</a></dd>\n");
  }
  // Writes nothing when there is no rival. A rival has a card because LoadSeason takes both sides
  // of a kill from players of counted games, which keeps at() from throwing.
  auto rival = [&](const char* what, const std::optional<Rival>& r, const char* verb) {
    if (!r) return;
    out.Write(std::string("<dt>") + what + "</dt><dd><a href=\"#" +
              PlayerAnchor(cardOf.at(r->player)) + "\">" + EscapeHtml(r->player) + "</a>, " +
              verb + " " + std::to_string(r->count) + (r->count == 1 ? " time" : " times") +
              "</dd>\n");
  };
  rival("Nemesis", card.nemesis, "killed them");
  rival("Favourite victim", card.favouriteVictim, "killed");
  if (!card.weapons.empty()) {
    // The total is above zero inside this branch, since LoadSeason leaves out weapon rows without
    // kills.
    int64_t kills = 0;
    for (const auto& w : card.weapons) kills += w.second;
    out.Write("<dt>Weapons</dt><dd>");
    for (const auto& [weapon, count] : card.weapons) {
      const double share = 100.0 * static_cast<double>(count) / static_cast<double>(kills);
      // The bar takes 0.6 of the share, so that even a weapon with all the kills leaves room for
      // its label: 30 of 40 kills read 75% beside a bar of 45% width.
      out.Write("<div class=\"share\"><span class=\"bar\" style=\"width:" + Fixed(share * 0.6, 1) +
                "%\"></span>" + EscapeHtml(weapon) + " " + Fixed(share, 0) + "% (" +
                std::to_string(count) + ")</div>");
    }
    out.Write("</dd>\n");
  }
  out.Write("<dt>Form</dt><dd>");
  WriteForm(season, card, out);
  out.Write("</dd>\n</dl></article>\n");
}

}  // namespace

void WriteSeasonPage(const SeasonFigures& season, const std::string& from,
                     demotools::TextOutput& out) {
  // The script is a constant, so its hash is worked out once, on the first call, and kept for
  // later pages.
  static const std::string hash = ScriptHash();
  // Built before anything is written, as the leaderboards link to cards that come further down the
  // page.
  std::map<std::string, size_t> cardOf;
  for (size_t i = 0; i < season.cards.size(); ++i) cardOf[season.cards[i].player] = i;
  // The policy refuses everything by default, then admits inline styles and the one script whose
  // hash is given. A new kind of resource, an image for instance, would need its own entry here.
  out.Write("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'sha256-" + hash + "'\">\n"
            "<meta name=\"generator\" content=\"morvane\">\n<title>Season \xE2\x80\x93 morvane"
            "</title>\n<style>");
  out.Write(kStyle);
  // Counts the contests only, while the levels in the same sentence are the whole list.
  const auto games = static_cast<size_t>(
      std::count_if(season.games.begin(), season.games.end(), IsContest));
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  out.Write("</style>\n</head>\n<body>\n<main>\n<h1>Season</h1>\n<p class=\"note\">" +
            count(games, "game", "games") + " from " +
            count(static_cast<size_t>(season.demos), "demo", "demos") + " (" +
            count(season.games.size(), "level", "levels") + "), " +
            count(season.leaderboard.size(), "player", "players") + ", " +
            count(season.maps.size(), "map", "maps") +
            ". A level of fewer than two players is listed with the games but not counted.</p>\n");

  out.Write("<section class=\"box\" id=\"leaderboard\"><h2>Leaderboard</h2>\n");
  // The filter is useless without the script, so it starts hidden and the script reveals it. The
  // empty value of "all maps" matches the empty data-map of the overall board.
  out.Write("<label class=\"filter\" hidden>Map <select id=\"map\"><option value=\"\">all maps"
            "</option>");
  // season.maps and the keys of leaderboardOfMap are filled together in LoadSeason, so each option
  // has its board.
  for (const std::string& map : season.maps) {
    out.Write("<option value=\"" + EscapeHtml(map) + "\">" + EscapeHtml(map) + "</option>");
  }
  out.Write("</select></label>\n");
  WriteBoard(season.leaderboard, "", cardOf, out);
  for (const auto& [map, rows] : season.leaderboardOfMap) {
    out.Write("<h3>" + EscapeHtml(map) + "</h3>\n");
    WriteBoard(rows, map, cardOf, out);
  }
  out.Write("<p class=\"note\">Wins: a game's winners have the most frags on the server's "
            "scoreboard, or the best score where the scoreboard does not name every player; a "
            "win shared by k players counts 1/k to each. K/D is frags per death (\xE2\x80\x93 "
            "without deaths), efficiency frags / (frags + deaths).</p>\n</section>\n");

  out.Write("<section class=\"box\" id=\"players\"><h2>Players</h2>\n<div class=\"cards\">\n");
  for (size_t i = 0; i < season.cards.size(); ++i) WriteCard(season, season.cards[i], i, cardOf, out);
  out.Write("</div>\n</section>\n");

  const HeadToHead& h2h = season.headToHead;
  // With a single player the matrix would be nothing but its blank diagonal.
  if (h2h.players.size() > 1) {
    out.Write("<section class=\"box\" id=\"head-to-head\"><h2>Head to head</h2>\n<p class=\"note\">"
              "Kills of the row's player on the column's, for the most active players.</p>\n"
              "<div class=\"scroll\"><table class=\"h2h\"><thead><tr><th></th>");
    for (size_t c = 0; c < h2h.players.size(); ++c) {
      // The name is cut before it is escaped; the other way round the cut could fall inside an
      // entity such as "&amp;".
      out.Write("<th title=\"" + EscapeHtml(h2h.players[c]) + "\">" +
                EscapeHtml(h2h.players[c].substr(0, 3)) + "</th>");
    }
    out.Write("</tr></thead>\n<tbody>\n");
    for (size_t r = 0; r < h2h.players.size(); ++r) {
      out.Write("<tr><th class=\"name\">" + EscapeHtml(h2h.players[r]) + "</th>");
      for (size_t c = 0; c < h2h.players.size(); ++c) {
        // The row is the killer and the column the victim, as in headToHead.kills. The diagonal is
        // left blank, since kills within one player are not counted.
        out.Write(r == c ? std::string("<td class=\"self\"></td>")
                         : "<td title=\"" + EscapeHtml(h2h.players[r]) + " killed " +
                               EscapeHtml(h2h.players[c]) + " " + std::to_string(h2h.kills[r][c]) +
                               " times\">" + std::to_string(h2h.kills[r][c]) + "</td>");
      }
      out.Write("</tr>\n");
    }
    out.Write("</tbody></table></div>\n</section>\n");
  }

  // A demo's game is named by its level where the demo holds several.
  std::map<std::pair<std::string, std::string>, int> levelsOf;
  // Name and time together tell demos apart here, so two demos of the same name but different
  // times do not count as one with several levels.
  for (const SeasonGame& g : season.games) ++levelsOf[{g.demo, g.modified}];
  out.Write("<section class=\"box\" id=\"games\"><h2>Games</h2>\n<div class=\"scroll\">"
            "<table class=\"sortable games\"><thead><tr><th data-sort=\"asc\">#</th>"
            "<th class=\"name\" data-sort=\"asc\">Date</th><th class=\"name\" data-sort=\"asc\">"
            "Game</th><th class=\"name\">Result</th></tr></thead>\n<tbody>\n");
  for (size_t i = 0; i < season.games.size(); ++i) {
    const SeasonGame& g = season.games[i];
    const std::string link = PageLink(g.page, from);
    // The order of these steps shapes the markup: the level number goes inside the link, while the
    // mark of a cut demo is added after it and stays outside. Escaping comes first, so that the
    // tags added later are left intact.
    std::string demo = EscapeHtml(g.demo);
    if (levelsOf[{g.demo, g.modified}] > 1) demo += " (level " + std::to_string(g.level) + ")";
    if (!link.empty()) demo = "<a class=\"game\" href=\"" + EscapeHtml(link) + "\">" + demo + "</a>";
    if (!g.complete) demo += " <span class=\"note\">(cut)</span>";
    // The id is the target of the "Best game" links on the cards. The row number is a sortable
    // cell, which lets a reader return to the season's order.
    out.Write("<tr id=\"" + GameAnchor(i) + "\">" + CountCell(static_cast<int64_t>(i + 1)) +
              "<td class=\"name\">" + EscapeHtml(g.modified.substr(0, 10)) +
              "</td><td class=\"text\"><b>" + EscapeHtml(g.map) + "</b> " + demo +
              "</td><td class=\"text\">" + Result(g) + "</td></tr>\n");
  }
  out.Write("</tbody></table></div>\n</section>\n<footer>Written by morvane from the season "
            "database.</footer>\n</main>\n<script>");
  // Nothing may be written between the script tags but kScript itself, its leading line break
  // included: one byte more or less and the hash in the policy no longer matches, so the browser
  // does not run it.
  out.Write(kScript);
  out.Write("</script>\n</body>\n</html>\n");
}

}  // namespace season
