#include "stats/listener.h"

#include "stats/classifier.h"
#include "stats/levels.h"
#include "stats/scoreboard.h"

namespace analyzer {

void AnalyzerListener::OnTime(double time) { SetGameTime(state_, time); }

void AnalyzerListener::OnPrint(std::string_view text) { analyzer::OnPrint(state_, text); }

void AnalyzerListener::OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType,
                                    std::string_view title, std::string_view mapFile) {
  BeginLevel(state_, version, maxClients, gameType, title, mapFile);
}

void AnalyzerListener::OnMatchEnd(demotools::MessageKind kind) {
  EndMatch(state_, kind == demotools::MessageKind::Finale ? MatchEnd::kFinale
                                                           : MatchEnd::kIntermission);
}

void AnalyzerListener::OnUpdateName(uint8_t slot, std::string_view name) {
  SetClientName(state_, slot, name);
}

void AnalyzerListener::OnUpdateFrags(uint8_t slot, int16_t frags) {
  SetClientFrags(state_, slot, frags);
}

void AnalyzerListener::OnUpdateColors(uint8_t slot, uint8_t colors) {
  SetClientColors(state_, slot, colors);
}

}  // namespace analyzer
