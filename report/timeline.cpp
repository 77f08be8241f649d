/*
 * Draws the graph as text from top to bottom: kill rows from the highest level down to 1, the
 * axis, time labels and the axis again, then death rows from level 1 on. The tallest bars set the
 * number of rows. A player's timeline may leave columns out, so each row walks it alongside the
 * full column range.
 */
#include "report/timeline.h"

#include <algorithm>

#include "support/text.h"

namespace analyzer {
namespace {

// Writes one row of the graph: glyph(bucket) for every column, empty ones included.
template <typename Glyph>
void WriteRow(const std::vector<TimelineColumn>& held, int64_t columns, Glyph glyph,
              demotools::TextOutput& out) {
  // The held columns must ascend without repeats: next moves on only at an exact match, so one out
  // of order would hide those after it.
  const Bucket none;
  auto next = held.begin();
  for (int64_t i = 0; i < columns; ++i) {
    if (next != held.end() && next->column == i) {
      out.Glyph(glyph(next->counts));
      ++next;
    } else {
      out.Glyph(glyph(none));
    }
  }
  out.EndLine();
}

void WriteAxis(int64_t columns, int32_t unit, demotools::TextOutput& out) {
  for (int64_t i = 0; i < columns; ++i) {
    if (i % 10 == 0) {
      out.Put('|');
    } else if ((i * unit) / 60 > ((i - 1) * unit) / 60) {
      out.Put('+');  // first column of a new minute
    } else {
      out.Put('-');
    }
  }
  out.EndLine();
}

}  // namespace

void WriteTimeline(const GameFigures& g, const PlayerFigures& p, demotools::TextOutput& out) {
  const int32_t unit = g.timeUnit;
  const int64_t columns = g.columns;
  const std::vector<TimelineColumn>& held = p.timeline;

  int32_t mostKills = 0;
  int32_t mostDeaths = 0;
  for (const TimelineColumn& c : held) {
    mostKills = std::max(mostKills, c.counts.kills);
    mostDeaths = std::max(mostDeaths, c.counts.deaths);
  }

  for (int32_t level = mostKills; level >= 1; --level) {
    const char empty = level % 5 == 0 ? kGridGlyph : ' ';
    WriteRow(held, columns,
             [&](const Bucket& b) { return b.kills >= level ? kKillGlyph : empty; }, out);
  }

  WriteAxis(columns, unit, out);
  // A time label under every tenth column.
  for (int64_t t = 0; t < g.length; t += int64_t{10} * unit) {
    // Ten characters a label put each one under its mark. A mark at the very end gets none: with
    // length 140 and unit 7, column 20 stands at second 140.
    out.Write(demotools::PadRight(demotools::FormatTime(static_cast<int32_t>(t)), 10));
  }
  out.EndLine();
  WriteAxis(columns, unit, out);

  for (int32_t level = 1; level <= mostDeaths; ++level) {
    const char empty = level % 5 == 0 ? kGridGlyph : ' ';
    WriteRow(held, columns, [&](const Bucket& b) {
      // Deaths include suicides, so suicides are tested first; otherwise the death glyph would
      // hide them.
      if (b.suicides >= level) return kSuicideGlyph;
      if (b.deaths >= level) return kDeathGlyph;
      return empty;
    }, out);
  }
}

}  // namespace analyzer
