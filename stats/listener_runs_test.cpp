// The analyzer's form of a run of heard events against the plain one: each run is told to one
// listener in one call and to another event by event (HearEachEvent), and both must leave the
// same game state behind: the roster, the kill log, the clock and the line still pending.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messages/heard_run.h"
#include "stats/listener.h"

namespace analyzer {
namespace {

using demotools::HeardEvent;

// A run: "B" a block starts, "T<seconds>" a Time, anything else a print's text.
struct RunCase {
  const char* name;
  std::vector<std::string> before;  // prints heard one by one before the run
  std::vector<std::string> events;
  // The texts do not follow one another in the run's texts (a gap after each).
  bool gaps = false;
  int32_t cutoff = 0;
};

uint32_t FloatWord(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// The run of the case, its texts in `texts`.
std::vector<HeardEvent> MakeRun(const RunCase& c, std::string& texts) {
  std::vector<HeardEvent> run;
  for (const std::string& e : c.events) {
    if (e == "B") {
      run.push_back({0, 0, HeardEvent::kBlock});
    } else if (e.size() > 1 && e[0] == 'T') {
      run.push_back({FloatWord(std::stof(e.substr(1))), 0, HeardEvent::kTime});
    } else {
      run.push_back({static_cast<uint32_t>(texts.size()), static_cast<uint16_t>(e.size()),
                     HeardEvent::kPrint});
      texts += e;
      if (c.gaps) texts += "\n";
    }
  }
  return run;
}

// What a listener left in its state.
std::string StateOf(const GameState& state) {
  std::string text = "clock " + std::to_string(state.gameClock) + " block " +
                     std::to_string(state.block) + "\n";
  for (const std::string& name : state.names) text += "[" + name + "]";
  text += "\n";
  for (const KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
    text += std::to_string(e->killer) + ">" + std::to_string(e->victim) + " " +
            std::to_string(e->code) + " @" + std::to_string(e->time) + " b" +
            std::to_string(e->block) + "\n";
  }
  return text;
}

TEST(HeardRunTest, TheAnalyzerTakesARunAsItTakesEachEvent) {
  const std::string longName(120, 'x');
  const std::vector<RunCase> cases = {
      {"a line in pieces", {}, {"B", "T2.5", "A", " was nailed by ", "B", "\n"}},
      {"two lines, blocks and times between", {},
       {"B", "A was nailed by B\n", "T3", "B", "C", " rides ", "A", "'s rocket\n", "B", "T4"}},
      {"a line begun before the run", {"A was nail"}, {"B", "ed by ", "B\n", "C died\n"}},
      {"a Time inside a line", {}, {"A was nailed ", "T9", "by B\n"}},
      {"a newline inside a text", {}, {"A died\nB was nailed by ", "C\n"}},
      {"a text that is only a newline", {}, {"A was nailed by B", "\n", "\n", "C died\n"}},
      {"empty texts", {}, {"", "A was nailed by B", "", "\n", ""}},
      {"a line left open", {}, {"A was nailed by B\n", "C was nailed "}},
      {"a line of more than 255 characters", {},
       {longName, " was nailed by ", longName, "\n", "A died\n"}},
      {"exactly 255 characters", {},
       {std::string(240, 'y'), " was nailed by", "\n", "A died\n"}},
      {"the limit reached and the newline cut off", {},
       {std::string(250, 'z'), " was nailed by B", "\n", "A died\n"}},
      {"texts apart from one another", {}, {"A was nailed ", "by B\n", "C died\n"}, true},
      {"past the cutoff", {}, {"T10", "A was nailed by B\n", "T70", "B died\n", "C died\n"}, false,
       60},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string texts;
    const std::vector<HeardEvent> run = MakeRun(c, texts);
    const demotools::HeardRun heard{7, run.data(), run.size(), texts.data()};
    std::string results[2];
    for (int form = 0; form < 2; ++form) {
      GameState state;
      InitKillTracking(state);
      state.cutoff = c.cutoff;
      AnalyzerListener listener(state);
      for (const std::string& print : c.before) listener.OnPrint(print);
      if (form == 0) {
        listener.OnHeardRun(heard);
      } else {
        demotools::HearEachEvent(listener, heard);
      }
      listener.OnPrint("\n");  // what was pending, judged
      results[form] = StateOf(state);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0].find('>'), std::string::npos) << "no kill booked";
  }
}

}  // namespace
}  // namespace analyzer
