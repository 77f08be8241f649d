#include "apps/morvane/analysis_run.h"

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "apps/morvane/command_line.h"
#include "apps/morvane/demo_paths.h"
#include "apps/morvane/output_files.h"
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
#include "stats/items.h"
#include "stats/listener.h"
#include "stats/recorder.h"
#include "support/run_end.h"
#include "support/sha256.h"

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
// the scan (its size kUnknownSize when not known beforehand); the scan adds the size read, its
// blocks and, with a `sha256` (called once, after the scan: the digest of a source that fed one,
// say), its SHA-256. The
// figures come back for the JSON report and the HTML page; only these read the kill log of the
// figures, so it is built only with a `sha256`, which they need as well; so are the figures of
// the items and, unless `recorder` is false (a season, which keeps none of them), those of the
// recording player, whose status costs the scan the reading of every ClientData message. A
// `feed` hands the reader the chunks of `source` instead.
Analysis Analyze(demotools::ByteSource& source, analyzer::DemoFacts demo,
                 analyzer::GameState& state, demotools::TextOutput& report, Console& console,
                 demotools::FileSource* demoFile, const std::function<std::string()>& sha256,
                 bool writeReport = true, bool recorder = true,
                 demotools::ChunkFeed* feed = nullptr) {
  demotools::DemoReader reader(source, demo.bytes, demo.file);
  if (feed) reader.TakeChunksFrom(feed);
  const bool sideReports = static_cast<bool>(sha256);
  analyzer::ItemTracker items;
  analyzer::RecorderTracker recording;
  analyzer::AnalyzerListener listener(state, sideReports ? &items : nullptr,
                                      sideReports && recorder ? &recording : nullptr);
  demotools::DumpSwitches switches{};
  demotools::MessageDecoder decoder(reader, report, switches, &listener);
  const demotools::ScanResult scan = demotools::ScanDemoUntilCut(reader, decoder, console, nullptr);
  if (!scan.complete && scan.blocks == 0) throw scan.cut;
  if (demoFile) demoFile->Close();
  listener.FinishItems();
  analyzer::FinishGame(state);
  demo.bytes = scan.bytes;  // known only now for a demo of unknown size (a pipe)
  demo.blocks = scan.blocks;
  demo.complete = scan.complete;
  if (sha256) demo.sha256 = sha256();
  // One model of the figures feeds the report, the JSON report and the HTML page.
  Analysis analysis{scan, analyzer::BuildFigures(state, analyzer::GraphCounts(state),
                                                 std::move(demo), sideReports)};
  analyzer::AddItemFigures(analysis.figures, items.TakeLevels());
  analyzer::AddRecorderFigures(analysis.figures, recording.levels());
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

// A sink that keeps nothing: the text report of a run that writes none.
class DiscardSink final : public demotools::ByteSink {
 public:
  bool Write(const char*, size_t) override { return true; }
};

}  // namespace

int AnalyzeDemoFile(const std::string& demoPath, const demotools::FileEntry& entry,
                    const DemoNames& names, const AnalyzerSettings& settings, Console& console,
                    Console& errors, demotools::ByteSink& standardOutput, bool writeReport,
                    analyzer::GameFigures* figuresOut, season::PendingHash* hash) {
  analyzer::GameState state;
  analyzer::InitKillTracking(state);
  state.cutoff = settings.cutoff;
  state.graphTimeUnit = settings.graphTimeUnit;
  // Every report's file; empty for standard output. A pipe is refused before it is opened, for
  // opening one waits for its writer.
  const OutputFiles files = PlanOutputFiles(settings, names, demoPath,
                                            names.standardInput || entry.isRegular, writeReport);
  if (!files.refusal.empty()) return Refuse(files.refusal, errors);
  const std::string& reportPath = files.report;
  const std::string& jsonPath = files.json;
  const std::string& htmlPath = files.html;
  DiscardSink discard;
  try {
    std::optional<demotools::FileSource> demoFile;
    if (names.standardInput) {
      demoFile.emplace(0, "standard input");
    } else {
      demoFile.emplace(demoPath);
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
    demotools::TextOutput report(reportFile    ? static_cast<demotools::ByteSink&>(*reportFile)
                                 : writeReport ? standardOutput
                                               : discard,
                                 reportFile ? "write " + reportPath : "write standard output",
                                 settings.utf8 ? demotools::TextView::kUtf8
                                               : demotools::TextView::kCodePage437);
    const bool sideReports = settings.json != SideTarget::kNone || settings.html != SideTarget::kNone;
    // The digest of the demo is taken from the bytes as the scan reads them, and only for the
    // reports that show it and for a season, which knows its demos by it; of chunks read through
    // a hash handed over, by the thread that claims them first.
    const bool withFigures = sideReports || figuresOut != nullptr;
    demotools::Sha256 digest;
    demotools::HashingSource hashing(demo, digest);
    std::function<std::string()> sha256;
    if (hash && sideReports) {
      sha256 = [hash] { return hash->Finish(); };
    } else if (hash && withFigures) {
      sha256 = [] { return std::string(); };
    } else if (withFigures) {
      sha256 = [&digest] { return digest.HexDigest(); };
    }
    demotools::ByteSource& source = withFigures && !hash
                                        ? static_cast<demotools::ByteSource&>(hashing)
                                        : demo;
    Analysis analysis =
        Analyze(source,
                DemoFile(demoPath, demo.size(),
                         names.standardInput ? std::nullopt
                                             : std::optional<int64_t>(entry.modified)),
                state, report, console, &demo, sha256, writeReport, sideReports,
                hash ? hash->Attach(demo, demo.size()) : nullptr);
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
        if (!htmlPath.empty()) htmlFile.emplace(htmlPath);
        demotools::TextOutput html(htmlFile ? static_cast<demotools::ByteSink&>(*htmlFile)
                                            : standardOutput,
                                   htmlFile ? "write " + htmlPath : "write standard output");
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
                Console& errors, demotools::ByteSink& standardOutput) {
  demotools::FileEntry entry;
  std::optional<std::string> demoPath =
      names.standardInput ? std::optional<std::string>(kStandardInputName)
                          : FindDemo(names, entry);
  if (!demoPath) return FailWithMessage(names.demoFileName + " does not exist.", console);
  return AnalyzeDemoFile(*demoPath, entry, names, settings, console, errors, standardOutput, true,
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
  if (!settings.database.empty()) return RunSeason(settings, streams);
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
                output, console, nullptr, [&digest] { return digest.HexDigest(); });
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
