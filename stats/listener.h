// The analyzer's hooks into the message decoder: Time messages keep the game clock current across
// the levels, print messages feed the obituary classifier, ServerInfo messages open the levels and
// the scoreboard messages keep the server's own names, frags and colours. With an item tracker,
// the ServerInfo's lists, the baselines, the sounds and the obituaries feed it as well, and with a
// recorder tracker the view, the followed player's status, its damage and its pickups.
#pragma once

#include <cstdint>
#include <string_view>

#include "messages/message_listener.h"
#include "stats/classifier.h"
#include "stats/game_state.h"
#include "stats/items.h"
#include "stats/levels.h"
#include "stats/recorder.h"

namespace analyzer {

class AnalyzerListener : public demotools::MessageListener {
 public:
  // Fills `state`, and `items` and `recorder` unless they are null; all must outlive the
  // listener.
  explicit AnalyzerListener(GameState& state, ItemTracker* items = nullptr,
                            RecorderTracker* recorder = nullptr)
      : state_(state), classifier_(state), items_(items), recorder_(recorder) {}

  // Sets the game clock from the time truncated toward zero and the level offset (SetGameTime);
  // run-time error 207 when it does not fit.
  void OnTime(double time) override {
    SetGameTime(state_, time);
    levelTime_ = time;
  }
  // Hands the printed text to the obituary classifier, and the kills and suicides it books to the
  // item tracker.
  void OnPrint(std::string_view text) override;
  // Opens the next level (BeginLevel), and the item tracker's.
  void OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType, std::string_view title,
                    std::string_view mapFile) override;
  // Hands the level's models and sounds to the item tracker.
  void OnServerListEntry(demotools::ServerList list, std::string_view name) override;
  // Hands the sound to the item tracker with the level's time and the scoreboard's names, unless
  // the game has passed the cutoff.
  void OnPlaySound(uint32_t entity, uint32_t channel, uint32_t sound,
                   const demotools::Triple& position) override;
  // Hands the followed entity, its status and its damage to the recorder tracker.
  void OnSetView(uint32_t entity) override;
  bool HearsItems() const override { return items_ != nullptr || recorder_ != nullptr; }
  // Only the recorder tracker reads the view and the followed player's status and damage.
  bool HearsFollowedPlayer() const override { return recorder_ != nullptr; }
  void OnClientData(const demotools::ClientStatus& status) override;
  void OnDamage(uint8_t armor, uint8_t blood) override;
  // Hands the baseline to the item tracker.
  void OnBaseline(uint32_t entity, int32_t model, uint8_t skin,
                  const demotools::Triple& origin) override;
  // Ends the current level's match (EndMatch) and the powerups still running.
  void OnMatchEnd(demotools::MessageKind kind) override;
  // Keeps the block's number for the kill log.
  void OnBlock(int64_t number) override { state_.block = number; }
  // The blocks, Time values and prints of the run, as OnBlock, OnTime and OnPrint take them, in
  // one loop without a call for each (stats/listener_runs.cpp).
  void OnHeardRun(const demotools::HeardRun& run) override;
  // Keeps the name as the client slot's latest (SetClientName).
  void OnUpdateName(uint8_t slot, std::string_view name) override;
  // Keeps the frag count as the client slot's latest.
  void OnUpdateFrags(uint8_t slot, int16_t frags) override;
  // Keeps the colours as the client slot's latest.
  void OnUpdateColors(uint8_t slot, uint8_t colors) override;

  // After the last block: the item tracker's last level ends at its last Time.
  void FinishItems();

 private:
  // Runs `classify`, then hands the kills and suicides it booked to the item tracker, if any.
  template <class Classify>
  void ClassifyTellingItems(Classify&& classify) {
    if (items_ == nullptr) return classify();
    const KillEvent* const last = state_.killLog.tail;
    classify();
    TellItemsAfter(last);
  }
  // Hands the kills and suicides booked after `last`, the kill log's tail before, to the item
  // tracker.
  void TellItemsAfter(const KillEvent* last);
  // The prints from `first` on, up to `end`, taken as one line when the pending line is empty and
  // they are the whole of a line, kept whole (stats/listener_runs.cpp); returns the event after
  // the last one taken, `first` when none is.
  const demotools::HeardEvent* HearLine(const demotools::HeardEvent* first,
                                        const demotools::HeardEvent* end, const char* texts);

  GameState& state_;
  ObituaryClassifier classifier_;  // the print texts' lines and the classifier's caches
  ItemTracker* items_;
  RecorderTracker* recorder_;
  double levelTime_ = 0;  // the latest Time value of the current level
};

}  // namespace analyzer
