// For the analyzer's tests on the real demos beside the project (MORVANE_SHARED, else ../shared
// from the build tree): a demo's path, and a scan of it through an analyzer's listener.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/reader.h"
#include "frontend/console.h"
#include "frontend/demo_scan.h"
#include "messages/decoder.h"
#include "stats/listener.h"
#include "support/files.h"

namespace analyzer::testing {

// The shared demo of that name, without ".dem".
inline std::filesystem::path SharedDemoPath(const std::string& name) {
  const char* shared = std::getenv("MORVANE_SHARED");
  const std::filesystem::path base = shared != nullptr ? shared : "../shared";
  return base / "demos" / (name + ".dem");
}

// Reads the whole shared demo through `listener` as the analyzer's scan does, then ends the
// items of its last level; false, reading nothing, when the demo is absent.
inline bool ScanSharedDemo(const std::string& name, AnalyzerListener& listener) {
  const std::filesystem::path path = SharedDemoPath(name);
  if (!std::filesystem::exists(path)) return false;
  demotools::FileSource source(path.string());
  demotools::DemoReader reader(source, static_cast<int64_t>(std::filesystem::file_size(path)),
                               path.string());
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "dump");
  demotools::MessageDecoder decoder(reader, output, demotools::DumpSwitches{}, &listener);
  demotools::Console console(sink, false);
  demotools::ScanDemo(reader, decoder, console, nullptr);
  listener.FinishItems();
  return true;
}

}  // namespace analyzer::testing
