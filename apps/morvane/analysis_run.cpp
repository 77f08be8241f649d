#include "apps/morvane/analysis_run.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "apps/morvane/command_line.h"
#include "apps/morvane/demo_paths.h"
#include "apps/morvane/output_files.h"
#include "demo/reader.h"
#include "frontend/demo_scan.h"
#include "frontend/file_names.h"
#include "messages/decoder.h"
#include "report/figures.h"
#include "report/graph_counts.h"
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

// Light magenta where the console is coloured; plain bytes anywhere else.
int FailWithMessage(const std::string& text, Console& console) {
  console.StartLine();  // after the progress of a demo before it
  console.ColouredLine(text, "95");
  console.Flush();
  return kMissingDemoExitCode;
}

// What the scan of a demo read, and the graph counts of its finished game.
struct Analysis {
  demotools::ScanResult scan;
  analyzer::GraphCounts counts;
};

// Reads every block of the demo into the game state, then computes the figures and writes the
// report. The report file receives its content only here, after the last block. A demo that ends
// inside a block after at least one whole block is reported as if it ended where it was cut: what
// was read counts, the pending line is dropped. A cut before the end of the first block ends the
// run with the read error and no report. The graph counts come back for the JSON report and the
// HTML page, so that the kill log is counted once.
Analysis Analyze(demotools::ByteSource& source, int64_t fileSize, const std::string& demoName,
                 analyzer::GameState& state, demotools::TextOutput& report, Console& console,
                 demotools::FileSource* demoFile) {
  demotools::DemoReader reader(source, fileSize, demoName);
  analyzer::AnalyzerListener listener(state);
  demotools::DumpSwitches switches{};
  demotools::MessageDecoder decoder(reader, report, switches, &listener);
  const demotools::ScanResult scan = demotools::ScanDemoUntilCut(reader, decoder, console, nullptr);
  if (!scan.complete && scan.blocks == 0) throw scan.cut;
  if (demoFile) demoFile->Close();
  analyzer::FinishGame(state);
  analyzer::GraphCounts counts(state);
  analyzer::WriteReport(state, counts, report);
  report.Flush();
  return {scan, std::move(counts)};
}

// The figures of a finished game for its JSON report and its HTML page.
analyzer::GameFigures Figures(const analyzer::GameState& state, const std::string& demoPath,
                              int64_t fileSize, const Analysis& analysis) {
  const demotools::ScanResult& scan = analysis.scan;
  return analyzer::BuildFigures(state, analysis.counts,
                                {demoPath, fileSize, scan.blocks, scan.complete});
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

// The demo that the names stand for: the name as spelled when such a file exists, else the
// upper-cased name matched regardless of case, else the parameter as typed when it names a file
// that is not a regular one (a pipe or a device: <(...)) or one the system shows (/dev/stdin, even
// when it leads to a regular file, which then counts as none: no name is derived from it);
// nothing when none is a file.
std::optional<std::string> FindDemo(const DemoNames& names, demotools::FileEntry& entry) {
  entry = demotools::LookUpFile(names.spelledFileName);
  if (entry.error == 0 && !entry.isDirectory) return names.spelledFileName;
  std::optional<std::string> demoPath = ResolveSpelledPath(names.demoFileName);
  if (demoPath) entry = demotools::LookUpFile(*demoPath);
  if (demoPath && entry.error == 0 && !entry.isDirectory) return demoPath;
  entry = demotools::LookUpFile(names.typed);
  if (entry.error == 0 && !entry.isDirectory &&
      (!entry.isRegular || demotools::IsSystemFileName(names.typed))) {
    entry.isRegular = false;
    return names.typed;
  }
  return std::nullopt;
}

// Refuses outputs that cannot be written as asked: the message on standard error, exit code 2.
int Refuse(const std::string& why, Console& errors) {
  errors.StartLine();
  errors.Line("morvane: " + why + "; nothing was written.");
  errors.Flush();
  return kUsageErrorExitCode;
}

// Analyzes one demo and writes its report: beside the demo, to the output file, or to standard
// output. A report file is written whole or not at all.
int AnalyzeDemo(const DemoNames& names, const AnalyzerSettings& settings, Console& console, Console& errors,
                demotools::ByteSink& standardOutput) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = settings.cutoff;
  state.graphTimeUnit = settings.graphTimeUnit;

  demotools::FileEntry entry;
  std::optional<std::string> demoPath =
      names.standardInput ? std::optional<std::string>(kStandardInputName)
                          : FindDemo(names, entry);
  if (!demoPath) return FailWithMessage(names.demoFileName + " does not exist.", console);
  // Every report's file; empty for standard output. A pipe is refused before it is opened, for
  // opening one waits for its writer.
  const OutputFiles files =
      PlanOutputFiles(settings, names, *demoPath, names.standardInput || entry.isRegular);
  if (!files.refusal.empty()) return Refuse(files.refusal, errors);
  const std::string& reportPath = files.report;
  const std::string& jsonPath = files.json;
  const std::string& htmlPath = files.html;
  try {
    std::optional<demotools::FileSource> demoFile;
    if (names.standardInput) {
      demoFile.emplace(0, "standard input");
    } else {
      demoFile.emplace(*demoPath);
    }
    demotools::FileSource& demo = *demoFile;
    // No output may be another one, or replace the demo itself.
    if (const std::string why = CollidingOutputs(files, demo); !why.empty()) {
      return Refuse(why, errors);
    }
    // Files are written whole or not at all: each replaces its older self only once every report
    // of the demo is complete.
    std::optional<demotools::WholeFileSink> reportFile;
    if (!reportPath.empty()) reportFile.emplace(reportPath);
    demotools::TextOutput report(reportFile ? static_cast<demotools::ByteSink&>(*reportFile)
                                            : standardOutput,
                                 reportFile ? "write " + reportPath : "write standard output",
                                 settings.utf8 ? demotools::TextView::kUtf8
                                               : demotools::TextView::kCodePage437);
    const Analysis analysis = Analyze(demo, demo.size(), *demoPath, state, report, console, &demo);
    const demotools::ScanResult& scan = analysis.scan;
    std::optional<demotools::WholeFileSink> jsonFile;
    std::optional<demotools::WholeFileSink> htmlFile;
    if (settings.json != SideTarget::kNone || settings.html != SideTarget::kNone) {
      console.Flush();
      // One model of the figures feeds both.
      const analyzer::GameFigures figures = Figures(state, *demoPath, scan.bytes, analysis);
      if (settings.json != SideTarget::kNone) {
        if (!jsonPath.empty()) jsonFile.emplace(jsonPath);
        demotools::TextOutput json(jsonFile ? static_cast<demotools::ByteSink&>(*jsonFile)
                                            : standardOutput,
                                   jsonFile ? "write " + jsonPath : "write standard output");
        analyzer::WriteJsonReport(figures, json);
        json.Flush();
      }
      if (settings.html != SideTarget::kNone) {
        if (!htmlPath.empty()) htmlFile.emplace(htmlPath);
        demotools::TextOutput html(htmlFile ? static_cast<demotools::ByteSink&>(*htmlFile)
                                            : standardOutput,
                                   htmlFile ? "write " + htmlPath : "write standard output");
        analyzer::WriteHtmlReport(figures, html);
        html.Flush();
      }
    }
    analyzer::FreeKillLog(state.killLog, [&] { demotools::PollConsole(console); });
    // An interrupt that came while the reports were written still keeps them from replacing the
    // older ones.
    demotools::PollConsole(console);
    if (reportFile) reportFile->Commit();
    if (jsonFile) jsonFile->Commit();
    if (htmlFile) htmlFile->Commit();
    if (!scan.complete) return ReportCutDemo(scan, console);
    console.Flush();
    return 0;
  } catch (const RuntimeError& error) {
    return ReportError(error, console);
  } catch (const demotools::Interrupted&) {
    return demotools::kInterruptedExitCode;
  }
}

}  // namespace

int RunAnalyzer(const std::vector<std::string>& parameters, demotools::StandardStreams streams) {
  AnalyzerSettings settings = ParseCommandLine(parameters);
  for (const std::string& warning : settings.warnings) streams.err.Line(warning);
  streams.err.Flush();
  switch (settings.action) {
    case Action::kHelp:
    case Action::kVersion:
      if (settings.action == Action::kHelp) {
        for (const std::string& line : HelpText()) streams.out.Line(line);
      } else {
        streams.out.Line(VersionLine());
      }
      return demotools::FlushProgramText(streams, "morvane");
    case Action::kUsageError:
      streams.err.Line(settings.usageError);
      streams.err.Flush();
      return kUsageErrorExitCode;
    case Action::kAnalyze:
      break;
  }
  // With a report on standard output, the console text goes to standard error.
  Console& console = UsesStandardOutput(settings) ? streams.err : streams.out;
  if (settings.quiet) console.HideProgress();
  // Without a demo name the demo is ".dem", which is reported missing.
  if (settings.demos.empty()) settings.demos.push_back(NamesOfDemo(""));
  int result = 0;
  for (const DemoNames& names : settings.demos) {
    int code = AnalyzeDemo(names, settings, console, streams.err, streams.outputBytes);
    if (code != demotools::kInterruptedExitCode && demotools::InterruptCame(console)) {
      code = demotools::kInterruptedExitCode;
    }
    console.EndProgressLine();
    console.Flush();
    if (code == demotools::kInterruptedExitCode) return code;
    if (result == 0) result = code;
  }
  return result;
}

int AnalyzeBytes(std::string_view demo, int32_t cutoff, int32_t graphTimeUnit, std::string& report,
                 Console& console, std::string* json, demotools::TextView view) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = cutoff;
  state.graphTimeUnit = graphTimeUnit;
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "write report", view);
  demotools::MemorySource source(demo);
  int code = 0;
  try {
    const Analysis analysis =
        Analyze(source, static_cast<int64_t>(demo.size()), "demo", state, output, console, nullptr);
    const demotools::ScanResult& scan = analysis.scan;
    if (json) {
      *json = analyzer::JsonReportText(
          Figures(state, "demo", static_cast<int64_t>(demo.size()), analysis));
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
