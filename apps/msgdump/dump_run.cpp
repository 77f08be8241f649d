#include "apps/msgdump/dump_run.h"

#include <optional>

#include "demo/reader.h"
#include "frontend/demo_scan.h"
#include "messages/decoder.h"
#include "support/run_end.h"

namespace msgdump {

using demotools::Console;
using demotools::RuntimeError;

namespace {

// Decodes the whole demo from `source` into `output`.
void Dump(demotools::ByteSource& source, int64_t fileSize, const std::string& demoName,
          const demotools::DumpSwitches& switches, demotools::TextOutput& output,
          Console& console) {
  demotools::DemoReader reader(source, fileSize, demoName);
  demotools::MessageDecoder decoder(reader, output, switches, nullptr);
  demotools::ScanDemo(reader, decoder, console,
                      switches[demotools::kBlockHeaderSwitch] ? &output : nullptr);
}

// Ends a run early: what was decoded so far stays in the dump file.
int EndEarly(demotools::TextOutput* output, Console& console, const RuntimeError* error) {
  if (output) {
    try {
      output->Flush();
    } catch (const RuntimeError&) {
      output->Discard();
    }
  }
  if (error) {
    console.StartLine();
    console.Line(demotools::RuntimeErrorText(*error));
  }
  console.Flush();
  return error ? error->code : demotools::kInterruptedExitCode;
}

}  // namespace

int RunDump(const DumpSettings& settings, Console& console) {
  std::optional<demotools::FileSink> dumpFile;
  std::optional<demotools::TextOutput> output;
  try {
    demotools::FileEntry entry = demotools::LookUpFile(settings.demoFileName);
    if (entry.error != 0) demotools::FailRun(entry.error, "open " + settings.demoFileName);
    demotools::FileSource demo(settings.demoFileName);
    // Creating the dump file empties it, so it must never be the demo itself.
    if (settings.dumpFileName == settings.demoFileName ||
        demotools::SameFile(settings.dumpFileName, settings.demoFileName)) {
      console.Line("The dump file " + settings.dumpFileName +
                   " is the demo itself; nothing was written.");
      console.Flush();
      return demotools::kAccessDenied;
    }
    dumpFile.emplace(settings.dumpFileName);
    output.emplace(*dumpFile, "write " + settings.dumpFileName,
                   settings.utf8 ? demotools::TextView::kUtf8 : demotools::TextView::kCodePage437);
    Dump(demo, entry.size, settings.demoFileName, settings.switches, *output, console);
    demo.Close();
    output->Flush();
    if (!dumpFile->Close()) demotools::FailRun(demotools::kDiskWriteError, "close " + settings.dumpFileName);
    console.Flush();
    return 0;
  } catch (const RuntimeError& error) {
    return EndEarly(output ? &*output : nullptr, console, &error);
  } catch (const demotools::Interrupted&) {
    return EndEarly(output ? &*output : nullptr, console, nullptr);
  }
}

int DumpBytes(std::string_view demo, const demotools::DumpSwitches& switches, std::string& dump,
              Console& console, demotools::TextView view) {
  demotools::StringSink sink;
  demotools::TextOutput output(sink, "write dump", view);
  demotools::MemorySource source(demo);
  int code = 0;
  try {
    Dump(source, static_cast<int64_t>(demo.size()), "demo", switches, output, console);
    output.Flush();
  } catch (const RuntimeError& error) {
    code = EndEarly(&output, console, &error);
  } catch (const demotools::Interrupted&) {
    code = EndEarly(&output, console, nullptr);
  }
  dump = std::move(sink.bytes);
  return code;
}

}  // namespace msgdump
