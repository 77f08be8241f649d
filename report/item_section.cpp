/*
 * Turns the item figures of a game's levels into HTML, one section per level, written piece by
 * piece to a TextOutput. WriteItemControl opens each section and ends it early with a note when
 * the level has no usable sounds; otherwise it calls the writers of the table, the powerup runs
 * and the respawns in page order. Names, titles and map files go through HtmlDemoText and the
 * items' own words through EscapeHtml, so a new piece of text needs the same choice. The writers
 * share no state beyond the level they read and the output they append to.
 */
#include "report/item_section.h"

#include <charconv>
#include <string>
#include <string_view>

#include "report/html_report.h"

namespace analyzer {
namespace {

// Seconds of a level's clock with one decimal, no locale.
std::string Seconds(double time) {
  char buffer[32];
  // to_chars writes no terminating zero, so the length has to come from result.ptr. A value
  // exactly halfway goes to the even digit: 31.25 becomes 31.2.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, time, std::chars_format::fixed, 1);
  return std::string(buffer, static_cast<size_t>(result.ptr - buffer)) + " s";
}

// A share as a whole percentage.
std::string Percent(double share) {
  // The cast cuts off the fraction, so adding 0.5 first rounds a non-negative share to the nearest
  // whole: 1 of 3 gives 33.8, shown as 33%. Each share is rounded alone, so three equal shares add
  // up to 99%.
  return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%";
}

// The classes the table shows: the major items always, every other one that somebody took.
std::vector<ItemClass> Columns(const LevelItems& level) {
  std::vector<ItemClass> columns;
  // Walks the classes by number, so the columns follow the order of the ItemClass values.
  for (size_t c = 0; c < kItemClasses; ++c) {
    const auto item = static_cast<ItemClass>(c);
    if (WordsOf(item).major || level.Total(item) > 0) columns.push_back(item);
  }
  return columns;
}

void WriteTable(const LevelItems& level, demotools::TextOutput& out) {
  // Built once for the head and all the rows. The count cells don't name their class, so a row
  // using another list would put its counts under the wrong heads.
  const std::vector<ItemClass> columns = Columns(level);
  out.Write("<div class=\"scroll\"><table class=\"items\"><thead><tr>"
            "<th class=\"name\">Player</th>");
  for (ItemClass item : columns) {
    out.Write("<th title=\"");
    out.Write(EscapeHtml(WordsOf(item).label));
    out.Write("\">");
    out.Write(EscapeHtml(WordsOf(item).head));
    out.Write("</th>");
  }
  out.Write("</tr></thead>\n<tbody>\n");
  for (const PlayerItems& player : level.players) {
    out.Write("<tr><td class=\"name\" title=\"");
    out.Write(HtmlDemoText(player.player));
    out.Write("\">");
    out.Write(HtmlDemoText(player.player));
    out.Write("</td>");
    for (ItemClass item : columns) {
      out.Write("<td>");
      out.Write(std::to_string(player.count(item)));
      // A zero stands without a percentage, and classes that are not major show the bare count.
      if (WordsOf(item).major && player.count(item) > 0) {
        out.Write(" <span class=\"note\">");
        out.Write(Percent(level.ShareOf(player, item)));
        out.Write("</span>");
      }
      out.Write("</td>");
    }
    out.Write("</tr>\n");
  }
  out.Write("</tbody></table></div>\n");
}

void WriteRuns(const LevelItems& level, demotools::TextOutput& out) {
  if (level.runs.empty()) return;
  out.Write("<h4>Powerups</h4>\n<ul class=\"plain\">\n");
  for (const PowerupRun& run : level.runs) {
    out.Write("<li>");
    out.Write(HtmlDemoText(run.holder));
    out.Write(" took the ");
    out.Write(EscapeHtml(WordsOf(run.powerup).label));
    out.Write(" at ");
    out.Write(Seconds(run.pickup));
    if (run.renewals > 0) {
      out.Write(" (and again ");
      out.Write(std::to_string(run.renewals));
      out.Write(run.renewals == 1 ? " time)" : " times)");
    }
    out.Write("; it ");
    // Written without EscapeHtml, so the words for a RunEnd must already be valid HTML.
    out.Write(WordsOf(run.endedBy).text);
    out.Write(" at ");
    out.Write(Seconds(run.end));
    out.Write(": ");
    out.Write(std::to_string(run.kills));
    out.Write(run.kills == 1 ? " kill" : " kills");
    out.Write(" while held.</li>\n");
  }
  out.Write("</ul>\n");
}

void WriteRespawns(const LevelItems& level, demotools::TextOutput& out) {
  if (level.majorItems.empty()) return;
  out.Write("<h4>Major items</h4>\n<ul class=\"plain\">\n");
  for (const ItemSpot& spot : level.majorItems) {
    out.Write("<li>");
    out.Write(EscapeHtml(WordsOf(spot.item).label));
    out.Write(" (entity ");
    out.Write(std::to_string(spot.entity));
    out.Write("): ");
    if (spot.respawns.empty()) {
      out.Write("never came back");
    } else {
      out.Write("came back at ");
      for (size_t i = 0; i < spot.respawns.size(); ++i) {
        if (i > 0) out.Write(", ");
        out.Write(Seconds(spot.respawns[i]));
      }
    }
    out.Write(".</li>\n");
  }
  out.Write("</ul>\n");
}

}  // namespace

void WriteItemControl(const GameFigures& figures, demotools::TextOutput& out) {
  for (size_t i = 0; i < figures.levels.size(); ++i) {
    const LevelFigures& level = figures.levels[i];
    out.Write("<section class=\"box\" id=\"items-");
    // Counts from 1 over all levels, those with only a note included, so items-2 is the second
    // level.
    out.Write(std::to_string(i + 1));
    out.Write("\">\n<h2>Item control: ");
    out.Write(HtmlDemoText(level.title));
    out.Write(" (");
    out.Write(HtmlDemoText(level.mapFile));
    out.Write(")</h2>\n");
    const LevelItems& items = level.items;
    if (!items.itemSounds) {
      out.Write("<p class=\"note\">No item figures: the level's sounds are not the standard "
                "game's (a mod).</p>\n</section>\n");
      // The note above has already closed the section; going on would write a second closing tag.
      continue;
    }
    out.Write("<p class=\"note\">Read from the pickup sounds the server sent to every client: a "
              "lower bound, for a server leaves sounds out of a full message. The percentages "
              "are each player's share of a major item's pickups on the level.</p>\n");
    // Only the table depends on the players. The two lists below are still tried, and each writes
    // nothing when its own data is empty.
    if (items.players.empty()) {
      out.Write("<p class=\"note\">Nobody was heard taking an item.</p>\n");
    } else {
      WriteTable(items, out);
    }
    WriteRuns(items, out);
    WriteRespawns(items, out);
    out.Write("</section>\n");
  }
}

}  // namespace analyzer
