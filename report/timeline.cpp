#include "report/timeline.h"

#include <algorithm>

#include "support/text.h"

namespace analyzer {
namespace {

// Writes one row of the graph: glyph(bucket) for every column, empty buckets included.
template <typename Glyph>
void WriteRow(const Buckets& buckets, int64_t columns, Glyph glyph, demotools::TextOutput& out) {
  buckets.ForEachColumn(columns, [&](const Bucket& b) { out.Glyph(glyph(b)); });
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

void WriteTimeline(const GameState& state, const GraphCounts& counts, PlayerSlot slot,
                   demotools::TextOutput& out) {
  const int32_t unit = state.graphTimeUnit;
  const int64_t columns = counts.columns();
  const Buckets& buckets = counts.of(slot);

  int32_t mostKills = 0;
  int32_t mostDeaths = 0;
  buckets.ForEachHeld([&](const Bucket& b) {
    mostKills = std::max(mostKills, b.kills);
    mostDeaths = std::max(mostDeaths, b.deaths);
  });

  for (int32_t level = mostKills; level >= 1; --level) {
    const char empty = level % 5 == 0 ? kGridGlyph : ' ';
    WriteRow(buckets, columns,
             [&](const Bucket& b) { return b.kills >= level ? kKillGlyph : empty; }, out);
  }

  WriteAxis(columns, unit, out);
  // A time label under every tenth column.
  for (int64_t t = 0; t < state.gameClock; t += int64_t{10} * unit) {
    out.Write(demotools::PadRight(demotools::FormatTime(static_cast<int32_t>(t)), 10));
  }
  out.EndLine();
  WriteAxis(columns, unit, out);

  for (int32_t level = 1; level <= mostDeaths; ++level) {
    const char empty = level % 5 == 0 ? kGridGlyph : ' ';
    WriteRow(buckets, columns, [&](const Bucket& b) {
      if (b.suicides >= level) return kSuicideGlyph;
      if (b.deaths >= level) return kDeathGlyph;
      return empty;
    }, out);
  }
}

}  // namespace analyzer
