#include "apps/morvane/analysis_run.h"

#include <optional>

#include "apps/morvane/command_line.h"
#include "apps/morvane/demo_paths.h"
#include "demo/reader.h"
#include "frontend/demo_scan.h"
#include "messages/decoder.h"
#include "report/report.h"
#include "stats/derived.h"
#include "stats/game_state.h"
#include "stats/listener.h"
#include "support/run_end.h"

namespace morvane {

using demotools::Console;
using demotools::RuntimeError;

namespace {

// Light magenta on a terminal; plain bytes anywhere else.
int FailWithMessage(const std::string& text, Console& console) {
  if (console.isTerminal()) {
    console.Line("\x1b[95m" + text + "\x1b[0m");
  } else {
    console.Line(text);
  }
  console.Flush();
  return kMissingDemoExitCode;
}

// Reads every block of the demo into the game state, then computes the figures and writes the
// report. The report file receives its content only here, after the last block.
void Analyze(demotools::ByteSource& source, int64_t fileSize, const std::string& demoName,
             analyzer::GameState& state, demotools::TextOutput& report, Console& console,
             demotools::FileSource* demoFile) {
  demotools::DemoReader reader(source, fileSize, demoName);
  analyzer::AnalyzerListener listener(state);
  demotools::DumpSwitches switches{};
  demotools::MessageDecoder decoder(reader, report, switches, &listener);
  demotools::ScanDemo(reader, decoder, console, nullptr);
  if (demoFile) demoFile->Close();
  analyzer::FinishGame(state);
  analyzer::WriteReport(state, report);
  report.Flush();
}

int ReportError(const RuntimeError& error, Console& console) {
  console.StartLine();
  console.Line(demotools::RuntimeErrorText(error));
  console.Flush();
  return error.code;
}

}  // namespace

int RunAnalyzer(const std::vector<std::string>& parameters, Console& console) {
  if (WantsHelp(parameters)) {
    for (const std::string& line : HelpText()) console.Line(line);
    console.Flush();
    return 0;
  }
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  AnalyzerSettings settings = ParseCommandLine(parameters);
  state.cutoff = settings.cutoff;
  state.graphTimeUnit = settings.graphTimeUnit;

  std::optional<std::string> demoPath = ResolveSpelledPath(settings.demoFileName);
  demotools::FileEntry entry;
  if (demoPath) entry = demotools::LookUpFile(*demoPath);
  if (!demoPath || entry.error != 0 || entry.isDirectory) {
    return FailWithMessage(settings.demoFileName + " does not exist.", console);
  }
  try {
    demotools::FileSource demo(*demoPath);
    std::string reportPath = ReportPathBeside(*demoPath, settings.reportFileName);
    // Creating the report empties it, so it must never be the demo itself.
    if (demotools::SameFile(reportPath, *demoPath)) {
      console.Line("The report " + reportPath + " is the demo itself; nothing was written.");
      console.Flush();
      return demotools::kAccessDenied;
    }
    demotools::FileSink reportFile(reportPath);
    demotools::TextOutput report(reportFile, "write " + reportPath,
                                 settings.utf8 ? demotools::TextView::kUtf8
                                               : demotools::TextView::kCodePage437);
    Analyze(demo, entry.size, *demoPath, state, report, console, &demo);
    if (!reportFile.Close()) demotools::FailRun(demotools::kDiskWriteError, "close " + reportPath);
    analyzer::FreeKillLog(state.killLog, [&] { demotools::PollConsole(console); });
    console.Flush();
    return 0;
  } catch (const RuntimeError& error) {
    return ReportError(error, console);
  } catch (const demotools::Interrupted&) {
    return demotools::kInterruptedExitCode;
  }
}

int AnalyzeBytes(std::string_view demo, int32_t cutoff, int32_t graphTimeUnit, std::string& report,
                 Console& console, demotools::TextView view) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = cutoff;
  state.graphTimeUnit = graphTimeUnit;
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "write report", view);
  demotools::MemorySource source(demo);
  int code = 0;
  try {
    Analyze(source, static_cast<int64_t>(demo.size()), "demo", state, output, console, nullptr);
    analyzer::FreeKillLog(state.killLog, [&] { demotools::PollConsole(console); });
  } catch (const RuntimeError& error) {
    code = ReportError(error, console);
  } catch (const demotools::Interrupted&) {
    code = demotools::kInterruptedExitCode;
  }
  analyzer::FreeKillLog(state.killLog, [] {});
  report = std::move(sink.bytes);
  console.Flush();
  return code;
}

}  // namespace morvane
