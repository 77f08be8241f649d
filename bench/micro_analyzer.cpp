// The analyzer's share of a dense deathmatch: classifying and booking obituary prints, and writing
// the report of a game that holds many of them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/obituary_prints.h"
#include "report/report.h"
#include "stats/derived.h"
#include "stats/game_state.h"
#include "stats/listener.h"
#include "support/files.h"

namespace {

constexpr uint64_t kObituaries = 1 << 16;

// The print texts of kObituaries obituaries, in order, each with the game second it falls in.
struct Prints {
  std::vector<std::string> texts;
  std::vector<double> times;
};

const Prints& ObituaryTexts() {
  static const Prints prints = [] {
    Prints p;
    for (uint64_t n = 0; n < kObituaries; ++n) {
      for (std::string& text : bench::ObituaryPrints(n)) {
        p.texts.push_back(std::move(text));
        p.times.push_back(static_cast<double>(n / 4));  // four obituaries a second
      }
    }
    return p;
  }();
  return prints;
}

// A game state filled with the obituaries through the analyzer's hooks.
void Play(analyzer::GameState& state) {
  analyzer::InitKillTracking(state);
  analyzer::AnalyzerListener listener(state);
  const Prints& prints = ObituaryTexts();
  for (size_t i = 0; i < prints.texts.size(); ++i) {
    listener.OnTime(prints.times[i]);
    listener.OnPrint(prints.texts[i]);
  }
}

void BM_ClassifyObituaries(benchmark::State& state) {
  for (auto _ : state) {
    analyzer::GameState game;
    Play(game);
    benchmark::DoNotOptimize(game.killLog.tail);
    analyzer::FreeKillLog(game.killLog, [] {});
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kObituaries));
}

void BM_WriteReport(benchmark::State& state) {
  analyzer::GameState game;
  Play(game);
  analyzer::FinishGame(game);
  for (auto _ : state) {
    demotools::StringSink sink;
    demotools::TextOutput out(sink, "write report");
    analyzer::WriteReport(game, out);
    out.Flush();
    benchmark::DoNotOptimize(sink.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kObituaries));
  analyzer::FreeKillLog(game.killLog, [] {});
}

}  // namespace

BENCHMARK(BM_ClassifyObituaries);
BENCHMARK(BM_WriteReport);
