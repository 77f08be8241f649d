#include "apps/morvane/analysis_run.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "apps/morvane/command_line.h"
#include "apps/morvane/demo_paths.h"
#include "apps/morvane/season_run.h"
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
#include "support/sha256.h"

namespace morvane {

using demotools::Console;
using demotools::RuntimeError;

namespace {

// Light magenta on a terminal; plain bytes anywhere else.
int FailWithMessage(const std::string& text, Console& console) {
  console.StartLine();  // after the progress of a demo before it
  if (console.isTerminal()) {
    console.Line("\x1b[95m" + text + "\x1b[0m");
  } else {
    console.Line(text);
  }
  console.Flush();
  return kMissingDemoExitCode;
}

// What the scan of a demo read, and the figures of its finished game.
struct Analysis {
  demotools::ScanResult scan;
  analyzer::GameFigures figures;
};

// Reads every block of the demo into the game state, then computes the figures and writes the
// report from them. The report file receives its content only here, after the last block. A demo
// that ends inside a block after at least one whole block is reported as if it ended where it was
// cut: what was read counts, the pending line is dropped. A cut before the end of the first block
// ends the run with the read error and no report. `demo` holds what is known of the file before
// the scan; the scan adds its blocks and, with a `digest` fed by the source, its SHA-256. The
// figures come back for the JSON report and the HTML page; only these read the kill log of the
// figures, so it is built only with a `digest`, which they need as well.
Analysis Analyze(demotools::ByteSource& source, analyzer::DemoFacts demo,
                 analyzer::GameState& state, demotools::TextOutput& report, Console& console,
                 demotools::FileSource* demoFile, demotools::Sha256* digest,
                 bool writeReport = true) {
  demotools::DemoReader reader(source, demo.bytes, demo.file);
  analyzer::AnalyzerListener listener(state);
  demotools::DumpSwitches switches{};
  demotools::MessageDecoder decoder(reader, report, switches, &listener);
  const demotools::ScanResult scan = demotools::ScanDemoUntilCut(reader, decoder, console, nullptr);
  if (!scan.complete && scan.blocks == 0) throw scan.cut;
  if (demoFile) demoFile->Close();
  analyzer::FinishGame(state);
  demo.blocks = scan.blocks;
  demo.complete = scan.complete;
  if (digest) demo.sha256 = digest->HexDigest();
  // One model of the figures feeds the report, the JSON report and the HTML page.
  Analysis analysis{scan, analyzer::BuildFigures(state, analyzer::GraphCounts(state),
                                                 std::move(demo), digest != nullptr)};
  if (writeReport) analyzer::WriteReport(analysis.figures, report);
  report.Flush();
  return analysis;
}

// What is known of a demo file before it is read.
analyzer::DemoFacts DemoFile(const std::string& path, int64_t size,
                             std::optional<int64_t> modified) {
  analyzer::DemoFacts demo;
  demo.file = path;
  demo.name = path.substr(path.rfind('/') + 1);
  demo.modified = modified;
  demo.bytes = size;
  return demo;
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
// upper-cased name matched regardless of case; nothing when neither is a file.
std::optional<std::string> FindDemo(const DemoNames& names, demotools::FileEntry& entry) {
  entry = demotools::LookUpFile(names.spelledFileName);
  if (entry.error == 0 && !entry.isDirectory) return names.spelledFileName;
  std::optional<std::string> demoPath = ResolveSpelledPath(names.demoFileName);
  if (demoPath) entry = demotools::LookUpFile(*demoPath);
  if (!demoPath || entry.error != 0 || entry.isDirectory) return std::nullopt;
  return demoPath;
}

// The file of a report beside the text report, when it has one: `besideName` beside the demo, or
// with an output file the output file's name with `extension` in place of its own.
std::string SidePath(SideTarget target, const std::string& output, const std::string& demoPath,
                     const std::string& besideName, const char* extension) {
  if (target != SideTarget::kBesideReport) return {};
  if (output.empty() || output == kStandardOutputName) {
    return ReportPathBeside(demoPath, besideName);
  }
  return demotools::CutExtension(output) + extension;
}

// A sink that keeps nothing: the text report of a run that writes none.
class DiscardSink final : public demotools::ByteSink {
 public:
  bool Write(const char*, size_t) override { return true; }
};

}  // namespace

int AnalyzeDemoFile(const std::string& foundPath, const demotools::FileEntry& entry,
                    const DemoNames& names, const AnalyzerSettings& settings, Console& console,
                    demotools::ByteSink& standardOutput, bool writeReport,
                    analyzer::GameFigures* figuresOut) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = settings.cutoff;
  state.graphTimeUnit = settings.graphTimeUnit;
  const std::optional<std::string> demoPath = foundPath;
  DiscardSink discard;
  try {
    demotools::FileSource demo(*demoPath);
    // Every report's file; empty for standard output.
    const std::string reportPath =
        !writeReport                             ? std::string()
        : settings.output == kStandardOutputName ? std::string()
        : settings.output.empty()              ? ReportPathBeside(*demoPath, names.reportFileName)
                                               : settings.output;
    const std::string jsonPath =
        SidePath(settings.json, settings.output, *demoPath, names.jsonFileName, ".json");
    const std::string htmlPath =
        SidePath(settings.html, settings.output, *demoPath, names.htmlFileName, ".html");
    // No report may replace the demo itself.
    for (const std::string& path : {reportPath, jsonPath, htmlPath}) {
      if (!path.empty() && demotools::SameFile(path, *demoPath)) {
        console.Line("The report " + path + " is the demo itself; nothing was written.");
        console.Flush();
        return demotools::kAccessDenied;
      }
    }
    // Files are written whole or not at all: each replaces its older self only once every report
    // of the demo is complete.
    std::optional<demotools::WholeFileSink> reportFile;
    if (!reportPath.empty()) reportFile.emplace(reportPath);
    demotools::TextOutput report(reportFile    ? static_cast<demotools::ByteSink&>(*reportFile)
                                 : writeReport ? standardOutput
                                               : discard,
                                 reportFile ? "write " + reportPath : "write standard output",
                                 settings.utf8 ? demotools::TextView::kUtf8
                                               : demotools::TextView::kCodePage437);
    const bool sideReports = settings.json != SideTarget::kNone || settings.html != SideTarget::kNone;
    // The digest of the demo is taken from the bytes as the scan reads them, and only for the
    // reports that show it and for a season, which knows its demos by it.
    const bool withFigures = sideReports || figuresOut != nullptr;
    demotools::Sha256 digest;
    demotools::HashingSource hashing(demo, digest);
    Analysis analysis =
        Analyze(withFigures ? static_cast<demotools::ByteSource&>(hashing) : demo,
                DemoFile(*demoPath, entry.size, entry.modified), state, report, console, &demo,
                withFigures ? &digest : nullptr, writeReport);
    const demotools::ScanResult& scan = analysis.scan;
    const analyzer::GameFigures& figures = analysis.figures;
    std::optional<demotools::WholeFileSink> jsonFile;
    std::optional<demotools::WholeFileSink> htmlFile;
    if (sideReports) {
      console.Flush();
      if (settings.json != SideTarget::kNone) {
        if (!jsonPath.empty()) jsonFile.emplace(jsonPath);
        demotools::TextOutput json(jsonFile ? static_cast<demotools::ByteSink&>(*jsonFile)
                                            : standardOutput,
                                   jsonFile ? "write " + jsonPath : "write standard output");
        // Several documents on standard output make a stream of JSON Lines: one a line.
        analyzer::WriteJsonReport(figures, json,
                                  settings.json == SideTarget::kStandardOutput &&
                                      settings.demos.size() > 1);
        json.Flush();
      }
      if (settings.html != SideTarget::kNone) {
        htmlFile.emplace(htmlPath);
        demotools::TextOutput html(*htmlFile, "write " + htmlPath);
        analyzer::WriteHtmlReport(figures, html);
        html.Flush();
      }
    }
    if (figuresOut) *figuresOut = std::move(analysis.figures);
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

namespace {

// Analyzes one demo and writes its report: beside the demo, to the output file, or to standard
// output. A report file is written whole or not at all.
int AnalyzeDemo(const DemoNames& names, const AnalyzerSettings& settings, Console& console,
                demotools::ByteSink& standardOutput) {
  demotools::FileEntry entry;
  std::optional<std::string> demoPath = FindDemo(names, entry);
  if (!demoPath) return FailWithMessage(names.demoFileName + " does not exist.", console);
  return AnalyzeDemoFile(*demoPath, entry, names, settings, console, standardOutput, true,
                         nullptr);
}

}  // namespace

std::optional<std::string> FindDemoFile(const DemoNames& names, demotools::FileEntry& entry) {
  return FindDemo(names, entry);
}

int ReportMissingDemo(const DemoNames& names, Console& console) {
  return FailWithMessage(names.demoFileName + " does not exist.", console);
}

int RunAnalyzer(const std::vector<std::string>& parameters, demotools::StandardStreams streams) {
  AnalyzerSettings settings = ParseCommandLine(parameters);
  for (const std::string& warning : settings.warnings) streams.err.Line(warning);
  streams.err.Flush();
  switch (settings.action) {
    case Action::kHelp:
      for (const std::string& line : HelpText()) streams.out.Line(line);
      streams.out.Flush();
      return 0;
    case Action::kVersion:
      streams.out.Line(VersionLine());
      streams.out.Flush();
      return 0;
    case Action::kUsageError:
      streams.err.Line(settings.usageError);
      streams.err.Flush();
      return kUsageErrorExitCode;
    case Action::kAnalyze:
      break;
  }
  if (!settings.database.empty()) return RunSeason(settings, streams);
  // With a report on standard output, the console text goes to standard error.
  const bool reportOnStandardOutput =
      settings.output == kStandardOutputName || settings.json == SideTarget::kStandardOutput;
  Console& console = reportOnStandardOutput ? streams.err : streams.out;
  if (settings.quiet) console.HideProgress();
  // Without a demo name the demo is ".dem", which is reported missing.
  if (settings.demos.empty()) settings.demos.push_back(NamesOfDemo(""));
  int result = 0;
  for (const DemoNames& names : settings.demos) {
    int code = AnalyzeDemo(names, settings, console, streams.outputBytes);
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
                 Console& console, std::string* json, demotools::TextView view,
                 std::string* html, analyzer::GameFigures* figures) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = cutoff;
  state.graphTimeUnit = graphTimeUnit;
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "write report", view);
  demotools::MemorySource source(demo);
  int code = 0;
  try {
    demotools::Sha256 digest;
    demotools::HashingSource hashing(source, digest);
    const Analysis analysis =
        Analyze(hashing, DemoFile("demo", static_cast<int64_t>(demo.size()), std::nullopt), state,
                output, console, nullptr, &digest);
    const demotools::ScanResult& scan = analysis.scan;
    if (json) *json = analyzer::JsonReportText(analysis.figures);
    if (html) *html = analyzer::HtmlReportText(analysis.figures);
    if (figures) *figures = analysis.figures;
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
