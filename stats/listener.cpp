#include "stats/listener.h"

#include "stats/classifier.h"

namespace analyzer {

void AnalyzerListener::OnTime(double time) { state_.gameClock = TruncateGameTime(time); }

void AnalyzerListener::OnPrint(std::string_view text) { analyzer::OnPrint(state_, text); }

}  // namespace analyzer
