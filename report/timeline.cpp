#include "report/timeline.h"

#include <algorithm>
#include <map>
#include <vector>

#include "support/text.h"

namespace analyzer {
namespace {

// What the player did in one column's seconds.
struct Bucket {
  int32_t kills = 0;
  int32_t deaths = 0;    // suicides included
  int32_t suicides = 0;
};

// The player's kills, deaths and suicides by column. An axis of ordinary width is held as a plain
// array; a very wide one that the user asked for with a small unit holds only the columns that
// have events, so it costs no memory.
class Buckets {
 public:
  explicit Buckets(int64_t columns) : sparse_(columns > kDenseColumns) {
    if (!sparse_) dense_.resize(static_cast<size_t>(columns));
  }
  Bucket& operator[](int64_t column) {
    return sparse_ ? sparse_columns_[column] : dense_[static_cast<size_t>(column)];
  }
  // Calls visit(bucket) for every column in order, empty ones included.
  template <typename Visit>
  void ForEachColumn(int64_t columns, Visit visit) const {
    if (!sparse_) {
      for (const Bucket& b : dense_) visit(b);
      return;
    }
    const Bucket none;
    auto next = sparse_columns_.begin();
    for (int64_t i = 0; i < columns; ++i) {
      if (next != sparse_columns_.end() && next->first == i) {
        visit(next->second);
        ++next;
      } else {
        visit(none);
      }
    }
  }
  // Calls visit(bucket) for the columns that may hold events.
  template <typename Visit>
  void ForEachHeld(Visit visit) const {
    for (const Bucket& b : dense_) visit(b);
    for (const auto& [column, b] : sparse_columns_) visit(b);
  }

 private:
  static constexpr int64_t kDenseColumns = 1 << 16;
  bool sparse_;
  std::vector<Bucket> dense_;
  std::map<int64_t, Bucket> sparse_columns_;
};

Buckets CountEvents(const GameState& state, PlayerSlot slot, int64_t columns) {
  Buckets buckets(columns);
  if (state.killLog.head == nullptr) return buckets;
  for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
    if (e->killer != slot && e->victim != slot) continue;
    const int64_t column = e->time / state.graphTimeUnit;
    if (column < 0 || column >= columns) continue;
    if (e->killer == slot) {
      ++buckets[column].kills;
    } else {
      Bucket& b = buckets[column];
      ++b.deaths;
      if (e->killer == 0) ++b.suicides;
    }
  }
  return buckets;
}

// Writes one row of the graph: glyph(bucket) for every column, empty buckets included.
template <typename Glyph>
void WriteRow(const Buckets& buckets, int64_t columns, Glyph glyph, demotools::TextOutput& out) {
  buckets.ForEachColumn(columns, [&](const Bucket& b) { out.Put(glyph(b)); });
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

void WriteTimeline(const GameState& state, PlayerSlot slot, demotools::TextOutput& out) {
  const int32_t unit = state.graphTimeUnit;
  const int64_t columns = std::max<int64_t>(state.gameClock / unit + 1, 0);
  const Buckets buckets = CountEvents(state, slot, columns);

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
