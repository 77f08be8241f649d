#include "stats/game_state.h"

#include <algorithm>
#include <cstring>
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

uint64_t TextKey(std::string_view text) {
  constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
  const auto mix = [](uint64_t h, uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 32);
  };
  const auto load = [](const char* at, auto word) {
    std::memcpy(&word, at, sizeof word);
    return static_cast<uint64_t>(word);
  };
  const char* p = text.data();
  const size_t n = text.size();
  // The length goes in first, so that the overlapping loads below cannot make two lengths alike.
  uint64_t h = n * 0x9E3779B97F4A7C15ull;
  if (n >= 8) {
    size_t at = 0;
    for (; at + 8 <= n; at += 8) h = mix(h, load(p + at, uint64_t{}));
    if (at < n) h = mix(h, load(p + n - 8, uint64_t{}));  // the last bytes, overlapping
  } else if (n >= 4) {
    h = mix(h, load(p, uint32_t{}) | (load(p + n - 4, uint32_t{}) << 32));
  } else if (n > 0) {
    const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(p[i])); };
    h = mix(h, byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
  }
  return h == HashSlots::kNoKey ? h - 1 : h;
}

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
  const uint64_t key = TextKey(name);
  const auto sameName = [&](PlayerSlot other) { return state.names[other] == name; };
  if (int32_t* earlier = state.slotByName.Find(key, sameName)) {
    *earlier = slot;
  } else {
    state.slotByName.Add(key, slot);
  }
  GrowSlotMatrix(state.killMatrix, slot);
  GrowSlotMatrix(state.telefragMatrix, slot);
  return slot;
}

PlayerSlot LookUpPlayer(const GameState& state, std::string_view name) {
  const int32_t* found = state.slotByName.Find(
      TextKey(name), [&](PlayerSlot slot) { return state.names[slot] == name; });
  return found == nullptr ? 0 : *found;
}

void AppendKillEvent(GameState& state, PlayerSlot killer, PlayerSlot victim, uint8_t code) {
  KillEvent* event = NewKillEvent(state.killLog);
  event->killer = killer;
  event->victim = victim;
  event->code = code;
  event->time = state.gameClock;
  event->level = static_cast<uint16_t>(state.levels.size());
  event->levelTime = static_cast<float>(state.time);
  event->block = static_cast<uint32_t>(std::clamp<int64_t>(state.block, 0, UINT32_MAX));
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

void FailGameTime() { demotools::FailRun(demotools::kInvalidFloatOperation, "game time"); }

}  // namespace analyzer
