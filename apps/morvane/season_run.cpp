#include "apps/morvane/season_run.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "apps/morvane/analysis_run.h"
#include "apps/morvane/demo_paths.h"
#include "season/import.h"
#include "season/season_json.h"
#include "season/season_page.h"
#include "season/standings.h"
#include "season/store.h"
#include "support/run_end.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;
using demotools::Console;

class DiscardSink final : public demotools::ByteSink {
 public:
  bool Write(const char*, size_t) override { return true; }
};

// The page of a demo's game beside it, as --html writes it; empty when there is none.
std::string PageBeside(const std::string& demoPath) {
  const DemoNames names = NamesOfDemo(fs::path(demoPath).filename().string());
  const std::string page = ReportPathBeside(demoPath, names.htmlFileName);
  std::error_code error;
  return fs::is_regular_file(page, error) ? fs::absolute(page, error).lexically_normal().string()
                                          : std::string();
}

// The directory of an output file, for the links in it.
std::string DirectoryOf(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? "." : parent.string();
}

// Writes one output of the season whole or not at all; a signal that stops the run before it is
// complete leaves the older file as it was.
template <typename Write>
void WriteWhole(const std::string& path, Console& console, Write&& write) {
  demotools::WholeFileSink sink(path);
  demotools::TextOutput out(sink, "write " + path);
  write(out);
  out.Flush();
  demotools::PollConsole(console);
  sink.Commit();
}

// The season database: opened at once, or, for an import into a file that is not there yet and
// whose analyses write nothing beside the demos, created on a thread of its own while the
// import's workers begin: creating the tables takes 2.3 to 3 ms of syncs and statements, and
// bench/season.sh's import with -j 8 took 52.5 ms with the workers begun at once against 55.2
// (medians of eleven runs of the two in turn, load average 2 to 3).
class SeasonDatabase {
 public:
  SeasonDatabase(const std::string& path, bool created) {
    if (created) {
      opening_ = std::async(std::launch::async, [this, path] { store_.emplace(path); });
    } else {
      store_.emplace(path);
    }
  }
  // True while it is being created: it holds no demo yet.
  bool creating() const { return opening_.valid(); }
  // The open database; waits for its creation, and throws what creating it threw.
  season::SeasonStore& Get() {
    if (opening_.valid()) {
      try {
        opening_.get();
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    return *store_;
  }

 private:
  std::optional<season::SeasonStore> store_;
  std::exception_ptr failure_;
  std::future<void> opening_;  // destroyed first: waits for a creation under way
};

}  // namespace

int RunSeason(const AnalyzerSettings& settings, demotools::StandardStreams streams) {
  Console& console = streams.out;
  if (settings.quiet) console.HideProgress();
  std::optional<season::Aliases> aliases = season::Aliases{};
  if (!settings.aliases.empty()) {
    std::ifstream in(settings.aliases, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in) error = "cannot be read";
    if (error.empty()) aliases = season::ParseAliases(text.str(), error);
    if (!error.empty()) {
      streams.err.Line("morvane: the aliases file " + settings.aliases + ": " + error + ".");
      streams.err.Flush();
      return kUsageErrorExitCode;
    }
  }
  int result = 0;
  try {
    std::error_code missing;
    SeasonDatabase database(
        settings.database,
        !settings.demos.empty() && !settings.report && settings.json == SideTarget::kNone &&
            settings.html == SideTarget::kNone &&
            !fs::exists(fs::symlink_status(settings.database, missing)));
    std::vector<season::DemoFile> files;
    for (const DemoNames& names : settings.demos) {
      std::error_code error;
      if (!names.typed.empty() && fs::is_directory(names.typed, error)) {
        for (season::DemoFile& f : season::DemoFilesIn(names.typed)) files.push_back(std::move(f));
        continue;
      }
      demotools::FileEntry entry;
      const std::optional<std::string> path = FindDemoFile(names, entry);
      if (!path) {
        database.Get();  // a database that cannot be opened is told first
        const int code = ReportMissingDemo(names, console);
        if (result == 0) result = code;
        continue;
      }
      files.push_back({*path, entry});
    }
    if (!files.empty()) {
      const int jobs = settings.jobs > 0
                           ? settings.jobs
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
      const season::AnalyzeDemoFunction analyze = [&](const season::DemoFile& file,
                                                      season::PendingHash* hash,
                                                      Console& workerConsole) {
        season::AnalyzedDemo analyzed;
        analyzer::GameFigures figures;
        DiscardSink noOutput;
        // The refusal of outputs that cannot be written goes to standard error, in its turn.
        demotools::StringSink refusalText;
        Console refusals(refusalText, false, nullptr);
        analyzed.code = AnalyzeDemoFile(file.path, file.entry,
                                        NamesOfDemo(fs::path(file.path).filename().string()),
                                        settings, workerConsole, refusals, noOutput,
                                        settings.report, &figures, hash);
        refusals.Flush();
        analyzed.errors = std::move(refusalText.bytes);
        if (analyzed.code == demotools::kInterruptedExitCode) throw demotools::Interrupted{};
        if (!figures.demo.file.empty()) {
          std::error_code error;
          analyzed.record = season::GameRecordOf(
              figures, fs::absolute(file.path, error).lexically_normal().string());
        }
        return analyzed;
      };
      const season::ImportCounts counts =
          season::ImportDemos([&]() -> season::SeasonStore& { return database.Get(); },
                              database.creating(), files, jobs, analyze, console, streams.err);
      console.Line(season::ImportSummary(counts));
      console.Flush();
      if (counts.interrupted) return demotools::kInterruptedExitCode;
      if (result == 0) result = counts.firstFailure;
    }
    season::SeasonStore& store = database.Get();
    if (!settings.seasonPage.empty() || !settings.seasonJson.empty()) {
      const season::SeasonFigures figures = season::LoadSeason(store, *aliases, PageBeside);
      if (!settings.seasonPage.empty()) {
        WriteWhole(settings.seasonPage, console, [&](demotools::TextOutput& out) {
          season::WriteSeasonPage(figures, DirectoryOf(settings.seasonPage), out);
        });
      }
      if (!settings.seasonJson.empty()) {
        WriteWhole(settings.seasonJson, console, [&](demotools::TextOutput& out) {
          season::WriteSeasonJson(figures, DirectoryOf(settings.seasonJson), out);
        });
      }
    }
  } catch (const season::DatabaseError& error) {
    console.StartLine();
    console.Flush();
    streams.err.Line(error.message);
    streams.err.Flush();
    return error.code;
  } catch (const demotools::RuntimeError& error) {
    console.StartLine();
    console.Line(demotools::RuntimeErrorText(error));
    console.Flush();
    return error.code;
  } catch (const demotools::Interrupted&) {
    return demotools::kInterruptedExitCode;
  }
  if (demotools::InterruptCame(console)) return demotools::kInterruptedExitCode;
  return result;
}

}  // namespace morvane
