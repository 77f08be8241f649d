#include "apps/morvane/analysis_run.h"

#include <unistd.h>

#include <optional>

#include "apps/morvane/command_line.h"
#include "apps/morvane/demo_paths.h"
#include "demo/reader.h"
#include "frontend/demo_scan.h"
#include "messages/decoder.h"
#include "report/figures.h"
#include "report/html_report.h"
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
// report; returns the number of blocks read. The report file receives its content only here,
// after the last block.
int64_t Analyze(demotools::ByteSource& source, int64_t fileSize, const std::string& demoName,
                analyzer::GameState& state, demotools::TextOutput& report, Console& console,
                demotools::FileSource* demoFile) {
  demotools::DemoReader reader(source, fileSize, demoName);
  analyzer::AnalyzerListener listener(state);
  demotools::DumpSwitches switches{};
  demotools::MessageDecoder decoder(reader, report, switches, &listener);
  const int64_t blocks = demotools::ScanDemo(reader, decoder, console, nullptr);
  if (demoFile) demoFile->Close();
  analyzer::FinishGame(state);
  analyzer::WriteReport(state, report);
  report.Flush();
  return blocks;
}

// The figures of a finished game for its JSON report and its HTML page.
analyzer::GameFigures JsonFigures(const analyzer::GameState& state, const std::string& demoPath,
                                  int64_t fileSize, int64_t blocks) {
  const analyzer::GraphCounts counts(state);
  return analyzer::BuildFigures(state, counts, {demoPath, fileSize, blocks, true});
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

// Writes the HTML page of a finished game into the file at `path`.
void WriteHtml(const std::string& path, const analyzer::GameFigures& figures) {
  demotools::FileSink file(path);
  demotools::TextOutput out(file, "write " + path);
  analyzer::WriteHtmlReport(figures, out);
  out.Flush();
  if (!file.Close()) demotools::FailRun(demotools::kDiskWriteError, "close " + path);
}

int ReportError(const RuntimeError& error, Console& console) {
  console.StartLine();
  console.Line(demotools::RuntimeErrorText(error));
  console.Flush();
  return error.code;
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
    std::string htmlPath;
    if (settings.html) {
      htmlPath = ReportPathBeside(*demoPath, settings.htmlFileName);
      if (demotools::SameFile(htmlPath, *demoPath)) {
        console.Line("The report " + htmlPath + " is the demo itself; nothing was written.");
        console.Flush();
        return demotools::kAccessDenied;
      }
    }
    demotools::FileSink reportFile(reportPath);
    demotools::TextOutput report(reportFile, "write " + reportPath);
    const int64_t blocks = Analyze(demo, entry.size, *demoPath, state, report, console, &demo);
    if (!reportFile.Close()) demotools::FailRun(demotools::kDiskWriteError, "close " + reportPath);
    if (settings.json != JsonTarget::kNone || settings.html) {
      console.Flush();
      const analyzer::GameFigures figures = JsonFigures(state, *demoPath, entry.size, blocks);
      if (settings.json != JsonTarget::kNone) WriteJson(jsonPath, figures);
      if (settings.html) WriteHtml(htmlPath, figures);
    }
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
    const int64_t blocks =
        Analyze(source, static_cast<int64_t>(demo.size()), "demo", state, output, console, nullptr);
    if (json) {
      *json = analyzer::JsonReportText(
          JsonFigures(state, "demo", static_cast<int64_t>(demo.size()), blocks));
    }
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
