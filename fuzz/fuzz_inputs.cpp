#include "fuzz/fuzz_inputs.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/morvane/analysis_run.h"
#include "apps/morvane/command_line.h"
#include "apps/msgdump/dump_command_line.h"
#include "apps/msgdump/dump_run.h"
#include "frontend/console.h"
#include "frontend/file_names.h"
#include "frontend/option_value.h"
#include "report/report.h"
#include "stats/bookkeeping.h"
#include "stats/classifier.h"
#include "stats/derived.h"
#include "stats/game_state.h"
#include "support/files.h"

namespace fuzzing {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The pieces of the input between zero bytes; none for an empty input.
std::vector<std::string_view> SplitAtZero(std::string_view input) {
  std::vector<std::string_view> pieces;
  if (input.empty()) return pieces;
  for (size_t start = 0;;) {
    const size_t end = input.find('\0', start);
    pieces.push_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

// --- Command lines

const char* CheckDumpCommandLine(const std::vector<std::string>& parameters) {
  const msgdump::DumpSettings settings = msgdump::ParseDumpCommandLine(parameters);
  const std::string first = parameters.empty() ? std::string() : parameters.front();
  if (settings.demoFileName != first && settings.demoFileName != first + ".dem") {
    return "msgdump: the demo name is not the first parameter";
  }
  if (!EndsWith(settings.dumpFileName, ".txt")) return "msgdump: the dump name lacks .txt";
  const std::string_view dumpBase =
      std::string_view(settings.dumpFileName).substr(0, settings.dumpFileName.size() - 4);
  if (demotools::HasExtension(dumpBase)) return "msgdump: the dump name keeps an extension";
  // The options applied one at a time give the same switches.
  demotools::DumpSwitches stepwise{};
  for (size_t i = 1; i < parameters.size(); ++i)
    msgdump::ParseDumpOptions({parameters[i]}, stepwise);
  if (stepwise != settings.switches) return "msgdump: the options depend on their grouping";
  return nullptr;
}

const char* CheckAnalyzerCommandLine(const std::vector<std::string>& parameters) {
  bool question = parameters.empty();
  for (const std::string& p : parameters) question = question || Contains(p, "?");
  if (morvane::WantsHelp(parameters) != question) return "morvane: help wanted wrongly";

  const morvane::AnalyzerSettings settings = morvane::ParseCommandLine(parameters);
  if (settings.demoFileName != settings.demoBaseName + ".dem" ||
      settings.reportFileName != settings.demoBaseName + ".txt") {
    return "morvane: file names not built from the base";
  }
  if (demotools::HasExtension(settings.demoBaseName)) return "morvane: the base keeps an extension";
  for (char c : settings.demoBaseName) {
    if (c >= 'a' && c <= 'z') return "morvane: the base is not upper-cased";
  }
  for (const std::string& p : parameters) {
    if (demotools::OptionValue(" " + p) != demotools::OptionValue(p)) {
      return "option value: a leading space changes the value";
    }
  }
  return nullptr;
}

// --- Print texts

constexpr size_t kLongestPrint = 255;

void Feed(analyzer::GameState& state, std::string_view piece) {
  if (piece.size() >= 2 && piece[0] >= 1 && piece[0] <= 3) {
    const auto amount = static_cast<uint8_t>(piece[1]);
    if (piece[0] == 1) state.gameClock += amount;
    if (piece[0] == 2) state.gameClock -= amount;
    if (piece[0] == 3) state.cutoff = amount;
    return;
  }
  analyzer::OnPrint(state, piece.substr(0, kLongestPrint));
}

// Every kill books one kill and one death, every kill and suicide one event of the log.
const char* CheckBookkeeping(const analyzer::GameState& state) {
  int64_t kills = 0;
  int64_t deaths = 0;
  int64_t suicides = 0;
  for (analyzer::PlayerSlot slot = 1; slot <= state.count(); ++slot) {
    kills += state.stats[slot].totalKills;
    deaths += state.stats[slot].totalDeaths;
    suicides += state.stats[slot].totalSuicides;
  }
  int64_t events = 0;
  for (const analyzer::KillEvent* e = state.killLog.head->next; e != nullptr; e = e->next) {
    if (e->victim < 1 || e->victim > state.count() || e->killer < 0 || e->killer > state.count()) {
      return "classifier: an event names no player of the roster";
    }
    ++events;
  }
  if (kills != deaths) return "classifier: kills and deaths differ";
  if (kills + suicides != events) return "classifier: the log does not match the counts";
  return nullptr;
}

// --- Whole demos

struct AnalyzerOptions {
  int32_t cutoff = 0;
  int32_t graphTimeUnit = 0;
};

// A graph unit is given only together with a cutoff, which bounds the graph's width: a unit of
// the user's own over a long game clock draws a graph as wide as asked.
AnalyzerOptions PickOptions(size_t size) {
  const auto n = static_cast<int32_t>(size % 100003);
  switch (size % 5) {
    case 1:
      return {n % 1000 + 1, 0};
    case 2:
      return {n % 1000 + 1, n % 13 + 1};
    case 3:
      return {-(n % 50), -(n % 7)};
    default:
      return {};
  }
}

struct DumpRun {
  int code = -1;
  std::string dump;
  std::string console;
};

DumpRun RunDump(std::string_view bytes, const demotools::DumpSwitches& switches) {
  DumpRun run;
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  run.code = msgdump::DumpBytes(bytes, switches, run.dump, console);
  console.Flush();
  run.console = std::move(consoleBytes.bytes);
  return run;
}

}  // namespace

const char* DumpInput(std::string_view bytes) {
  demotools::DumpSwitches switches;
  switches.fill(true);
  const DumpRun run = RunDump(bytes, switches);
  const std::string& shown = run.console;
  const int code = run.code;
  // The switches decide only what is written: the same blocks are read with all of them off.
  const DumpRun quiet = RunDump(bytes, demotools::DumpSwitches{});
  if (quiet.code != code || quiet.console != shown) return "msgdump: the switches change the scan";
  if (!quiet.dump.empty()) return "msgdump: a dump with every switch off";
  if (code == 0) {
    // The last block ends exactly at the end of the demo.
    if (!EndsWith(shown, "\r100%  ")) return "msgdump: a normal end without 100%";
  } else if (code == 100) {
    if (!Contains(shown, "Runtime error 100 at ")) return "msgdump: exit 100 without its report";
  } else {
    return "msgdump: an exit code other than 0 and 100";
  }
  return nullptr;
}

const char* AnalyzeInput(std::string_view bytes) {
  const AnalyzerOptions options = PickOptions(bytes.size());
  demotools::StringSink consoleBytes;
  demotools::Console console(consoleBytes, false);
  std::string report;
  std::string json;
  const int code =
      morvane::AnalyzeBytes(bytes, options.cutoff, options.graphTimeUnit, report, console, &json);
  console.Flush();
  const std::string& shown = consoleBytes.bytes;
  // Both programs walk the demo through the same loop; only a game time beyond 32-bit seconds
  // stops the analyzer where the dump tool goes on.
  if (code != 207) {
    const DumpRun walk = RunDump(bytes, demotools::DumpSwitches{});
    if (walk.code != code || walk.console != shown) {
      return "morvane: the scan differs from msgdump's";
    }
  }
  if (code == 0) {
    if (report.rfind("+------------------+", 0) != 0) return "morvane: a report without its table";
    if (!nlohmann::json::accept(json)) return "morvane: a JSON report that does not parse";
  } else if (code == 100 || code == 207) {
    // The report receives its content only after the last block.
    if (!report.empty()) return "morvane: a failed run wrote a report";
    if (!Contains(shown, "Runtime error " + std::to_string(code) + " at ")) {
      return "morvane: a run-time error without its report";
    }
  } else {
    return "morvane: an exit code other than 0, 100 and 207";
  }
  return nullptr;
}

const char* CommandLineInput(std::string_view bytes) {
  std::vector<std::string> parameters;
  for (std::string_view piece : SplitAtZero(bytes)) parameters.emplace_back(piece);
  if (const char* fault = CheckDumpCommandLine(parameters)) return fault;
  return CheckAnalyzerCommandLine(parameters);
}

// Feeds the pieces to a fresh game, forgetting every kept verdict before each piece when
// `judgeAfresh`, and writes the report; a fault found on the way is returned.
const char* PlayAndReport(std::string_view bytes, bool judgeAfresh, std::string& report) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  for (std::string_view piece : SplitAtZero(bytes)) {
    if (judgeAfresh) state.obituaryCache.Clear();
    Feed(state, piece);
  }
  if (state.printLine.size() > kLongestPrint) return "classifier: the pending line is too long";

  analyzer::FinishGame(state);
  const char* fault = CheckBookkeeping(state);

  demotools::StringSink sink;
  demotools::TextOutput out(sink, "report");
  analyzer::WriteReport(state, out);
  out.Flush();
  if (!fault && sink.bytes.empty()) fault = "classifier: an empty report";
  analyzer::FreeKillLog(state.killLog, [] {});
  report = std::move(sink.bytes);
  return fault;
}

const char* ClassifierInput(std::string_view bytes) {
  std::string report;
  if (const char* fault = PlayAndReport(bytes, false, report)) return fault;
  std::string judged;
  if (const char* fault = PlayAndReport(bytes, true, judged)) return fault;
  if (report != judged) return "classifier: kept verdicts book otherwise than judging afresh";
  return nullptr;
}

}  // namespace fuzzing
