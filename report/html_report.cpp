#include "report/html_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "report/cells.h"
#include "report/item_section.h"
#include "report/player_section.h"
#include "report/recorder_section.h"
#include "support/numbers.h"
#include "support/quake_chars.h"
#include "support/text.h"

namespace analyzer {
namespace {

// The page's style: boxes on a light background, tables that scroll sideways inside their box on
// a narrow screen, charts that scale to the page's width, and a print form without shadows and
// with every colour kept. Kills are blue and deaths orange, which readers with any common colour
// blindness tell apart; suicides are hatched as well as coloured.
constexpr std::string_view kStyle = R"css(
:root{--ink:#1c232c;--muted:#5e6875;--line:#d9dde3;--card:#fff;--page:#f3f5f8;--accent:#2f5bd3;
--kill:#0072b2;--death:#e69f00;--suicide:#a63d00;--level:#6a3d9a}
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
.key.k{background:var(--kill)}.key.d{background:var(--death)}
.key.s{background:repeating-linear-gradient(45deg,var(--suicide) 0 2px,#fff 2px 4px)}
.key.l{background:var(--level)}
figure.timeline{margin:0 0 14px}
figure.timeline figcaption{font-weight:600;margin-bottom:2px;overflow-wrap:anywhere}
figure.timeline figcaption span{font-weight:400;color:var(--muted);font-size:.88em}
.chart{max-width:100%}
svg.timeline,svg.race{display:block;width:100%;height:auto}
svg.race text{font:12px system-ui,sans-serif;fill:var(--muted)}
svg.race .axis{stroke:var(--ink);stroke-width:1}svg.race .grid{stroke:#e6e9ee;stroke-width:1}
svg.race path.line{fill:none;stroke-width:2.2}svg.race path.faded{stroke:#c9ced6;stroke-width:1.2}
svg.race rect.unrecorded{fill:#eef0f3}svg.race rect.intermission{fill:#f4efe2}
svg.race circle.lead{fill:#fff;stroke:var(--ink);stroke-width:1.5}
svg.race text.end{font-weight:600}svg.race rect.powerup{opacity:.16}
.headline{font-size:1.12em;margin:.2em 0 .6em}
table.standings{width:100%}table.standings tbody tr{border-top:1px solid var(--line)}
table.standings tr.winner{background:#fff8e1;font-weight:600}
.swatch{display:inline-block;width:1em;height:1em;border-radius:2px;vertical-align:-.15em;
margin-right:5px;border:1px solid rgba(0,0,0,.25)}
.noname{font-style:italic;color:var(--muted)}
sup.why{color:var(--muted);cursor:help}
details.legend summary{cursor:pointer;color:var(--accent);font-size:.9em;margin-top:.6em}
svg.timeline text{font:11px system-ui,sans-serif;fill:var(--muted)}
svg.timeline .k{fill:var(--kill)}svg.timeline .d{fill:var(--death)}
svg.timeline .s{stroke:var(--suicide);stroke-width:.6}
svg.timeline .axis{stroke:var(--ink);stroke-width:1}
svg.timeline .grid,svg.timeline .mark{stroke:#e6e9ee;stroke-width:1}
svg.timeline .tick{stroke:var(--ink);stroke-width:1}
svg.status{display:block;width:100%;height:auto}
svg.status text{font:11px system-ui,sans-serif;fill:var(--muted)}svg.status .axis{stroke:var(--ink)}
svg.status polyline{fill:none;stroke-width:1.6}svg.status .health{stroke:var(--kill)}
svg.status .armor{stroke:var(--death);stroke-dasharray:5 3}
span.health{color:var(--kill)}span.armor{color:var(--death)}
table.items{width:100%}table.items tbody tr{border-top:1px solid var(--line)}
svg.timeline rect.powerup{opacity:.22}svg.timeline .quad{fill:#2f6fdf}
svg.timeline .pentagram{fill:#d8342c}svg.timeline .ring{fill:#b8961a}
.key.quad{background:#2f6fdf;opacity:.5}.key.pentagram{background:#d8342c;opacity:.5}
.key.ring{background:#b8961a;opacity:.5}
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
body{font-size:14px}svg.timeline text,svg.status text{font-size:17px}svg.race text{font-size:30px}
table.bars td,table.bars th{padding:2px 3px}table.bars td.bar{min-width:40px}}
@media print{body{background:#fff;font-size:11px}main{max-width:none;padding:0}
header.game,section.box,section.player{border:none;box-shadow:none;padding:0;margin:0 0 12px}
section.player,figure.timeline{break-inside:avoid}
.scroll,.chart{overflow:visible}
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
  // A player's name as the page shows it in running text and cells: "(no name)" for an empty
  // one, and one of more than kLongName characters cut, with the whole name on hover.
  void Name(std::string_view bytes) {
    if (bytes.empty()) {
      out_.Write("<span class=\"noname\">(no name)</span>");
      return;
    }
    const std::string readable = demotools::ReadableQuakeText(bytes);
    if (readable.size() <= kLongName) {
      out_.Write(EscapeHtml(readable));
      return;
    }
    out_.Write("<span title=\"");
    out_.Write(EscapeHtml(readable));
    out_.Write("\">");
    // One character per byte: the cut splits no character.
    out_.Write(EscapeHtml(std::string_view(readable).substr(0, kLongName - 1)));
    out_.Write("\xE2\x80\xA6</span>");
  }
  // The longest name shown whole.
  static constexpr size_t kLongName = 24;
  void Int(int64_t value) { out_.Write(std::to_string(value)); }
  // A real as the shortest text that reads back as it, no locale.
  void Real(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.Write(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
  }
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

// "12 frags, 5 deaths" with `beforeSuicides` and "1 suicide".
std::string FragsDeathsSuicides(const PlayerFigures& p, std::string_view beforeSuicides) {
  std::string text = Counted(p.frags, "frag") + ", " + Counted(p.deaths, "death");
  text += beforeSuicides;
  return text + Counted(p.suicides, "suicide");
}

// The most players whose kill matrix the page draws: its cells grow with the square of the roster.
constexpr size_t kMatrixPlayers = 64;

bool IsWinner(const Page& page, const PlayerFigures& p) { return page.topScore == p.score; }

// The demo's file name: never a directory, which would tell where the page was made.
std::string DemoName(const DemoFacts& demo) {
  return Utf8Path(demo.name.empty() ? BaseName(demo.file) : std::string_view(demo.name));
}

// The player's suicides by the kill command over the whole game.
int32_t KillCommandSuicides(const PlayerFigures& p) {
  for (const auto& [cause, count] : p.suicideCauses) {
    if (cause == kKillCommand) return count;
  }
  return 0;
}

// The mark of a player with the highest score, in the summary and at the player's section.
constexpr std::string_view kWinnerStar =
    "<span class=\"star\" title=\"the highest score\">\xE2\x98\x85</span>";

// What the standard deathmatch rules put on the server's scoreboard for the whole game.
int32_t ExpectedServerFrags(const PlayerFigures& p) {
  return p.score - KillCommandSuicides(p) - p.teamKills;
}

// The server's frags against the obituaries, for one cell: what the frags and the expected frags
// are, and the counts that explain a difference from the score.
struct ServerCheck {
  std::optional<ServerFigures> server;
  int32_t score = 0;
  int32_t expected = 0;
  int32_t killCommands = 0;
  int32_t teamKills = 0;
};

// Writes the cell of the server's frags: "–" without a scoreboard slot, flagged with ≠ only when
// the frags differ from what the deathmatch rules make of the obituaries, and with a note of why
// where they differ from the score by just those rules.
void ServerCell(Page& page, const ServerCheck& c) {
  if (!c.server) {
    page.Raw("<td data-value=\"\" title=\"no scoreboard slot had this name\">\xE2\x80\x93</td>");
    return;
  }
  const int32_t frags = c.server->frags;
  if (frags != c.expected) {
    page.Raw("<td class=\"differs\" data-value=\"");
    page.Int(frags);
    page.Raw("\" title=\"the server counted ");
    page.Int(frags);
    page.Raw(" frags; the obituaries and the deathmatch rules give ");
    page.Int(c.expected);
    page.Raw("\">");
    page.Int(frags);
    page.Raw("<span class=\"flag\">\xE2\x89\xA0</span></td>");
    return;
  }
  if (frags == c.score) {
    page.Raw("<td>");
    page.Int(frags);
    page.Raw("</td>");
    return;
  }
  page.Raw("<td data-value=\"");
  page.Int(frags);
  page.Raw("\">");
  page.Int(frags);
  page.Raw("<sup class=\"why\" title=\"");
  page.Int(c.score - frags);
  page.Raw(" below the score, as the deathmatch rules charge:");
  if (c.killCommands > 0) {
    page.Raw(" the kill command ");
    page.Text(FormatTimes(c.killCommands));
    page.Raw(" (2 frags each)");
  }
  if (c.teamKills > 0) {
    page.Raw(c.killCommands > 0 ? " and" : "");
    page.Raw(" ");
    page.Text(Counted(c.teamKills, "team kill"));
    page.Raw(" (1 frag each)");
  }
  page.Raw("\">*</sup></td>");
}

// The note below a table with ServerCell cells.
constexpr std::string_view kServerNote =
    "<p class=\"note\">Server: the frags on the server's own scoreboard. The standard deathmatch "
    "rules charge 2 frags for the kill command (its obituary reads \xE2\x80\x9CX suicides\xE2\x80"
    "\x9D) and 1 for a team kill; * marks frags below the score by just that, and "
    "\xE2\x89\xA0 frags that the obituaries do not explain.</p>\n";

void WriteHead(Page& page, const GameFigures& g) {
  page.Raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  page.Raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  page.Raw("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src 'sha256-");
  page.Raw(kScriptHash);
  page.Raw("'\">\n<meta name=\"generator\" content=\"morvane\">\n<title>");
  page.Text(DemoName(g.demo));
  if (!g.levels.empty()) {
    page.Raw(" \xE2\x80\x93 ");  // en dash
    page.Demo(g.levels.front().title);
  }
  page.Raw(" \xE2\x80\x93 morvane</title>\n<style>");
  page.Raw(kStyle);
  page.Raw("</style>\n</head>\n<body>\n");
  // The hatching of suicides, for every chart of the page.
  page.Raw("<svg class=\"defs\" width=\"0\" height=\"0\" style=\"position:absolute\" "
           "aria-hidden=\"true\"><defs><pattern id=\"suicide-hatch\" width=\"4\" height=\"4\" "
           "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\"><rect width=\"4\" "
           "height=\"4\" fill=\"#fff\"/><rect width=\"2.2\" height=\"4\" fill=\"#a63d00\"/>"
           "</pattern></defs></svg>\n<main>\n");
}

void WriteHeader(Page& page, const GameFigures& g) {
  page.Raw("<header class=\"game\">\n<h1>");
  page.Text(DemoName(g.demo));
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
  page.Raw("</b> blocks</li>\n");
  if (g.demo.modified) {
    page.Raw("<li>File dated <b>");
    page.Text(demotools::FormatUtcTime(*g.demo.modified));
    page.Raw("</b></li>\n");
  }
  if (!g.demo.sha256.empty()) {
    page.Raw("<li title=\"SHA-256 ");
    page.Text(g.demo.sha256);
    page.Raw("\">SHA-256 <b>");
    page.Text(g.demo.sha256.substr(0, 12));
    page.Raw("\xE2\x80\xA6</b></li>\n");
  }
  page.Raw("</ul>\n");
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
  if (!g.players.empty()) {
    page.Raw("<nav class=\"sections\">");
    if (!g.levels.empty()) page.Raw("<a href=\"#results\">Results</a>");
    page.Raw("<a href=\"#summary\">Summary</a>");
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
     "the frags on the server's own scoreboard (in a demo of one level); * where the deathmatch "
     "rules put them below the score (2 frags for the kill command, 1 for a team kill), "
     "\xE2\x89\xA0 where the obituaries do not explain them"},
    {"K\xE2\x88\x92" "D", "kill_death_difference", "frags minus all deaths, suicides included"},
    {"K/D", "kill_death_ratio",
     "frags per death, suicides included; \xE2\x80\x93 for a player who never died (the text "
     "report prints 0.000)"},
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

// A table's cell of the player at `index`: the name, linked to the player's section, the whole
// name on hover and as the value the table sorts by.
void PlayerNameCell(Page& page, std::string_view name, size_t index) {
  page.Raw("<td class=\"name\" title=\"");
  page.Demo(name);
  page.Raw("\" data-value=\"");
  page.Demo(name);
  page.Raw("\"><a href=\"#player-");
  page.Int(static_cast<int64_t>(index + 1));
  page.Raw("\">");
  page.Name(name);
  page.Raw("</a></td>");
}

// The summary shows the server's frags in a demo of one level: over several, the scoreboard
// starts again on each, and the levels' standings show it.
bool ShowsServerColumn(const GameFigures& g) { return g.levels.size() <= 1; }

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
  page.Raw("</td>");
  PlayerNameCell(page, p.name, index);
  Cell(page, p.frags);
  Cell(page, p.deaths);
  Cell(page, p.suicides);
  Cell(page, p.score);
  if (ShowsServerColumn(g)) {
    ServerCell(page, {p.server, p.score, ExpectedServerFrags(p), KillCommandSuicides(p),
                      p.teamKills});
  }
  Cell(page, p.killDeathDifference);
  if (p.deathsAll == 0) {
    page.Raw("<td data-value=\"");
    page.Raw(Fixed3(p.killDeathRatio));
    page.Raw("\" title=\"never died\">\xE2\x80\x93</td>");
  } else {
    FixedCell(page, p.killDeathRatio);
  }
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
    if (column.field == "server_frags" && !ShowsServerColumn(g)) continue;
    page.Raw("<th data-field=\"");
    page.Raw(column.field);
    page.Raw("\" data-sort=\"desc\">");
    page.Raw(column.head);
    page.Raw("</th>");
  }
  page.Raw("</tr></thead>\n<tbody>\n");
  for (size_t i = 0; i < g.players.size(); ++i) WriteSummaryRow(page, g, i);
  page.Raw("</tbody>\n</table>\n</div>\n<details class=\"legend\"><summary>What the columns "
           "mean</summary>\n<dl class=\"legend\">\n"
           "<div><dt>#</dt><dd>the order of the text report: by frags; \xE2\x98\x85 marks the "
           "highest score</dd></div>\n");
  for (const SummaryColumn& column : kSummaryColumns) {
    if (column.field == "server_frags" && !ShowsServerColumn(g)) continue;
    page.Raw("<div><dt>");
    page.Raw(column.head);
    page.Raw("</dt><dd>");
    page.Raw(column.legend);
    page.Raw("</dd></div>\n");
  }
  page.Raw("</dl>\n</details>\n<p class=\"note hint\">Click a column's head to sort the table by "
           "it.</p>\n</section>\n");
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
  page.Name(name);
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
  // Suicides are hatched, so that they stand apart from deaths in any colour vision.
  if (cls == "s") page.Raw("\" fill=\"url(#suicide-hatch)");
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
  page.Name(p.name);
  page.Raw(" <span>");
  page.Text(FragsDeathsSuicides(p, ", "));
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

  // The player's powerup runs, each a band behind the bars in its powerup's colour, from the
  // pickup to the run's end on the game clock.
  for (const LevelFigures& level : g.levels) {
    if (!level.firstTime) continue;  // a run's times are on the level's clock, which needs a Time
    const double offset = level.clockOffset();
    for (const PowerupRun& run : level.items.runs) {
      if (run.holder != p.name) continue;
      const double from = run.pickup + offset;
      const double to = run.end + offset;
      page.Raw("<rect class=\"powerup ");
      page.Raw(WordsOf(run.powerup).key);
      page.Raw("\" x=\"");
      page.Coord(f.X(from));
      page.Raw("\" y=\"");
      page.Coord(f.top);
      page.Raw("\" width=\"");
      page.Coord(std::max(f.X(to) - f.X(from), 1.0));
      page.Raw("\" height=\"");
      page.Coord(f.bottom - f.top);
      page.Raw("\"><title>");
      page.Text(WordsOf(run.powerup).label);
      page.Raw(" from ");
      page.Text(demotools::FormatTime(static_cast<int32_t>(from)));
      page.Raw(" to ");
      page.Text(demotools::FormatTime(static_cast<int32_t>(to)));
      page.Raw(": ");
      page.Text(Counted(run.kills, "kill"));
      page.Raw("</title></rect>");
    }
  }
  page.Raw("\n");

  // One column's kills up from the axis; its deaths down, suicides nearest the axis.
  const double barWidth = std::max(f.columnWidth * 0.82, 0.6);
  const double inset = (f.columnWidth - barWidth) / 2;
  for (const TimelineColumn& c : p.timeline) {
    if (c.column < 0 || c.column >= f.columns) continue;
    const double x = f.ColumnX(c.column) + inset;
    // The column's figures on hover.
    const int64_t from = c.column * f.unit;
    page.Raw("<g><title>");
    page.Text(demotools::FormatTime(static_cast<int32_t>(std::min<int64_t>(from, INT32_MAX))));
    page.Raw("\xE2\x80\x93");
    page.Text(demotools::FormatTime(
        static_cast<int32_t>(std::min<int64_t>(from + f.unit, INT32_MAX))));
    page.Raw(": ");
    page.Text(Counted(c.counts.kills, "kill"));
    page.Raw(", ");
    page.Text(Counted(c.counts.deaths, "death"));
    if (c.counts.suicides > 0) {
      page.Raw(" (");
      page.Text(Counted(c.counts.suicides, "suicide"));
      page.Raw(")");
    }
    page.Raw("</title>");
    if (c.counts.kills > 0) {
      Rect(page, "k", x, f.axis - c.counts.kills * f.row, barWidth, c.counts.kills * f.row);
    }
    if (c.counts.deaths > 0) {
      Rect(page, "d", x, f.axis, barWidth, c.counts.deaths * f.row);
    }
    if (c.counts.suicides > 0) {
      Rect(page, "s", x, f.axis, barWidth, std::min(c.counts.suicides, c.counts.deaths) * f.row);
    }
    page.Raw("</g>");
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
  // A key for each powerup that has a band on some timeline, in the order of the item classes.
  const auto banded = [&](ItemClass powerup) {
    for (const LevelFigures& level : g.levels) {
      if (!level.firstTime) continue;
      for (const PowerupRun& run : level.items.runs) {
        if (run.powerup != powerup) continue;
        for (const PlayerFigures& p : g.players) {
          if (p.name == run.holder) return true;
        }
      }
    }
    return false;
  };
  for (const ItemClass powerup : {ItemClass::Quad, ItemClass::Pentagram, ItemClass::Ring}) {
    if (!banded(powerup)) continue;
    page.Raw("<span><span class=\"key ");
    page.Raw(WordsOf(powerup).key);
    page.Raw("\"></span>");
    page.Text(WordsOf(powerup).label);
    page.Raw(" held</span>");
  }
  page.Raw("</div>\n");
  for (size_t i = 0; i < g.players.size(); ++i) WriteTimeline(page, g, frame, i);
  page.Raw("</section>\n");
}

// The level's name in running text: its title and, in brackets, its map; the map alone without
// a title.
void LevelName(Page& page, const LevelFigures& level) {
  if (!level.title.empty()) {
    page.Demo(level.title);
    page.Raw(" (");
  }
  page.Demo(MapName(level.mapFile));
  if (!level.title.empty()) page.Raw(")");
}

// The players at these indices as a list in running text: "A", "A and B", "A, B and C", and past
// four "A, B, C and 5 others".
void NameList(Page& page, const GameFigures& g, const std::vector<int32_t>& indices) {
  constexpr size_t kNamed = 4;
  const size_t shown = indices.size() > kNamed ? kNamed - 1 : indices.size();
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) page.Raw(i + 1 == indices.size() ? " and " : ", ");
    page.Name(g.players[static_cast<size_t>(indices[i])].name);
  }
  if (shown < indices.size()) {
    page.Raw(" and ");
    page.Int(static_cast<int64_t>(indices.size() - shown));
    page.Raw(" others");
  }
}

// "Nomad wins Torture Pit (lqdm2) with 19 frags, ahead of Lore and Vincent with 15".
void WriteHeadline(Page& page, const GameFigures& g, const LevelFigures& level) {
  int32_t frags = 0;
  for (const LevelPlayerFigures& p : level.players) frags += p.frags;
  page.Raw("<p class=\"headline\">");
  if (level.winners.empty() || frags == 0) {
    page.Raw("Nobody scored a frag on ");
    LevelName(page, level);
    page.Raw(".</p>\n");
    return;
  }
  const int32_t best = StandingValue(level.players.front());
  NameList(page, g, level.winners);
  page.Raw(level.winners.size() == 1 ? " wins " : " share the win on ");
  LevelName(page, level);
  page.Raw(" with ");
  page.Text(Counted(best, "frag"));
  std::vector<int32_t> next;
  int32_t second = 0;
  for (const LevelPlayerFigures& p : level.players) {
    const int32_t value = StandingValue(p);
    if (value == best) continue;
    if (next.empty()) second = value;
    if (value != second) break;
    next.push_back(p.player);
  }
  if (!next.empty()) {
    page.Raw(", ahead of ");
    NameList(page, g, next);
    page.Raw(" with ");
    page.Int(second);
  }
  page.Raw(".</p>\n");
}

// A rate of a level, three decimals; "–" without a match span.
void RateCell(Page& page, const std::optional<double>& rate) {
  if (rate) {
    FixedCell(page, *rate);
  } else {
    page.Raw("<td data-value=\"\">\xE2\x80\x93</td>");
  }
}

// The level's standings: its players best first, with the server's frags at its end.
void WriteStandings(Page& page, const GameFigures& g, const LevelFigures& level) {
  if (level.players.empty()) return;
  page.Raw("<div class=\"scroll\">\n<table class=\"standings\">\n<thead><tr><th>#</th>"
           "<th class=\"name\">Name</th><th>Frags</th><th>Deaths</th><th>Suicides</th>"
           "<th>Score</th><th>Server</th><th>Team kills</th><th>Kills /min</th>"
           "<th>Deaths /min</th></tr></thead>\n<tbody>\n");
  for (size_t i = 0; i < level.players.size(); ++i) {
    const LevelPlayerFigures& p = level.players[i];
    const bool winner = std::find(level.winners.begin(), level.winners.end(), p.player) !=
                        level.winners.end();
    page.Raw(winner ? "<tr class=\"winner\">" : "<tr>");
    Cell(page, static_cast<int64_t>(i + 1));
    PlayerNameCell(page, g.players[static_cast<size_t>(p.player)].name,
                   static_cast<size_t>(p.player));
    Cell(page, p.frags);
    Cell(page, p.deaths);
    Cell(page, p.suicides);
    Cell(page, p.score);
    ServerCell(page, {p.server, p.score, p.expectedServerFrags, p.killCommandSuicides, p.teamKills});
    Cell(page, p.teamKills);
    RateCell(page, p.killsPerMinute);
    RateCell(page, p.deathsPerMinute);
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody>\n</table>\n</div>\n");
  page.Raw(kServerNote);
}

// The 16 shirt and pants colours, each the middle shade of its row of the Quake palette.
constexpr std::string_view kQuakeColors[16] = {
    "#8b8b8b", "#7b5f37", "#73739b", "#4b6b23", "#9b1f1f", "#9b7323", "#c78b5f", "#b7738b",
    "#9b5f87", "#bf9b83", "#7fa78f", "#d7c72f", "#5353cf", "#f7971f", "#e7531f", "#6b4b2f",
};

void WriteTeams(Page& page, const GameFigures& g, const LevelFigures& level) {
  if (level.teams.empty()) return;
  page.Raw("<h3>Teams</h3>\n<div class=\"scroll\">\n<table class=\"standings teams\">\n<thead><tr>"
           "<th class=\"name\">Team</th><th class=\"name\">Members</th><th>Frags</th>"
           "<th>Score</th><th>Server</th><th>Team kills</th></tr></thead>\n<tbody>\n");
  for (const TeamFigures& team : level.teams) {
    page.Raw("<tr><td class=\"name\"><span class=\"swatch\" style=\"background:");
    page.Raw(kQuakeColors[team.color & 15]);
    page.Raw("\"></span>colour ");
    page.Int(team.color);
    page.Raw("</td><td class=\"name\">");
    NameList(page, g, team.members);
    page.Raw("</td>");
    Cell(page, team.frags);
    Cell(page, team.score);
    Cell(page, team.serverFrags);
    Cell(page, team.teamKills);
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody>\n</table>\n</div>\n<p class=\"note\">A team is the players of one bottom "
           "(pants) colour, shown as the game's palette draws it.</p>\n");
}

// Up to this many players each get a line of their own colour in the score race; past it the
// best kRaceColored do, and the rest are faded.
constexpr size_t kRaceAllColored = 12;
constexpr size_t kRaceColored = 8;
constexpr std::string_view kRaceColors[kRaceColored] = {
    "#0072b2", "#e69f00", "#009e73", "#cc79a7", "#56b4e9", "#d55e00", "#1c232c", "#999933",
};

// One step of a race line: the time and the player's score from then on.
struct RaceStep {
  double time;
  int32_t score;
};

// The score race of one level: every player's score over the level's clock, from its first Time
// to its last, as steps; where the lead changed hands, a mark; the start before the recording and
// the intermission shaded.
void WriteScoreRace(Page& page, const GameFigures& g, size_t levelIndex) {
  const LevelFigures& level = g.levels[levelIndex];
  if (!level.firstTime || !level.lastTime || level.players.empty() || !(*level.lastTime > 0)) {
    return;
  }
  const int32_t levelNumber = static_cast<int32_t>(levelIndex + 1);
  std::unordered_map<int32_t, size_t> placeOf;  // player index -> place in level.players
  for (size_t i = 0; i < level.players.size(); ++i) placeOf[level.players[i].player] = i;
  std::vector<std::vector<RaceStep>> steps(level.players.size());
  std::vector<int32_t> score(level.players.size(), 0);
  // The lead: the one player with the highest score, once someone has it alone.
  std::map<int32_t, int32_t> holding;  // score -> players at it
  holding[0] = static_cast<int32_t>(level.players.size());
  std::optional<size_t> leader;
  struct LeadChange {
    double time;
    size_t place;
    int32_t score;
  };
  std::vector<LeadChange> changes;
  int32_t low = 0;
  int32_t high = 0;
  for (const EventFigures& e : g.events) {
    if (e.level != levelNumber || e.kind == EventKind::kTeamKill) continue;
    const auto found = placeOf.find(e.player);
    if (found == placeOf.end()) continue;
    const size_t place = found->second;
    if (--holding[score[place]] == 0) holding.erase(score[place]);
    score[place] += e.kind == EventKind::kKill ? 1 : -1;
    ++holding[score[place]];
    steps[place].push_back({e.levelTime, score[place]});
    low = std::min(low, score[place]);
    high = std::max(high, score[place]);
    const auto top = std::prev(holding.end());
    if (top->second == 1 && score[place] == top->first && leader != place) {
      leader = place;
      changes.push_back({e.levelTime, place, score[place]});
    }
  }
  // A level without a frag or a suicide has no race to draw.
  if (std::all_of(steps.begin(), steps.end(), [](const auto& s) { return s.empty(); })) return;
  if (high == low) high = low + 1;

  constexpr double kWidth = 1000, kLeft = 44, kRight = 950, kTop = 12, kBottom = 212;
  const double end = *level.lastTime;
  const auto x = [&](double t) { return kLeft + std::clamp(t / end, 0.0, 1.0) * (kRight - kLeft); };
  const double unit = (kBottom - kTop) / (high - low);
  const auto y = [&](int32_t v) { return kBottom - (v - low) * unit; };
  page.Raw("<figure class=\"timeline\">\n<figcaption>Score race <span>score (frags minus "
           "suicides) over the level's clock");
  if (changes.size() > 1) {
    page.Raw("; the lead changed hands ");
    page.Text(FormatTimes(static_cast<int32_t>(changes.size() - 1)));
  }
  page.Raw("</span></figcaption>\n<div class=\"chart\">\n<svg class=\"race\" viewBox=\"0 0 ");
  page.Coord(kWidth);
  page.Raw(" 250.0\" role=\"img\" data-level=\"");
  page.Int(levelNumber);
  page.Raw("\" data-y0=\"");
  page.Coord(y(0));
  page.Raw("\" data-unit=\"");
  page.Real(unit);
  page.Raw("\"><title>Score race on ");
  page.Demo(level.title.empty() ? MapName(level.mapFile) : std::string_view(level.title));
  page.Raw("</title>\n");
  if (level.recordedFrom) {
    Rect(page, "unrecorded", x(0), kTop, x(*level.firstTime) - x(0), kBottom - kTop);
    page.Raw("<title>not recorded: the recording began at ");
    page.Text(demotools::FormatTime(static_cast<int32_t>(*level.firstTime)));
    page.Raw("</title>\n");
  }
  const bool intermission = (level.matchEndKind == MatchEndKind::kIntermission ||
                             level.matchEndKind == MatchEndKind::kFinale) &&
                            end > level.matchEnd;
  if (intermission) {
    Rect(page, "intermission", x(level.matchEnd), kTop, x(end) - x(level.matchEnd),
         kBottom - kTop);
    page.Raw("<title>the intermission: the match ended at ");
    page.Text(demotools::FormatTime(static_cast<int32_t>(level.matchEnd)));
    page.Raw("</title>\n");
  }
  // The powerups' runs, each a band in its holder's colour from the pickup to the run's end.
  for (const PowerupRun& run : level.items.runs) {
    std::string_view color = "#c9ced6";
    for (size_t place = 0; place < level.players.size(); ++place) {
      const bool faded = level.players.size() > kRaceAllColored && place >= kRaceColored;
      if (!faded && g.players[static_cast<size_t>(level.players[place].player)].name ==
                        run.holder) {
        color = kRaceColors[place % kRaceColored];
      }
    }
    page.Raw("<rect class=\"powerup\" fill=\"");
    page.Raw(color);
    page.Raw("\" x=\"");
    page.Coord(x(run.pickup));
    page.Raw("\" y=\"");
    page.Coord(kTop);
    page.Raw("\" width=\"");
    page.Coord(std::max(x(run.end) - x(run.pickup), 1.0));
    page.Raw("\" height=\"");
    page.Coord(kBottom - kTop);
    page.Raw("\"><title>");
    page.Demo(run.holder);
    page.Raw(" holds the ");
    page.Text(WordsOf(run.powerup).label);
    page.Raw(" from ");
    page.Text(demotools::FormatTime(static_cast<int32_t>(run.pickup)));
    page.Raw(" to ");
    page.Text(demotools::FormatTime(static_cast<int32_t>(run.end)));
    page.Raw(": ");
    page.Text(Counted(run.kills, "kill"));
    page.Raw("</title></rect>\n");
  }
  // The score axis: a grid line and its value at round steps, at most six.
  int32_t step = 1;
  for (int32_t base = 1; (high - low) / step > 6; base *= 10) {
    for (int32_t f : {1, 2, 5}) {
      step = base * f;
      if ((high - low) / step <= 6) break;
    }
  }
  for (int32_t v = (low / step) * step; v <= high; v += step) {
    if (v < low) continue;
    Line(page, v == 0 ? "axis" : "grid", kLeft, y(v), kRight, y(v));
    Label(page, "", "end", kLeft - 5, y(v) + 4);
    page.Int(v);
    page.Raw("</text>");
  }
  Label(page, "", "start", 2, kTop - 2);
  page.Raw("score</text>\n");
  const int32_t timeStep = LabelStep(static_cast<int64_t>(end));
  for (int64_t t = 0; t <= static_cast<int64_t>(end); t += timeStep) {
    const double tx = x(static_cast<double>(t));
    Line(page, "axis", tx, kBottom, tx, kBottom + 4);
    Label(page, "", t == 0 ? "start" : "middle", tx, kBottom + 18);
    page.Text(demotools::FormatTime(static_cast<int32_t>(t)));
    page.Raw("</text>");
  }
  Label(page, "", "end", kWidth - 2, kBottom + 34);
  page.Raw("level clock, minutes:seconds</text>\n");
  // The lines, the faded ones first so that the coloured ones lie on top.
  const bool fade = level.players.size() > kRaceAllColored;
  for (int pass = fade ? 0 : 1; pass < 2; ++pass) {
    for (size_t place = 0; place < level.players.size(); ++place) {
      const bool faded = fade && place >= kRaceColored;
      if (faded != (pass == 0)) continue;
      const int32_t index = level.players[place].player;
      page.Raw("<path class=\"line");
      if (faded) page.Raw(" faded");
      page.Raw("\" data-player=\"");
      page.Int(index);
      page.Raw("\"");
      if (!faded) {
        page.Raw(" stroke=\"");
        page.Raw(kRaceColors[place % kRaceColored]);
        page.Raw(place >= kRaceColored ? "\" stroke-dasharray=\"7 4\"" : "\"");
      }
      page.Raw(" d=\"M");
      page.Coord(x(*level.firstTime));
      page.Raw(" ");
      page.Coord(y(0));
      for (const RaceStep& at : steps[place]) {
        page.Raw("H");
        page.Coord(x(at.time));
        page.Raw("V");
        page.Coord(y(at.score));
      }
      page.Raw("H");
      page.Coord(x(end));
      page.Raw("\"><title>");
      page.Demo(g.players[static_cast<size_t>(index)].name);
      page.Raw(": score ");
      page.Int(score[place]);
      page.Raw("</title></path>");
      if (!faded) {
        Label(page, "end", "start", x(end) + 4, y(score[place]) + 4);
        page.Int(score[place]);
        page.Raw("</text>");
      }
      page.Raw("\n");
    }
  }
  for (const LeadChange& c : changes) {
    page.Raw("<circle class=\"lead\" r=\"4\" cx=\"");
    page.Coord(x(c.time));
    page.Raw("\" cy=\"");
    page.Coord(y(c.score));
    page.Raw("\"><title>");
    page.Text(demotools::FormatTime(static_cast<int32_t>(c.time)));
    page.Raw(" ");
    page.Demo(g.players[static_cast<size_t>(level.players[c.place].player)].name);
    page.Raw(" takes the lead with ");
    page.Int(c.score);
    page.Raw("</title></circle>\n");
  }
  page.Raw("</svg>\n</div>\n<div class=\"keys\">");
  for (size_t place = 0; place < level.players.size() && place < (fade ? kRaceColored : place + 1);
       ++place) {
    page.Raw("<span><span class=\"key\" style=\"background:");
    page.Raw(kRaceColors[place % kRaceColored]);
    page.Raw("\"></span>");
    page.Name(g.players[static_cast<size_t>(level.players[place].player)].name);
    page.Raw("</span>");
  }
  if (fade) page.Raw("<span><span class=\"key\" style=\"background:#c9ced6\"></span>the rest</span>");
  page.Raw("<span><span class=\"key\" style=\"background:#fff;border:1.5px solid #1c232c;"
           "border-radius:50%\"></span>a new leader</span>");
  if (level.recordedFrom) {
    page.Raw("<span><span class=\"key\" style=\"background:#eef0f3\"></span>before the "
             "recording</span>");
  }
  if (intermission) {
    page.Raw("<span><span class=\"key\" style=\"background:#f4efe2\"></span>the "
             "intermission</span>");
  }
  if (!level.items.runs.empty()) {
    page.Raw("<span><span class=\"key\" style=\"background:#c9ced6;opacity:.5\"></span>a "
             "quad, pentagram or ring held, in its holder's colour</span>");
  }
  page.Raw("</div>\n</figure>\n");
}

// What ended the match, in running text.
std::string_view MatchEndWords(MatchEndKind kind) {
  switch (kind) {
    case MatchEndKind::kIntermission: return "ended by the intermission";
    case MatchEndKind::kFinale: return "ended by the finale";
    case MatchEndKind::kCutoff: return "cut at the cutoff";
    case MatchEndKind::kLevelEnd: break;
  }
  return "to the level's end";
}

// Each level as a game: its result, its match, its standings, its teams and its score race.
void WriteResults(Page& page, const GameFigures& g) {
  if (g.levels.empty()) return;
  page.Raw("<section class=\"box\" id=\"results\">\n<h2>Results</h2>\n");
  for (size_t i = 0; i < g.levels.size(); ++i) {
    const LevelFigures& level = g.levels[i];
    if (g.levels.size() > 1) {
      page.Raw("<h3 id=\"level-");
      page.Int(static_cast<int64_t>(i + 1));
      page.Raw("\">Level ");
      page.Int(static_cast<int64_t>(i + 1));
      page.Raw(": ");
      LevelName(page, level);
      page.Raw("</h3>\n");
    }
    WriteHeadline(page, g, level);
    page.Raw("<ul class=\"facts\">\n<li>Match <b>");
    page.Text(demotools::FormatTime(static_cast<int32_t>(level.matchLength())));
    page.Raw("</b> ");
    page.Raw(MatchEndWords(level.matchEndKind));
    page.Raw("</li>\n<li>Players <b>");
    page.Int(static_cast<int64_t>(level.players.size()));
    page.Raw("</b></li>\n<li>");
    page.Raw(level.gameType == 1 ? "Deathmatch" : "Cooperative");
    page.Raw(", up to ");
    page.Int(level.maxClients);
    page.Raw(" clients, protocol ");
    page.Int(level.protocol);
    page.Raw("</li>\n</ul>\n");
    if (level.recordedFrom) {
      page.Raw("<p class=\"note\">The recording began ");
      page.Text(demotools::FormatTime(static_cast<int32_t>(*level.recordedFrom)));
      page.Raw(" into the game: the rates cover the ");
      page.Text(demotools::FormatTime(static_cast<int32_t>(level.matchLength())));
      page.Raw(" that were recorded.</p>\n");
    }
    if (g.levels.size() > 1) WriteStandings(page, g, level);
    WriteTeams(page, g, level);
    WriteScoreRace(page, g, i);
  }
  page.Raw("</section>\n");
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
void PairedBars(Page& page, int32_t kills, int32_t deaths, int32_t largest,
                std::string_view killWords, std::string_view deathWords) {
  page.Raw("<td class=\"n k\">");
  page.Int(kills);
  page.Raw("</td><td class=\"n d\">");
  page.Int(deaths);
  page.Raw("</td><td class=\"bar\" title=\"");
  page.Raw(killWords);
  page.Raw(" ");
  page.Int(kills);
  page.Raw(", ");
  page.Raw(deathWords);
  page.Raw(" ");
  page.Int(deaths);
  page.Raw("\">");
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
    page.Name(g.players[e.other].name);
    page.Raw("</td>");
    PairedBars(page, e.given, e.taken, largest, "killed", "killed by");
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody></table></div>\n");
  if (rows.size() + 1 < g.players.size()) {
    page.Raw("<p class=\"note\">Players with no kill either way are left out.</p>\n");
  }
  page.Raw("</div>\n");
}

// The weapon lines of the text report: each code with the one it sums (grenades and rockets with
// their gibs, lightning with its discharges), so that the page and the text never disagree.
struct WeaponLine {
  int code;
  std::string_view paired;  // the summed kind's word; empty for a code on its own
};
constexpr WeaponLine kWeaponLines[] = {
    {kAxe, ""},          {kShotgun, ""}, {kDoubleBarrel, ""},         {kNailgun, ""},
    {kPerforator, ""},   {kGrenades, "gibs"}, {kRockets, "gibs"}, {kLightning, "discharges"},
    {kTelefrag, ""},
};

// One weapon line's figures, summed as the text report sums them.
WeaponFigures SummedWeapon(const PlayerFigures& p, const WeaponLine& line) {
  WeaponFigures w = WeaponOf(p, line.code);
  if (!line.paired.empty()) {
    const WeaponFigures& next = WeaponOf(p, line.code + 1);
    w.kills = AddCounts(w.kills, next.kills);
    w.deaths = AddCounts(w.deaths, next.deaths);
    w.doubles = AddCounts(w.doubles, next.doubles);
    w.triples = AddCounts(w.triples, next.triples);
    w.quadPlus = AddCounts(w.quadPlus, next.quadPlus);
  }
  return w;
}

void WriteWeapons(Page& page, const PlayerFigures& p) {
  int32_t largest = 0;
  bool any = false;
  for (const WeaponLine& line : kWeaponLines) {
    const WeaponFigures w = SummedWeapon(p, line);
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
  for (const WeaponLine& line : kWeaponLines) {
    const WeaponFigures w = SummedWeapon(p, line);
    if (w.kills == 0 && w.deaths == 0) continue;
    page.Raw("<tr><td class=\"label\">");
    page.Text(WeaponName(line.code));
    const int32_t inside = line.paired.empty() ? 0 : WeaponOf(p, line.code + 1).kills;
    if (inside > 0) {
      // The share inside the line, as the text report's "- 3 (20%) gibs".
      page.Raw(" <small>");
      page.Int(inside);
      page.Raw(" ");
      page.Raw(line.paired);
      page.Raw(" (");
      page.Text(demotools::TrimLeft(FormatPercent(inside, w.kills)));
      page.Raw(")</small>");
    }
    page.Raw("</td>");
    PairedBars(page, w.kills, w.deaths, largest, "kills", "deaths");
    for (int32_t bursts : {w.doubles, w.triples, w.quadPlus}) {
      page.Raw("<td class=\"multi\">");
      if (bursts > 0) page.Int(bursts);
      page.Raw("</td>");
    }
    page.Raw("</tr>\n");
  }
  page.Raw("</tbody></table></div>\n"
           "<p class=\"note\">Grenades and rockets include their gibs, lightning its discharges. "
           "2\xC3\x97 3\xC3\x97 4+: two, three, and four or more kills within one second, by the "
           "weapon of the last one.</p></div>\n");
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
    for (const auto& [count, words] : {std::pair{e.given, " telefragged "},
                                       std::pair{e.taken, " was telefragged by "}}) {
      if (count <= 0) continue;
      page.Raw("<li>");
      page.Name(p.name);
      page.Raw(words);
      page.Name(g.players[e.other].name);
      page.Raw(" ");
      page.Text(FormatTimes(count));
      page.Raw(".</li>\n");
    }
  }
  page.Raw(any ? "</ul>\n" : "<p class=\"note\">None.</p>\n");
  page.Raw("<h4>Suicides</h4>\n");
  if (p.suicideCauses.empty()) {
    page.Raw("<p class=\"note\">None.</p>\n");
  } else {
    page.Raw("<ul class=\"plain\">\n");
    for (const auto& [cause, count] : p.suicideCauses) {
      const SuicideCauseRow* row = SuicideCauseRowOf(cause);
      page.Raw("<li>");
      page.Name(p.name);
      page.Raw(" ");
      page.Text(row ? row->pageText : std::string_view("died"));
      page.Raw(" ");
      page.Text(FormatTimes(count));
      page.Raw(".</li>\n");
    }
    page.Raw("</ul>\n");
  }
  page.Raw("<h4>Team kills</h4>\n<p>");
  if (p.teamKills == 0) {
    page.Raw("None.");
  } else {
    page.Name(p.name);
    page.Raw(" killed a teammate ");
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
  page.Name(p.name);
  if (IsWinner(page, p)) {
    page.Raw(" ");
    page.Raw(kWinnerStar);
  }
  // One line of the player's figures; the summary row holds the rest.
  page.Raw("</h3>\n<p>");
  page.Name(p.name);
  page.Raw(" scored ");
  page.Int(p.score);
  page.Raw(": ");
  page.Text(FragsDeathsSuicides(p, " by other players and "));
  page.Raw(".</p>\n<div class=\"parts\">\n");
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
  WriteResults(page, figures);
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
