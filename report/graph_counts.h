// What the timeline graphs draw: every player's kills, deaths and suicides by graph column,
// counted in one pass over the kill log for the whole roster.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "stats/game_state.h"

namespace analyzer {

// What a player did in one column's seconds.
struct Bucket {
  int32_t kills = 0;
  int32_t deaths = 0;    // suicides included
  int32_t suicides = 0;
};

// One player's buckets. An axis of ordinary width is held as a plain array; a very wide one, or a
// roster too large for arrays of every player, holds only the columns that have events.
class Buckets {
 public:
  Buckets(int64_t columns, bool dense) : sparse_(!dense) {
    if (dense) dense_.resize(static_cast<size_t>(columns));
  }
  Bucket& operator[](int64_t column) {
    return sparse_ ? sparseColumns_[column] : dense_[static_cast<size_t>(column)];
  }
  // Calls visit(bucket) for every column in order, empty ones included.
  template <typename Visit>
  void ForEachColumn(int64_t columns, Visit visit) const {
    if (!sparse_) {
      for (const Bucket& b : dense_) visit(b);
      return;
    }
    const Bucket none;
    auto next = sparseColumns_.begin();
    for (int64_t i = 0; i < columns; ++i) {
      if (next != sparseColumns_.end() && next->first == i) {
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
    for (const auto& [column, b] : sparseColumns_) visit(b);
  }
  // Calls visit(column, bucket) for every column with an event, in order.
  template <typename Visit>
  void ForEachWithEvents(Visit visit) const {
    for (size_t i = 0; i < dense_.size(); ++i) {
      const Bucket& b = dense_[i];
      if (b.kills != 0 || b.deaths != 0) visit(static_cast<int64_t>(i), b);
    }
    for (const auto& [column, b] : sparseColumns_) visit(column, b);
  }

 private:
  bool sparse_;
  std::vector<Bucket> dense_;
  std::map<int64_t, Bucket> sparseColumns_;
};

// The buckets of every slot, for the axis the game clock and graph time unit give.
class GraphCounts {
 public:
  // Counts the log's kills and suicides; needs a graph time unit of at least 1. Team kills, and
  // events beyond the last column or in a column below 0, are left out.
  explicit GraphCounts(const GameState& state);

  // Columns of the axis: one for every unit up to and including the game clock's.
  int64_t columns() const { return columns_; }
  const Buckets& of(PlayerSlot slot) const { return bySlot_[static_cast<size_t>(slot)]; }

 private:
  int64_t columns_;
  std::vector<Buckets> bySlot_;  // [slot]; [0] unused
};

}  // namespace analyzer
