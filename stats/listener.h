// The analyzer's hooks into the message decoder: Time messages keep the game clock current across
// the levels, print messages feed the obituary classifier, ServerInfo messages open the levels and
// the scoreboard messages keep the server's own names, frags and colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "messages/message_listener.h"
#include "stats/game_state.h"

namespace analyzer {

class AnalyzerListener : public demotools::MessageListener {
 public:
  // Fills `state`, which must outlive the listener.
  explicit AnalyzerListener(GameState& state) : state_(state) {}

  // Sets the game clock from the time truncated toward zero and the level offset (SetGameTime);
  // run-time error 207 when it does not fit.
  void OnTime(double time) override;
  // Hands the printed text to the obituary classifier.
  void OnPrint(std::string_view text) override;
  // Opens the next level (BeginLevel).
  void OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType, std::string_view title,
                    std::string_view mapFile) override;
  // Ends the current level's match (EndMatch).
  void OnMatchEnd(demotools::MessageKind kind) override;
  // Keeps the block's number for the kill log.
  void OnBlock(int64_t number) override { state_.block = number; }
  // Keeps the name as the client slot's latest (SetClientName).
  void OnUpdateName(uint8_t slot, std::string_view name) override;
  // Keeps the frag count as the client slot's latest.
  void OnUpdateFrags(uint8_t slot, int16_t frags) override;
  // Keeps the colours as the client slot's latest.
  void OnUpdateColors(uint8_t slot, uint8_t colors) override;

 private:
  GameState& state_;
};

}  // namespace analyzer
