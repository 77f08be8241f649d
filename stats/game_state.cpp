#include "stats/game_state.h"

#include <utility>

#include "support/run_end.h"

namespace analyzer {

namespace {

// Events per block of the kill log: one allocation serves this many obituaries.
constexpr size_t kKillEventsPerBlock = 4096;

// Widens the matrix to `size` players; the cells booked so far keep their counts.
void GrowSlotMatrix(SlotMatrix& matrix, int32_t size) { matrix.size = size; }

// A zeroed node carved out of the log's last block; a full block is never grown, so the nodes
// handed out before never move.
KillEvent* NewKillEvent(KillLog& log) {
  if (log.blocks.empty() || log.blocks.back().size() == log.blocks.back().capacity()) {
    log.blocks.emplace_back();
    log.blocks.back().reserve(kKillEventsPerBlock);
  }
  return &log.blocks.back().emplace_back();
}

}  // namespace

void InitKillTracking(GameState& state) {
  state = GameState();
  for (SlotMatrix* matrix : {&state.killMatrix, &state.telefragMatrix}) GrowSlotMatrix(*matrix, 0);
  state.playerOrder.assign(1, 0);
  state.killLog.head = NewKillEvent(state.killLog);
  state.killLog.tail = state.killLog.head;
}

PlayerSlot AddPlayer(GameState& state, std::string_view name) {
  state.names.emplace_back(name);
  state.stats.emplace_back();
  const PlayerSlot slot = state.count();
  state.slotByName.insert_or_assign(std::string(name), slot);
  GrowSlotMatrix(state.killMatrix, slot);
  GrowSlotMatrix(state.telefragMatrix, slot);
  return slot;
}

PlayerSlot LookUpPlayer(const GameState& state, std::string_view name) {
  const auto found = state.slotByName.find(name);
  return found == state.slotByName.end() ? 0 : found->second;
}

void AppendKillEvent(GameState& state, PlayerSlot killer, PlayerSlot victim, uint8_t code) {
  KillEvent* event = NewKillEvent(state.killLog);
  event->killer = killer;
  event->victim = victim;
  event->code = code;
  event->time = state.gameClock;
  state.killLog.tail->next = event;
  state.killLog.tail = event;
}

void FreeKillLog(KillLog& log, const std::function<void()>& poll) {
  if (log.head == nullptr) return;
  for (KillEvent* node = log.head; node != nullptr;) {
    KillEvent* next = node->next;
    poll();
    node = next;
  }
  log.head = nullptr;
  log.tail = nullptr;
  std::vector<std::vector<KillEvent>>().swap(log.blocks);
}

int32_t TruncateGameTime(double time) {
  // Exactly the values whose truncation lies in -2^31 .. 2^31 - 1; NaN fails both tests.
  if (!(time > -2147483649.0 && time < 2147483648.0)) {
    demotools::FailRun(demotools::kInvalidFloatOperation, "game time");
  }
  return static_cast<int32_t>(time);  // the conversion truncates toward zero
}

}  // namespace analyzer
