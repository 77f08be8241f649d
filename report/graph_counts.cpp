#include "report/graph_counts.h"

#include <algorithm>

namespace analyzer {

namespace {

// Widest axis held as an array, and the most array buckets of the whole roster together.
constexpr int64_t kDenseColumns = int64_t{1} << 16;
constexpr int64_t kDenseBuckets = int64_t{1} << 20;

}  // namespace

GraphCounts::GraphCounts(const GameState& state)
    : columns_(std::max<int64_t>(state.gameClock / state.graphTimeUnit + 1, 0)) {
  const int64_t players = state.count();
  const bool dense = columns_ <= kDenseColumns && columns_ * players <= kDenseBuckets;
  bySlot_.reserve(static_cast<size_t>(players + 1));
  for (int64_t slot = 0; slot <= players; ++slot) bySlot_.emplace_back(columns_, dense);
  if (state.killLog.head == nullptr) return;
  // Events come in clock order for the most part, so one division serves a run of equal times.
  int32_t lastTime = 0;
  int64_t column = 0;  // of time 0
  for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
    if (e->time != lastTime) {
      lastTime = e->time;
      column = e->time / state.graphTimeUnit;
    }
    if (column < 0 || column >= columns_) continue;
    // A team kill is no kill of the graph, and its event names no victim.
    if (e->code == kTeamKillCode && e->killer != 0) continue;
    // A kill is the killer's; the victim's death only when the victim is someone else, so that a
    // player who killed himself under his own name counts the kill alone.
    if (e->killer != 0) ++bySlot_[static_cast<size_t>(e->killer)][column].kills;
    if (e->victim != e->killer) {
      Bucket& b = bySlot_[static_cast<size_t>(e->victim)][column];
      ++b.deaths;
      if (e->killer == 0) ++b.suicides;
    }
  }
}

}  // namespace analyzer
