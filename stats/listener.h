// The analyzer's hooks into the message decoder: Time messages keep the game clock current and
// print messages feed the obituary classifier.
#pragma once

#include <string_view>

#include "messages/decoder.h"
#include "stats/game_state.h"

namespace analyzer {

class AnalyzerListener : public demotools::MessageListener {
 public:
  // Fills `state`, which must outlive the listener.
  explicit AnalyzerListener(GameState& state) : state_(state) {}

  // Sets the game clock to the time truncated toward zero; run-time error 207 when it does not fit.
  void OnTime(double time) override;
  // Hands the printed text to the obituary classifier.
  void OnPrint(std::string_view text) override;

 private:
  GameState& state_;
};

}  // namespace analyzer
