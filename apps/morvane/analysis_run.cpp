#include "apps/morvane/analysis_run.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "apps/morvane/command_line.h"
#include "apps/morvane/demo_paths.h"
#include "demo/reader.h"
#include "frontend/demo_scan.h"
#include "messages/decoder.h"
#include "report/figures.h"
#include "report/json_report.h"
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
// report. The report file receives its content only here, after the last block. A demo that ends
// inside a block after at least one whole block is reported as if it ended where it was cut: what
// was read counts, the pending line is dropped. A cut before the end of the first block ends the
// run with the read error and no report.
demotools::ScanResult Analyze(demotools::ByteSource& source, int64_t fileSize,
                              const std::string& demoName, analyzer::GameState& state,
                              demotools::TextOutput& report, Console& console,
                              demotools::FileSource* demoFile) {
  demotools::DemoReader reader(source, fileSize, demoName);
  analyzer::AnalyzerListener listener(state);
  demotools::DumpSwitches switches{};
  demotools::MessageDecoder decoder(reader, report, switches, &listener);
  const demotools::ScanResult scan = demotools::ScanDemoUntilCut(reader, decoder, console, nullptr);
  if (!scan.complete && scan.blocks == 0) throw scan.cut;
  if (demoFile) demoFile->Close();
  analyzer::FinishGame(state);
  analyzer::WriteReport(state, report);
  report.Flush();
  return scan;
}

// The figures of a finished game for its JSON report.
analyzer::GameFigures JsonFigures(const analyzer::GameState& state, const std::string& demoPath,
                                  int64_t fileSize, const demotools::ScanResult& scan) {
  const analyzer::GraphCounts counts(state);
  return analyzer::BuildFigures(state, counts, {demoPath, fileSize, scan.blocks, scan.complete});
}

// Writes the JSON report into the file at `path`, or to standard output when `path` is empty.
void WriteJson(const std::string& path, const analyzer::GameFigures& figures) {
  if (path.empty()) {
    demotools::DescriptorSink standardOutput(STDOUT_FILENO);
    demotools::TextOutput out(standardOutput, "write standard output");
    analyzer::WriteJsonReport(figures, out);
    out.Flush();
    return;
  }
  demotools::FileSink file(path);
  demotools::TextOutput out(file, "write " + path);
  analyzer::WriteJsonReport(figures, out);
  out.Flush();
  if (!file.Close()) demotools::FailRun(demotools::kDiskWriteError, "close " + path);
}

int ReportError(const RuntimeError& error, Console& console) {
  console.StartLine();
  console.Line(demotools::RuntimeErrorText(error));
  console.Flush();
  return error.code;
}

// After the report of a demo that ends early: its read error, where the demo ends, and that the
// report covers what came before; the read error's code is the exit code.
int ReportCutDemo(const demotools::ScanResult& scan, Console& console) {
  console.StartLine();
  console.Line(demotools::RuntimeErrorText(scan.cut));
  console.Line("The demo ends early at byte " + std::to_string(scan.bytes) +
               "; the report covers what was read before it.");
  console.Flush();
  return scan.cut.code;
}

}  // namespace

int RunAnalyzer(const std::vector<std::string>& parameters, Console& standardConsole) {
  if (WantsHelp(parameters)) {
    for (const std::string& line : HelpText()) standardConsole.Line(line);
    standardConsole.Flush();
    return 0;
  }
  AnalyzerSettings settings = ParseCommandLine(parameters);
  // With the JSON on standard output, the progress and the messages go to standard error.
  demotools::DescriptorSink standardError(STDERR_FILENO);
  Console errorConsole(standardError, ::isatty(STDERR_FILENO) == 1);
  Console& console =
      settings.json == JsonTarget::kStandardOutput ? errorConsole : standardConsole;
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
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
    std::string jsonPath;
    if (settings.json == JsonTarget::kBesideReport) {
      jsonPath = ReportPathBeside(*demoPath, settings.jsonFileName);
      if (demotools::SameFile(jsonPath, *demoPath)) {
        console.Line("The report " + jsonPath + " is the demo itself; nothing was written.");
        console.Flush();
        return demotools::kAccessDenied;
      }
    }
    demotools::FileSink reportFile(reportPath);
    demotools::TextOutput report(reportFile, "write " + reportPath);
    const demotools::ScanResult scan =
        Analyze(demo, entry.size, *demoPath, state, report, console, &demo);
    if (!reportFile.Close()) demotools::FailRun(demotools::kDiskWriteError, "close " + reportPath);
    if (settings.json != JsonTarget::kNone) {
      console.Flush();
      WriteJson(jsonPath, JsonFigures(state, *demoPath, entry.size, scan));
    }
    analyzer::FreeKillLog(state.killLog, [&] { demotools::PollConsole(console); });
    if (!scan.complete) return ReportCutDemo(scan, console);
    console.Flush();
    return 0;
  } catch (const RuntimeError& error) {
    return ReportError(error, console);
  } catch (const demotools::Interrupted&) {
    return demotools::kInterruptedExitCode;
  }
}

int AnalyzeBytes(std::string_view demo, int32_t cutoff, int32_t graphTimeUnit, std::string& report,
                 Console& console, std::string* json) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = cutoff;
  state.graphTimeUnit = graphTimeUnit;
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "write report");
  demotools::MemorySource source(demo);
  int code = 0;
  try {
    const demotools::ScanResult scan =
        Analyze(source, static_cast<int64_t>(demo.size()), "demo", state, output, console, nullptr);
    if (json) {
      *json = analyzer::JsonReportText(
          JsonFigures(state, "demo", static_cast<int64_t>(demo.size()), scan));
    }
    analyzer::FreeKillLog(state.killLog, [&] { demotools::PollConsole(console); });
    if (!scan.complete) code = ReportCutDemo(scan, console);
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
