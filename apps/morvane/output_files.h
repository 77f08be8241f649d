// The files that the reports of one demo go to: the text report beside the demo or where -o
// names it, and the JSON report and the HTML page named after the report actually written or by
// their own options; and the refusals of outputs that cannot be written as asked.
#pragma once

#include <string>

#include "apps/morvane/command_line.h"
#include "support/files.h"

namespace morvane {

// Where one demo's reports go, and whether they can.
struct OutputFiles {
  std::string report;   // the text report's file; empty: standard output
  std::string json;     // the JSON report's file; empty: standard output or none
  std::string html;     // the HTML page's file; empty: standard output or none
  std::string refusal;  // not empty: why the outputs cannot be written (nothing is)
};

// The files of the demo found at `demoPath` (a regular file or not, as `demoIsRegular` says). A
// name is derived only from a regular file or one still to be created: a demo that is a pipe or a
// device gets its report only where -o names it, and a report that is one gets the JSON report
// and the HTML page only where --json=FILE and --html=FILE name them. Beside a report file, they
// take its name, with the extension replaced, so an older lower-case "match2.txt" gets
// "match2.json" beside it. Without a `textReport` (a season import that writes none) there is no
// report file, and the JSON report and the HTML page are named after the demo, as beside a report
// on standard output.
OutputFiles PlanOutputFiles(const AnalyzerSettings& settings, const DemoNames& names,
                            const std::string& demoPath, bool demoIsRegular, bool textReport);

// Why two of the files are one file, or one of them is the demo being read; empty when neither.
std::string CollidingOutputs(const OutputFiles& files, const demotools::FileSource& demo);

}  // namespace morvane
