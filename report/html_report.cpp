#include "report/html_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "report/item_section.h"
#include "report/player_section.h"
#include "report/recorder_section.h"
#include "support/numbers.h"
#include "support/quake_chars.h"
#include "support/text.h"

namespace analyzer {
namespace {

// The page's style: cards on a light background, tables that scroll sideways inside their box on
// a narrow screen, charts at least wide enough for their labels, and a print form without
// shadows and with every colour kept.
constexpr std::string_view kStyle = R"css(
:root{--ink:#1c232c;--muted:#5e6875;--line:#d9dde3;--card:#fff;--page:#f3f5f8;--accent:#2f5bd3;
--kill:#2f8f4e;--death:#cf4037;--suicide:#e39a10;--level:#7a4fc0}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;background:var(--page);color:var(--ink);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans",sans-serif}
main{max-width:1180px;margin:0 auto;padding:16px}
h1,h2,h3,h4{line-height:1.2;margin:0 0 .5em;overflow-wrap:anywhere}
h1{font-size:1.6em}h2{font-size:1.25em}h3{font-size:1.08em}h4{font-size:.95em;color:var(--muted)}
header.game,section.box,section.player{background:var(--card);border:1px solid var(--line);
border-radius:10px;padding:16px;margin:0 0 16px;box-shadow:0 1px 2px rgba(20,30,50,.06)}
.facts{display:flex;flex-wrap:wrap;gap:8px 20px;margin:.5em 0;padding:0;list-style:none}
.facts b{font-variant-numeric:tabular-nums}
.levels{margin:.5em 0 0;padding-left:1.4em}
nav.sections{display:flex;flex-wrap:wrap;gap:4px 16px;margin:.8em 0 0;font-size:.92em}
.note{color:var(--muted);font-size:.9em;margin:.4em 0}
.warn{background:#fff4e0;border-left:4px solid var(--suicide);padding:6px 10px;margin:.6em 0}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{padding:4px 7px;text-align:right;white-space:nowrap}
th{font-size:.82em;font-weight:600;color:var(--muted);vertical-align:bottom;white-space:normal}
td.name,th.name{text-align:left;max-width:16em;overflow:hidden;text-overflow:ellipsis}
table.summary{width:100%}
table.summary tbody tr{border-top:1px solid var(--line)}
table.summary tbody tr:hover{background:#f1f5ff}
table.summary tr.winner{background:#fff8e1;font-weight:600}
table.summary td.name,table.summary th.name,table.matrix th.killer{position:sticky;left:0;
background:var(--card)}
table.summary tr.winner td.name{background:#fff8e1}
table.summary tbody tr:hover td.name{background:#f1f5ff}
table.summary th[data-sort]{cursor:pointer}
table.summary th[aria-sort]{color:var(--accent)}
.star{color:#d39b00}
.flag{color:var(--death);font-weight:700;margin-left:3px}
td.differs{background:#fdecea}
dl.legend{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(24em,100%),1fr));
gap:3px 24px;font-size:.84em;margin:.8em 0 0;color:var(--muted)}
dl.legend dt{display:inline;font-weight:600;color:var(--ink)}
dl.legend dt::after{content:":"}dl.legend dd{display:inline;margin:0 0 0 .3em}
table.matrix td{text-align:center;min-width:2.2em;border:1px solid #fff;padding:4px}
table.matrix th.victim{writing-mode:vertical-rl;transform:rotate(180deg);text-align:left;
max-height:9em;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;padding:6px 2px}
table.matrix th.killer{text-align:left;max-width:12em;overflow:hidden;text-overflow:ellipsis;
white-space:nowrap}
.h0{color:#a0a7b1}.h1{background:#e8eefc}.h2{background:#cfdcfa}.h3{background:#b2c6f6}
.h4{background:#8fa9f0}.h5{background:#6a8ae7;color:#fff}.h6{background:#4a6cdb;color:#fff}
.h7{background:#3552bf;color:#fff}.h8{background:#223b95;color:#fff}
td.self{background:#fbe7c2;color:#6b4300;font-weight:600}td.self.h0{background:#f7f1e4}
.keys{display:flex;flex-wrap:wrap;gap:6px 16px;font-size:.86em;color:var(--muted);margin:.4em 0}
.key{display:inline-block;width:.9em;height:.9em;border-radius:2px;vertical-align:-.1em;
margin-right:4px}
.key.k{background:var(--kill)}.key.d{background:var(--death)}.key.s{background:var(--suicide)}
.key.l{background:var(--level)}
figure.timeline{margin:0 0 14px}
figure.timeline figcaption{font-weight:600;margin-bottom:2px;overflow-wrap:anywhere}
figure.timeline figcaption span{font-weight:400;color:var(--muted);font-size:.88em}
.chart{overflow-x:auto}
svg.timeline{display:block;width:100%;min-width:620px;height:auto}
svg.timeline text{font:11px system-ui,sans-serif;fill:var(--muted)}
svg.timeline .k{fill:var(--kill)}svg.timeline .d{fill:var(--death)}
svg.timeline .s{fill:var(--suicide)}
svg.timeline .axis{stroke:var(--ink);stroke-width:1}
svg.timeline .grid,svg.timeline .mark{stroke:#e6e9ee;stroke-width:1}
svg.timeline .tick{stroke:var(--ink);stroke-width:1}
svg.status{display:block;width:100%;min-width:620px;height:auto}
svg.status text{font:11px system-ui,sans-serif;fill:var(--muted)}svg.status .axis{stroke:var(--ink)}
svg.status polyline{fill:none;stroke-width:1.6}svg.status .health{stroke:var(--kill)}
svg.status .armor{stroke:var(--accent);stroke-dasharray:5 3}
span.health{color:var(--kill)}span.armor{color:var(--accent)}
table.items{width:100%}table.items tbody tr{border-top:1px solid var(--line)}
svg.timeline line.level{stroke:var(--level);stroke-width:1.5;stroke-dasharray:4 3}
svg.timeline text.level{fill:var(--level);font-weight:600}
.cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(6.2em,1fr));gap:6px;
margin:.4em 0 1em}
.card{border:1px solid var(--line);border-radius:8px;padding:5px 8px;background:#fafbfc}
.card b{display:block;font-size:1.15em;font-variant-numeric:tabular-nums}
.card small{display:block;color:var(--muted);font-size:.74em;line-height:1.2}
.card.differs{background:#fdecea}
.parts{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(420px,100%),1fr));
gap:12px 32px}
.parts>div{min-width:0}.parts p{margin:.2em 0 .6em}.parts h4{margin:.4em 0 .3em}
table.bars{width:100%}
table.bars td,table.bars th{padding:2px 5px}
table.bars td.label{text-align:left;max-width:11em;overflow:hidden;text-overflow:ellipsis}
table.bars td.bar{width:50%;min-width:60px}
table.bars td.multi,table.bars th.multi{text-align:center;color:var(--muted);width:2em}
table.bars th{text-align:right}
table.bars th.label{text-align:left}
table.streaks{width:auto}table.streaks td{min-width:2.6em}
table.bars td.n.k{color:var(--kill)}table.bars td.n.d{color:var(--death)}
.bar span{display:block;height:.42em;border-radius:1px;min-width:2px;margin:1px 0}
.bar .k{background:var(--kill)}.bar .d{background:var(--death)}
.bar .zero{background:transparent}
ul.plain{margin:.2em 0;padding-left:1.2em}
footer{color:var(--muted);font-size:.82em;text-align:center;padding:8px}
a{color:var(--accent)}
@media (max-width:600px){main{padding:8px}header.game,section.box,section.player{padding:10px}
body{font-size:14px}svg.timeline text{font-size:17px}
table.bars td,table.bars th{padding:2px 3px}table.bars td.bar{min-width:40px}}
@media print{body{background:#fff;font-size:11px}main{max-width:none;padding:0}
header.game,section.box,section.player{border:none;box-shadow:none;padding:0;margin:0 0 12px}
section.player,figure.timeline{break-inside:avoid}
.scroll,.chart{overflow:visible}svg.timeline,svg.status{min-width:0}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
table.summary tbody tr:hover{background:none}a{color:inherit;text-decoration:none}
table.summary{font-size:.92em}table.summary th,table.summary td{padding:2px 3px}
nav,footer,.hint{display:none}}
)css";

// Sorts the summary table by the column whose head is clicked (or chosen with Enter): numbers by
// the cells' data-value or text, first in the column's data-sort direction, again reversed. The
// page's security policy allows this script by its SHA-256 hash (kScriptHash): change both
// together; Chromium refuses a script whose hash is stale, which the browser test notices.
constexpr std::string_view kScript = R"js(
(function(){var t=document.querySelector('table.summary');if(!t)return;
var heads=t.querySelectorAll('thead th[data-sort]');
function key(r,i){var c=r.children[i];var v=c.getAttribute('data-value');
if(v===null)v=c.textContent;
var n=parseFloat(v);return isNaN(n)?v.toLowerCase():n;}
heads.forEach(function(h){h.tabIndex=0;h.title='Sort by this column';
function go(){var i=Array.prototype.indexOf.call(h.parentNode.children,h);
var dir=h.getAttribute('aria-sort')===(h.dataset.sort==='asc'?'ascending':'descending')?
(h.dataset.sort==='asc'?-1:1):(h.dataset.sort==='asc'?1:-1);
var b=t.tBodies[0];var rows=Array.prototype.slice.call(b.rows);
rows.sort(function(x,y){var a=key(x,i),c=key(y,i);if(a===c)return 0;
if(typeof a!==typeof c)return typeof a==='number'?-1:1;return (a<c?-1:1)*dir;});
rows.forEach(function(r){b.appendChild(r);});
heads.forEach(function(o){o.removeAttribute('aria-sort');});
h.setAttribute('aria-sort',dir>0?'ascending':'descending');}
h.addEventListener('click',go);
h.addEventListener('keydown',function(e){
if(e.key==='Enter'||e.key===' '){e.preventDefault();go();}});});
})();
)js";

// base64 of the SHA-256 of kScript.
constexpr std::string_view kScriptHash = "/F89xqzu6O/La0+EmWZEmQJ0kfVYC1GAC8rPfWDD258=";

// The value with three decimals, rounded as the text report rounds.
std::string Fixed3(double value) {
  std::string text;
  demotools::AppendFixed(text, value, 3);
  return text;
}

// The page being written, and what several of its parts look up: the highest score, and who
// killed and telefragged each player (the columns of the two matrices), gathered once so that
// the page takes time and memory in proportion to the kills, not to the square of the roster.
class Page {
 public:
  Page(const GameFigures& g, demotools::TextOutput& out) : out_(out) {
    killedBy.resize(g.players.size());
    telefraggedBy.resize(g.players.size());
    for (size_t killer = 0; killer < g.players.size(); ++killer) {
      const PlayerFigures& p = g.players[killer];
      if (!topScore || p.score > *topScore) topScore = p.score;
      AddToColumns(p.killsOf, killer, killedBy);
      AddToColumns(p.telefragsOf, killer, telefraggedBy);
    }
  }

  void Raw(std::string_view text) { out_.Write(text); }
  // Text the page itself writes: ASCII or UTF-8 without markup characters, or escaped.
  void Text(std::string_view text) { out_.Write(EscapeHtml(text)); }
  // A text of the demo.
  void Demo(std::string_view bytes) { out_.Write(HtmlDemoText(bytes)); }
  void Int(int64_t value) { out_.Write(std::to_string(value)); }
  // An SVG coordinate: one decimal, no locale.
  void Coord(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, 1);
    out_.Write(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
  }

  std::optional<int32_t> topScore;                           // none without players
  std::vector<std::vector<PlaceCounts::Held>> killedBy;      // [victim]: (killer, kills)
  std::vector<std::vector<PlaceCounts::Held>> telefraggedBy;  // [victim]: (killer, telefrags)

 private:
  // Adds the killer's row of a matrix to the columns of its victims, its own place aside.
  static void AddToColumns(const PlaceCounts& row, size_t killer,
                           std::vector<std::vector<PlaceCounts::Held>>& columns) {
    for (const PlaceCounts::Held& h : row.held()) {
      if (h.index != killer && h.index < columns.size()) {
        columns[h.index].push_back({killer, h.count});
      }
    }
  }

  demotools::TextOutput& out_;
};

// The path of the demo as UTF-8: control bytes and bytes that are not part of a well-formed
// UTF-8 sequence become U+FFFD, so the page stays valid whatever the file system holds.
std::string Utf8Path(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t length = lead < 0x20 || lead == 0x7F ? 0 : lead < 0x80 ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    bool ok = length != 0 && i + length <= bytes.size();
    for (size_t k = 1; ok && k < length; ++k) {
      ok = (static_cast<uint8_t>(bytes[i + k]) & 0xC0) == 0x80;
    }
    if (ok && length >= 3) {
      // No overlong forms, no surrogates, nothing above U+10FFFF.
      const auto second = static_cast<uint8_t>(bytes[i + 1]);
      if (lead == 0xE0) ok = second >= 0xA0;
      if (lead == 0xED) ok = second < 0xA0;
      if (lead == 0xF0) ok = second >= 0x90;
      if (lead == 0xF4) ok = second < 0x90;
    }
    if (ok) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      demotools::AppendUtf8(out, U'\uFFFD');
      i += 1;
    }
  }
  return out;
}

// The last component of a path.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The map's short name from its file: "maps/dm4.bsp" gives "dm4".
std::string_view MapName(std::string_view mapFile) {
  std::string_view name = BaseName(mapFile);
  const size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The count and the noun, with an "s" unless the count is 1.
std::string Counted(int32_t count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text += noun;
  if (count != 1) text += 's';
  return text;
}

// The most players whose kill matrix the page draws: its cells grow with the square of the roster.
constexpr size_t kMatrixPlayers = 64;

bool IsWinner(const Page& page, const PlayerFigures& p) { return page.topScore == p.score; }

// The mark of a player with the highest score, in the summary and at the player's section.
constexpr std::string_view kWinnerStar =
    "<span class=\"star\" title=\"the highest score\">\xE2\x98\x85</span>";

bool ServerDiffers(const PlayerFigures& p) { return p.server && p.server->frags != p.score; }

void WriteHead(Page& page, const GameFigures& g) {
  page.Raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  page.Raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  page.Raw("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src 'sha256-");
  page.Raw(kScriptHash);
  page.Raw("'\">\n<meta name=\"generator\" content=\"morvane\">\n<title>");
  page.Text(Utf8Path(BaseName(g.demo.file)));
  if (!g.levels.empty()) {
    page.Raw(" \xE2\x80\x93 ");  // en dash
    page.Demo(g.levels.front().title);
  }
  page.Raw(" \xE2\x80\x93 morvane</title>\n<style>");
  page.Raw(kStyle);
  page.Raw("</style>\n</head>\n<body>\n<main>\n");
}

void WriteHeader(Page& page, const GameFigures& g) {
  page.Raw("<header class=\"game\">\n<h1>");
  page.Text(Utf8Path(BaseName(g.demo.file)));
  page.Raw("</h1>\n<ul class=\"facts\">\n<li>Game length <b>");
  page.Text(demotools::FormatTime(g.length));
  page.Raw("</b></li>\n<li>Players <b>");
  page.Int(static_cast<int64_t>(g.players.size()));
  page.Raw("</b></li>\n<li>Levels <b>");
  page.Int(static_cast<int64_t>(g.levels.size()));
  page.Raw("</b></li>\n<li>Demo <b>");
  page.Int(g.demo.bytes);
  page.Raw("</b> bytes, <b>");
  page.Int(g.demo.blocks);
  page.Raw("</b> blocks</li>\n</ul>\n");
  if (!g.levels.empty()) {
    page.Raw("<ol class=\"levels\">\n");
    for (const LevelFigures& level : g.levels) {
      page.Raw("<li><b>");
      page.Demo(level.title);
      page.Raw("</b> (");
      page.Demo(level.mapFile);
      page.Raw(") ");
      page.Text(demotools::FormatTime(level.start));
      page.Raw("\xE2\x80\x93");
      page.Text(demotools::FormatTime(level.end));
      page.Raw(", protocol ");
      page.Int(level.protocol);
      page.Raw("</li>\n");
    }
    page.Raw("</ol>\n");
  }
  if (g.cutoff) {
    page.Raw("<p class=\"note\">Obituaries after ");
    page.Text(demotools::FormatTime(*g.cutoff));
    page.Raw(" on the game clock are left out; the game's length is that cutoff.</p>\n");
  }
  if (!g.demo.complete) {
    page.Raw("<p class=\"warn\">The demo ends inside a block: these figures cover the ");
    page.Int(g.demo.blocks);
    page.Raw(" whole blocks before its end.</p>\n");
  }
  if (BaseName(g.demo.file) != g.demo.file) {
    page.Raw("<p class=\"note\">Read from ");
    page.Text(Utf8Path(g.demo.file));
    page.Raw("</p>\n");
  }
  if (!g.players.empty()) {
    page.Raw("<nav class=\"sections\"><a href=\"#summary\">Summary</a>");
    if (g.players.size() <= kMatrixPlayers) page.Raw("<a href=\"#matrix\">Who killed whom</a>");
    page.Raw("<a href=\"#timelines\">Timelines</a><a href=\"#players\">Players</a></nav>\n");
  }
  page.Raw("</header>\n");
}

// One summary column: its head, the JSON field it shows and its legend text.
struct SummaryColumn {
  std::string_view head;
  std::string_view field;
  std::string_view legend;
};

constexpr SummaryColumn kSummaryColumns[] = {
    {"Frags", "frags", "kills of other players"},
    {"Deaths", "deaths", "deaths by other players' hands"},
    {"Suicides", "suicides", "deaths by the player's own hand or by the world"},
    {"Score", "score", "frags minus suicides"},
    {"Server", "server_frags",
     "the frags on the server's own scoreboard; marked \xE2\x89\xA0 where they differ from the "
     "score (the server takes 2 frags for the kill command, and counts kills whose obituary no "
     "table knows)"},
    {"K\xE2\x88\x92" "D", "kill_death_difference", "frags minus all deaths, suicides included"},
    {"K/D", "kill_death_ratio", "frags per death, suicides included"},
    {"Kills /min", "kills_per_minute", "frags per minute of the game"},
    {"Deaths /min", "deaths_per_minute", "all deaths per minute of the game"},
    {"Best kill streak", "kill_streak_best", "most frags without dying in between"},
    {"Avg kill streak", "kill_streak_average", "the average run of frags between deaths"},
    {"Best death streak", "death_streak_best", "most deaths without a frag in between"},
    {"Avg death streak", "death_streak_average", "the average run of deaths between frags"},
    {"Gibs", "gib_percent",
     "the share of grenade and rocket kills that gibbed; \xE2\x80\x93 without any"},
    {"Team kills", "team_kills",
     "teammates killed (in team play; not counted in the figures before)"},
};

void Cell(Page& page, int64_t value) {
  page.Raw("<td>");
  page.Int(value);
  page.Raw("</td>");
}

void FixedCell(Page& page, double value) {
  page.Raw("<td>");
  page.Raw(Fixed3(value));
  page.Raw("</td>");
}

void WriteSummaryRow(Page& page, const GameFigures& g, size_t index) {
  const PlayerFigures& p = g.players[index];
  const bool winner = IsWinner(page, p);
  page.Raw(winner ? "<tr class=\"winner\">" : "<tr>");
  page.Raw("<td data-value=\"");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("\">");
  if (winner) {
    page.Raw(kWinnerStar);
    page.Raw(" ");
  }
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("</td><td class=\"name\" title=\"");
  page.Demo(p.name);
  page.Raw("\"><a href=\"#player-");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("\">");
  page.Demo(p.name);
  page.Raw("</a></td>");
  Cell(page, p.frags);
  Cell(page, p.deaths);
  Cell(page, p.suicides);
  Cell(page, p.score);
  if (!p.server) {
    page.Raw("<td data-value=\"\" title=\"no scoreboard slot had this name\">\xE2\x80\x93</td>");
  } else if (ServerDiffers(p)) {
    page.Raw("<td class=\"differs\" data-value=\"");
    page.Int(p.server->frags);
    page.Raw("\" title=\"the server counted ");
    page.Int(p.server->frags);
    page.Raw(" frags, the obituaries give a score of ");
    page.Int(p.score);
    page.Raw("\">");
    page.Int(p.server->frags);
    page.Raw("<span class=\"flag\">\xE2\x89\xA0</span></td>");
  } else {
    Cell(page, p.server->frags);
  }
  Cell(page, p.killDeathDifference);
  FixedCell(page, p.killDeathRatio);
  FixedCell(page, p.killsPerMinute);
  FixedCell(page, p.deathsPerMinute);
  Cell(page, p.bestKillStreaks[0]);
  FixedCell(page, p.averageKillStreak);
  Cell(page, p.bestDeathStreaks[0]);
  FixedCell(page, p.averageDeathStreak);
  if (p.gibPercent) {
    page.Raw("<td data-value=\"");
    page.Text(demotools::FormatWholeNumber(*p.gibPercent));
    page.Raw("\">");
    page.Text(demotools::FormatWholeNumber(*p.gibPercent));
    page.Raw("%</td>");
  } else {
    page.Raw("<td data-value=\"\">\xE2\x80\x93</td>");
  }
  Cell(page, p.teamKills);
  page.Raw("</tr>\n");
}

void WriteSummary(Page& page, const GameFigures& g) {
  page.Raw("<section class=\"box\" id=\"summary\">\n<h2>Summary</h2>\n");
  if (g.players.empty()) {
    page.Raw("<p class=\"note\">No obituary in this demo named a player.</p>\n</section>\n");
    return;
  }
  page.Raw("<div class=\"scroll\">\n<table class=\"summary\">\n<thead><tr>"
           "<th data-sort=\"asc\">#</th><th class=\"name\" data-field=\"name\" data-sort=\"asc\">"
           "Name</th>");
  for (const SummaryColumn& column : kSummaryColumns) {
    page.Raw("<th data-field=\"");
    page.Raw(column.field);
    page.Raw("\" data-sort=\"desc\">");
    page.Raw(column.head);
    page.Raw("</th>");
  }
  page.Raw("</tr></thead>\n<tbody>\n");
  for (size_t i = 0; i < g.players.size(); ++i) WriteSummaryRow(page, g, i);
  page.Raw("</tbody>\n</table>\n</div>\n<dl class=\"legend\">\n"
           "<div><dt>#</dt><dd>the order of the text report: by frags; \xE2\x98\x85 marks the "
           "highest score</dd></div>\n");
  for (const SummaryColumn& column : kSummaryColumns) {
    page.Raw("<div><dt>");
    page.Raw(column.head);
    page.Raw("</dt><dd>");
    page.Raw(column.legend);
    page.Raw("</dd></div>\n");
  }
  page.Raw("</dl>\n<p class=\"note hint\">Click a column's head to sort the table by it.</p>\n"
           "</section>\n");
}

// The shade class of a heat-map cell: h0 for 0, h1..h8 in proportion to the largest cell, which
// gets h8.
int64_t Shade(int32_t value, int32_t largest) {
  if (value <= 0 || largest <= 0) return 0;
  return (int64_t{value} * 8 + largest - 1) / largest;
}

// A head cell of the matrix: the name, which the cell may cut short, and the whole name as its
// title.
void NameHead(Page& page, std::string_view cls, std::string_view name) {
  page.Raw("<th class=\"");
  page.Raw(cls);
  page.Raw("\" title=\"");
  page.Demo(name);
  page.Raw("\">");
  page.Demo(name);
  page.Raw("</th>");
}

void WriteKillMatrix(Page& page, const GameFigures& g) {
  if (g.players.empty()) return;
  if (g.players.size() > kMatrixPlayers) {
    page.Raw("<section class=\"box\" id=\"matrix\">\n<h2>Who killed whom</h2>\n"
             "<p class=\"note\">A matrix of ");
    page.Int(static_cast<int64_t>(g.players.size()));
    page.Raw(" players is too large for a page; each player's opponents are below, and the "
             "JSON report holds the whole matrix.</p>\n</section>\n");
    return;
  }
  int32_t largest = 0;
  for (const PlayerFigures& p : g.players) {
    for (int32_t v : p.killsOf) largest = std::max(largest, v);
  }
  page.Raw("<section class=\"box\" id=\"matrix\">\n<h2>Who killed whom</h2>\n"
           "<p class=\"note\">Each row is the killer, each column the victim: the row killed the "
           "column that often. The diagonal counts the player's suicides. Darker cells are "
           "more kills.</p>\n<div class=\"scroll\">\n<table class=\"matrix\">\n<thead><tr>"
           "<th class=\"killer\">killer \xE2\x86\x93 \xC2\xA0 victim \xE2\x86\x92</th>");
  for (const PlayerFigures& p : g.players) NameHead(page, "victim", p.name);
  page.Raw("</tr></thead>\n<tbody>\n");
  for (size_t row = 0; row < g.players.size(); ++row) {
    const PlayerFigures& p = g.players[row];
    page.Raw("<tr>");
    NameHead(page, "killer", p.name);
    for (size_t column = 0; column < p.killsOf.size(); ++column) {
      const int32_t v = p.killsOf[column];
      page.Raw("<td class=\"");
      if (column == row) page.Raw("self ");
      page.Raw("h");
      page.Int(Shade(v, largest));
      page.Raw("\" title=\"");
      page.Demo(p.name);
      if (column == row) {
        page.Raw(": suicides ");
      } else {
        page.Raw(" killed ");
        page.Demo(g.players[column].name);
        page.Raw(": ");
      }
      page.Int(v);
      page.Raw("\">");
      page.Int(v);
      page.Raw("</td>");
    }
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody>\n</table>\n</div>\n</section>\n");
}

// The shared frame of every timeline chart, so that all players' charts line up.
struct TimelineFrame {
  int64_t columns = 1;
  int32_t unit = 1;
  int32_t mostKills = 1;   // the largest kills of one column over all players
  int32_t mostDeaths = 1;  // the same for deaths, suicides included
  double columnWidth = 1;
  double row = 8;          // height of one event
  double top = 6;          // above the kill bars: room for the level names
  double axis = 0;         // y of the time axis
  double bottom = 0;       // y below the death bars
  double height = 0;

  static constexpr double kLeft = 30;   // room for the count labels
  static constexpr double kWidth = 1000;

  explicit TimelineFrame(const GameFigures& g) {
    columns = std::max<int64_t>(g.columns, 1);
    unit = std::max(g.timeUnit, 1);
    for (const PlayerFigures& p : g.players) {
      for (const TimelineColumn& c : p.timeline) {
        mostKills = std::max(mostKills, c.counts.kills);
        mostDeaths = std::max(mostDeaths, c.counts.deaths);
      }
    }
    columnWidth = (kWidth - kLeft - 4) / static_cast<double>(columns);
    row = std::min(24.0, 110.0 / std::max(mostKills, mostDeaths));
    if (g.levels.size() > 1) top = 18;
    axis = top + row * mostKills;
    bottom = axis + row * mostDeaths;
    height = bottom + 24;
  }
  double X(double seconds) const { return kLeft + seconds / unit * columnWidth; }
  double ColumnX(int64_t column) const {
    return kLeft + static_cast<double>(column) * columnWidth;
  }
};

// Seconds between two time labels: a round step that puts at most ten labels on the axis.
int32_t LabelStep(int64_t axisSeconds) {
  constexpr int32_t kSteps[] = {10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000,
                                36000, 86400};
  for (int32_t step : kSteps) {
    if (axisSeconds / step <= 10) return step;
  }
  return static_cast<int32_t>(std::min<int64_t>(axisSeconds / 10 + 1, INT32_MAX));
}

// Events between two grid lines: 5, 10, 25, 50, 100, 250, ... the first that draws at most four
// lines for `most` events.
int64_t GridStep(int32_t most) {
  for (int64_t scale = 1;; scale *= 10) {
    for (int64_t base : {5, 10, 25}) {
      if (most / (base * scale) <= 4) return base * scale;
    }
  }
}

void Rect(Page& page, std::string_view cls, double x, double y, double w, double h) {
  page.Raw("<rect class=\"");
  page.Raw(cls);
  page.Raw("\" x=\"");
  page.Coord(x);
  page.Raw("\" y=\"");
  page.Coord(y);
  page.Raw("\" width=\"");
  page.Coord(w);
  page.Raw("\" height=\"");
  page.Coord(h);
  page.Raw("\"/>");
}

void Line(Page& page, std::string_view cls, double x1, double y1, double x2, double y2) {
  page.Raw("<line class=\"");
  page.Raw(cls);
  page.Raw("\" x1=\"");
  page.Coord(x1);
  page.Raw("\" y1=\"");
  page.Coord(y1);
  page.Raw("\" x2=\"");
  page.Coord(x2);
  page.Raw("\" y2=\"");
  page.Coord(y2);
  page.Raw("\"/>");
}

void Label(Page& page, std::string_view cls, std::string_view anchor, double x, double y) {
  page.Raw("<text");
  if (!cls.empty()) {
    page.Raw(" class=\"");
    page.Raw(cls);
    page.Raw("\"");
  }
  page.Raw(" text-anchor=\"");
  page.Raw(anchor);
  page.Raw("\" x=\"");
  page.Coord(x);
  page.Raw("\" y=\"");
  page.Coord(y);
  page.Raw("\">");
}

void WriteTimeline(Page& page, const GameFigures& g, const TimelineFrame& f, size_t index) {
  const PlayerFigures& p = g.players[index];
  const double right = f.ColumnX(f.columns);
  const int64_t axisSeconds = f.columns * f.unit;
  page.Raw("<figure class=\"timeline\" id=\"timeline-");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("\">\n<figcaption>");
  page.Demo(p.name);
  page.Raw(" <span>");
  page.Text(Counted(p.frags, "frag"));
  page.Raw(", ");
  page.Text(Counted(p.deaths, "death"));
  page.Raw(", ");
  page.Text(Counted(p.suicides, "suicide"));
  page.Raw("</span></figcaption>\n<div class=\"chart\">\n"
           "<svg class=\"timeline\" viewBox=\"0 0 ");
  page.Coord(TimelineFrame::kWidth);
  page.Raw(" ");
  page.Coord(f.height);
  page.Raw("\" role=\"img\"><title>Timeline of ");
  page.Demo(p.name);
  page.Raw(": kills above the axis, deaths below</title>\n");

  // Grid lines every fifth event (or a rounder step, so that a side has at most four), and the
  // count at the ends of each side.
  const int64_t grid = GridStep(std::max(f.mostKills, f.mostDeaths));
  for (int64_t n = grid; n <= f.mostKills; n += grid) {
    const double y = f.axis - static_cast<double>(n) * f.row;
    Line(page, "grid", TimelineFrame::kLeft, y, right, y);
  }
  for (int64_t n = grid; n <= f.mostDeaths; n += grid) {
    const double y = f.axis + static_cast<double>(n) * f.row;
    Line(page, "grid", TimelineFrame::kLeft, y, right, y);
  }
  Label(page, "", "end", TimelineFrame::kLeft - 4, f.axis - f.mostKills * f.row + 9);
  page.Int(f.mostKills);
  page.Raw("</text>");
  Label(page, "", "end", TimelineFrame::kLeft - 4, f.bottom);
  page.Int(f.mostDeaths);
  page.Raw("</text>\n");

  // One column's kills up from the axis; its deaths down, suicides nearest the axis.
  const double barWidth = std::max(f.columnWidth * 0.82, 0.6);
  const double inset = (f.columnWidth - barWidth) / 2;
  for (const TimelineColumn& c : p.timeline) {
    if (c.column < 0 || c.column >= f.columns) continue;
    const double x = f.ColumnX(c.column) + inset;
    if (c.counts.kills > 0) {
      Rect(page, "k", x, f.axis - c.counts.kills * f.row, barWidth, c.counts.kills * f.row);
    }
    if (c.counts.deaths > 0) {
      Rect(page, "d", x, f.axis, barWidth, c.counts.deaths * f.row);
    }
    if (c.counts.suicides > 0) {
      Rect(page, "s", x, f.axis, barWidth, std::min(c.counts.suicides, c.counts.deaths) * f.row);
    }
  }
  page.Raw("\n");

  // The time axis: a tick at every minute, a label at every step.
  Line(page, "axis", TimelineFrame::kLeft, f.axis, right, f.axis);
  if (axisSeconds / 60 <= 240) {
    for (int64_t t = 0; t <= axisSeconds; t += 60) {
      const double x = f.X(static_cast<double>(t));
      Line(page, "tick", x, f.axis - 3, x, f.axis + 3);
    }
  }
  const int32_t step = LabelStep(axisSeconds);
  for (int64_t t = 0; t < axisSeconds && t <= INT32_MAX; t += step) {
    const double x = f.X(static_cast<double>(t));
    Line(page, "mark", x, f.bottom, x, f.bottom + 4);
    Label(page, "", t == 0 ? "start" : "middle", x, f.bottom + 18);
    page.Text(demotools::FormatTime(static_cast<int32_t>(t)));
    page.Raw("</text>");
  }
  page.Raw("\n");

  // Where each level began, with its map's name.
  if (g.levels.size() > 1) {
    double named = -1e9;  // where the last name was put
    for (const LevelFigures& level : g.levels) {
      const double x = f.X(static_cast<double>(level.start));
      Line(page, "level", x, f.top - 4, x, f.bottom);
      // The name to the right of its line, or to the left near the chart's right end; none where
      // it would run into the name before.
      if (x - named < 70) continue;
      named = x;
      const bool nearEnd = x > TimelineFrame::kWidth - 90;
      Label(page, "level", nearEnd ? "end" : "start", nearEnd ? x - 3 : x + 3, f.top - 6);
      page.Demo(MapName(level.mapFile));
      page.Raw("</text>");
    }
    page.Raw("\n");
  }
  page.Raw("</svg>\n</div>\n</figure>\n");
}

void WriteTimelines(Page& page, const GameFigures& g) {
  if (g.players.empty()) return;
  const TimelineFrame frame(g);
  page.Raw("<section class=\"box\" id=\"timelines\">\n<h2>Timelines</h2>\n"
           "<p class=\"note\">One bar per ");
  page.Int(frame.unit);
  page.Raw(frame.unit == 1 ? " second" : " seconds");
  page.Raw(" of the game clock, on the same scale for every player.</p>\n<div class=\"keys\">"
           "<span><span class=\"key k\"></span>kills, above the axis</span>"
           "<span><span class=\"key d\"></span>deaths by other players, below</span>"
           "<span><span class=\"key s\"></span>suicides, below next to the axis</span>");
  if (g.levels.size() > 1) {
    page.Raw("<span><span class=\"key l\"></span>a new level, with its map</span>");
  }
  page.Raw("</div>\n");
  for (size_t i = 0; i < g.players.size(); ++i) WriteTimeline(page, g, frame, i);
  page.Raw("</section>\n");
}

void Card(Page& page, std::string_view label, const std::string& value, bool differs = false) {
  page.Raw(differs ? "<div class=\"card differs\"><b>" : "<div class=\"card\"><b>");
  page.Raw(value);
  page.Raw("</b><small>");
  page.Raw(label);
  page.Raw("</small></div>");
}

void BarSpan(Page& page, std::string_view cls, int32_t value, int32_t largest) {
  page.Raw("<span class=\"");
  page.Raw(value > 0 ? cls : "zero");
  page.Raw("\" style=\"width:");
  page.Int(largest > 0 ? static_cast<int64_t>(value) * 100 / largest : 0);
  page.Raw("%\"></span>");
}

// The two counts of a row and their bars, one above the other, against the largest count of the
// chart.
void PairedBars(Page& page, int32_t kills, int32_t deaths, int32_t largest) {
  page.Raw("<td class=\"n k\">");
  page.Int(kills);
  page.Raw("</td><td class=\"n d\">");
  page.Int(deaths);
  page.Raw("</td><td class=\"bar\">");
  BarSpan(page, "k", kills, largest);
  BarSpan(page, "d", deaths, largest);
  page.Raw("</td>");
}

// What the player did to another player and that player to the player.
struct Exchange {
  size_t other = 0;
  int32_t given = 0;
  int32_t taken = 0;
};

// The other players with a count either way, in report order: the held counts of the player's
// row of a matrix and of its column, merged.
std::vector<Exchange> Exchanges(const PlaceCounts& row,
                                const std::vector<PlaceCounts::Held>& column, size_t self) {
  std::vector<Exchange> out;
  auto a = row.held().begin();
  auto b = column.begin();
  while (a != row.held().end() || b != column.end()) {
    if (b == column.end() || (a != row.held().end() && a->index < b->index)) {
      if (a->index != self) out.push_back({a->index, a->count, 0});
      ++a;
    } else if (a == row.held().end() || b->index < a->index) {
      out.push_back({b->index, 0, b->count});
      ++b;
    } else {
      if (a->index != self) out.push_back({a->index, a->count, b->count});
      ++a;
      ++b;
    }
  }
  return out;
}

void WriteOpponents(Page& page, const GameFigures& g, size_t index) {
  const std::vector<Exchange> rows =
      Exchanges(g.players[index].killsOf, page.killedBy[index], index);
  int32_t largest = 0;
  for (const Exchange& e : rows) largest = std::max({largest, e.given, e.taken});
  page.Raw("<div><h4>Opponents</h4>\n");
  if (rows.empty()) {
    page.Raw(g.players.size() < 2 ? "<p class=\"note\">No other player.</p></div>\n"
                                  : "<p class=\"note\">No kill either way.</p></div>\n");
    return;
  }
  page.Raw("<div class=\"scroll\"><table class=\"bars\"><thead><tr>"
           "<th class=\"label\">Opponent</th><th>killed</th><th>killed&nbsp;by</th><th></th>"
           "</tr></thead><tbody>\n");
  for (const Exchange& e : rows) {
    page.Raw("<tr><td class=\"label\">");
    page.Demo(g.players[e.other].name);
    page.Raw("</td>");
    PairedBars(page, e.given, e.taken, largest);
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody></table></div>\n");
  if (rows.size() + 1 < g.players.size()) {
    page.Raw("<p class=\"note\">Players with no kill either way are left out.</p>\n");
  }
  page.Raw("</div>\n");
}

void WriteWeapons(Page& page, const PlayerFigures& p) {
  int32_t largest = 0;
  bool any = false;
  for (const WeaponFigures& w : p.weapons) {
    largest = std::max({largest, w.kills, w.deaths});
    any = any || w.kills != 0 || w.deaths != 0;
  }
  page.Raw("<div><h4>Weapons</h4>\n");
  if (!any) {
    page.Raw("<p class=\"note\">No kill or death by a weapon.</p></div>\n");
    return;
  }
  page.Raw("<div class=\"scroll\"><table class=\"bars\"><thead><tr><th class=\"label\">Weapon</th>"
           "<th>kills</th><th>deaths</th><th></th><th class=\"multi\">2\xC3\x97</th>"
           "<th class=\"multi\">3\xC3\x97</th><th class=\"multi\">4+</th></tr></thead><tbody>\n");
  for (int code = 1; code <= kWeaponCodes; ++code) {
    const WeaponFigures& w = p.weapons[static_cast<size_t>(code - 1)];
    if (w.kills == 0 && w.deaths == 0) continue;
    page.Raw("<tr><td class=\"label\">");
    page.Text(WeaponName(code));
    page.Raw("</td>");
    PairedBars(page, w.kills, w.deaths, largest);
    for (int32_t bursts : {w.doubles, w.triples, w.quadPlus}) {
      page.Raw("<td class=\"multi\">");
      if (bursts > 0) page.Int(bursts);
      page.Raw("</td>");
    }
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody></table></div>\n"
           "<p class=\"note\">2\xC3\x97 3\xC3\x97 4+: two, three, and four or "
           "more kills within one second, by the weapon of the last one.</p></div>\n");
}

void WriteStreaks(Page& page, const PlayerFigures& p) {
  page.Raw("<div><h4>Streaks</h4>\n<table class=\"bars streaks\"><thead><tr>"
           "<th class=\"label\"></th>"
           "<th>1st</th><th>2nd</th><th>3rd</th><th>average</th></tr></thead><tbody>\n");
  const struct {
    std::string_view label;
    const std::array<int32_t, kBestStreaks>& best;
    double average;
  } rows[] = {{"Kills in a row", p.bestKillStreaks, p.averageKillStreak},
              {"Deaths in a row", p.bestDeathStreaks, p.averageDeathStreak}};
  for (const auto& r : rows) {
    page.Raw("<tr><td class=\"label\">");
    page.Raw(r.label);
    page.Raw("</td>");
    for (int32_t n : r.best) Cell(page, n);
    FixedCell(page, r.average);
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody></table></div>\n");
}

void WriteTelefragsAndSuicides(Page& page, const GameFigures& g, size_t index) {
  const PlayerFigures& p = g.players[index];
  page.Raw("<div><h4>Telefrags</h4>\n");
  bool any = false;
  for (const Exchange& e : Exchanges(p.telefragsOf, page.telefraggedBy[index], index)) {
    if (e.given <= 0 && e.taken <= 0) continue;
    if (!any) page.Raw("<ul class=\"plain\">\n");
    any = true;
    for (const auto& [count, line] : {std::pair{e.given, "<li>Telefragged "},
                                      std::pair{e.taken, "<li>Telefragged by "}}) {
      if (count <= 0) continue;
      page.Raw(line);
      page.Demo(g.players[e.other].name);
      page.Raw(" ");
      page.Text(FormatTimes(count));
      page.Raw("</li>\n");
    }
  }
  page.Raw(any ? "</ul>\n" : "<p class=\"note\">None.</p>\n");
  page.Raw("<h4>Suicides</h4>\n");
  if (p.suicideCauses.empty()) {
    page.Raw("<p class=\"note\">None.</p>\n");
  } else {
    page.Raw("<ul class=\"plain\">\n");
    for (const auto& [cause, count] : p.suicideCauses) {
      page.Raw("<li>");
      page.Text(SuicideText(cause));
      page.Text(FormatTimes(count));
      page.Raw(".</li>\n");
    }
    page.Raw("</ul>\n");
  }
  page.Raw("<h4>Team kills</h4>\n<p>");
  if (p.teamKills == 0) {
    page.Raw("None.");
  } else {
    page.Raw("Killed a teammate ");
    page.Text(FormatTimes(p.teamKills));
    page.Raw(".");
  }
  page.Raw("</p></div>\n");
}

void WritePlayer(Page& page, const GameFigures& g, size_t index) {
  const PlayerFigures& p = g.players[index];
  page.Raw("<section class=\"player\" id=\"player-");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("\">\n<h3>");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw(". ");
  page.Demo(p.name);
  if (IsWinner(page, p)) {
    page.Raw(" ");
    page.Raw(kWinnerStar);
  }
  page.Raw("</h3>\n<div class=\"cards\">");
  Card(page, "frags", std::to_string(p.frags));
  Card(page, "deaths", std::to_string(p.deaths));
  Card(page, "suicides", std::to_string(p.suicides));
  Card(page, "score", std::to_string(p.score));
  if (p.server) {
    Card(page, ServerDiffers(p) ? "server frags \xE2\x89\xA0 score" : "server frags",
         std::to_string(p.server->frags), ServerDiffers(p));
  }
  Card(page, "kills \xE2\x88\x92 deaths", std::to_string(p.killDeathDifference));
  Card(page, "kills per death", Fixed3(p.killDeathRatio));
  Card(page, "kills per minute", Fixed3(p.killsPerMinute));
  Card(page, "deaths per minute", Fixed3(p.deathsPerMinute));
  Card(page, "gibs", p.gibPercent ? demotools::FormatWholeNumber(*p.gibPercent) + "%"
                                  : std::string("\xE2\x80\x93"));
  Card(page, "team kills", std::to_string(p.teamKills));
  page.Raw("</div>\n<div class=\"parts\">\n");
  WriteOpponents(page, g, index);
  WriteWeapons(page, p);
  WriteStreaks(page, p);
  WriteTelefragsAndSuicides(page, g, index);
  page.Raw("</div>\n<p class=\"note\"><a href=\"#timeline-");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("\">Timeline</a> \xC2\xB7 <a href=\"#summary\">Summary</a></p>\n</section>\n");
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlDemoText(std::string_view bytes) {
  return EscapeHtml(demotools::ReadableQuakeText(bytes));
}

void WriteHtmlReport(const GameFigures& figures, demotools::TextOutput& out) {
  Page page(figures, out);
  WriteHead(page, figures);
  WriteHeader(page, figures);
  WriteSummary(page, figures);
  WriteKillMatrix(page, figures);
  WriteTimelines(page, figures);
  WriteItemControl(figures, out);
  WriteRecorderSection(figures, out);
  if (!figures.players.empty()) {
    page.Raw("<h2 id=\"players\">Players</h2>\n");
    for (size_t i = 0; i < figures.players.size(); ++i) WritePlayer(page, figures, i);
  }
  page.Raw("<footer>Written by morvane from the demo's obituaries.</footer>\n</main>\n<script>");
  page.Raw(kScript);
  page.Raw("</script>\n</body>\n</html>\n");
}

std::string HtmlReportText(const GameFigures& figures) {
  return demotools::CollectText([&](demotools::TextOutput& out) { WriteHtmlReport(figures, out); });
}

}  // namespace analyzer
