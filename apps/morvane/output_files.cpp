#include "apps/morvane/output_files.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "apps/morvane/demo_paths.h"
#include "frontend/file_names.h"

namespace morvane {
namespace {

// What each output is called in a refusal, and its option.
struct SideKind {
  const char* what;       // "the JSON report"
  const char* option;     // "--json=FILE"
  const char* extension;  // ".json"
};
constexpr SideKind kJsonKind{"the JSON report", "--json=FILE", ".json"};
constexpr SideKind kHtmlKind{"the HTML page", "--html=FILE", ".html"};

// The last component of a path.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file of a report beside the text report, as AnalyzerSettings ask; sets `refusal` when the
// name cannot be derived.
std::string SidePath(SideTarget target, const std::string& named, const SideKind& kind,
                     const std::string& besideDemo, const AnalyzerSettings& settings,
                     const OutputFiles& files, const std::string& demoPath, bool demoIsRegular,
                     std::string& refusal) {
  switch (target) {
    case SideTarget::kNone:
    case SideTarget::kStandardOutput:
      return {};
    case SideTarget::kNamed:
      return named;
    case SideTarget::kBesideReport:
      break;
  }
  const std::string giveIt = std::string(kind.what) + " has no name beside it: give " +
                             kind.option;
  if (files.report.empty()) {
    // The report goes to standard output, or is not written: the name comes from the demo's, as
    // the report's would.
    if (!demoIsRegular) refusal = "the demo " + demoPath + " is not a regular file, so " + giveIt;
    return ReportPathBeside(demoPath, besideDemo);
  }
  const demotools::FileEntry report = demotools::LookUpFile(files.report);
  if (report.error == 0 && !report.isRegular && !report.isDirectory) {
    refusal = "the report " + files.report + " is not a regular file, so " + giveIt;
    return {};
  }
  if (!settings.output.empty()) return demotools::CutExtension(settings.output) + kind.extension;
  return ReportPathBeside(files.report,
                         demotools::CutExtension(BaseName(files.report)) + kind.extension);
}

// What tells two output names apart: the real path of the directory and the name in it, so that
// "./r.json" and "r.json" are one file before either exists.
std::string PlaceOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::unique_ptr<char, void (*)(void*)> real(::realpath(directory.c_str(), nullptr), std::free);
  if (!real) return path;
  return std::string(real.get()) + "/" + BaseName(path);
}

}  // namespace

OutputFiles PlanOutputFiles(const AnalyzerSettings& settings, const DemoNames& names,
                            const std::string& demoPath, bool demoIsRegular, bool textReport) {
  OutputFiles files;
  if (!textReport || settings.output == kStandardOutputName ||
      (settings.output.empty() && names.standardInput)) {
    files.report.clear();
  } else if (!settings.output.empty()) {
    files.report = settings.output;
  } else if (!demoIsRegular) {
    files.refusal = "the demo " + demoPath +
                    " is not a regular file (a pipe or a device), so its report has no name "
                    "beside it: give -o FILE, or -o - for standard output";
    return files;
  } else {
    files.report = ReportPathBeside(demoPath, names.reportFileName);
  }
  files.json = SidePath(settings.json, settings.jsonFile, kJsonKind, names.jsonFileName, settings,
                        files, demoPath, demoIsRegular, files.refusal);
  if (!files.refusal.empty()) return files;
  files.html = SidePath(settings.html, settings.htmlFile, kHtmlKind, names.htmlFileName, settings,
                        files, demoPath, demoIsRegular, files.refusal);
  return files;
}

std::string CollidingOutputs(const OutputFiles& files, const demotools::FileSource& demo) {
  const std::vector<std::pair<const char*, const std::string*>> outputs = {
      {"the report", &files.report}, {"the JSON report", &files.json}, {"the HTML page", &files.html}};
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string& path = *outputs[i].second;
    if (path.empty()) continue;
    if (demo.Holds(path)) {
      return std::string(outputs[i].first) + " " + path + " is the demo itself";
    }
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const std::string& other = *outputs[j].second;
      if (other.empty()) continue;
      if (PlaceOf(path) == PlaceOf(other) || demotools::SameFile(path, other)) {
        return std::string(outputs[i].first) + " and " + outputs[j].first + " would be one file, " +
               path;
      }
    }
  }
  return {};
}

}  // namespace morvane
