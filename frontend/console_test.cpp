#include "frontend/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/numbers.h"
#include "support/run_end.h"

namespace demotools {
namespace {

std::string ExpectedProgress(int64_t consumed, int64_t fileSize) {
  const double percent = static_cast<double>(consumed) / static_cast<double>(fileSize) * 100.0;
  return "\r" + FormatWholeNumber(percent) + "%  ";
}

// The text shown is always the one the count itself gives, whatever the order of the counts and
// the size of the file, and it is written only when it differs from the last one written.
TEST(ShowProgressTest, EveryCountShowsItsOwnFigure) {
  std::mt19937_64 random(3);
  for (int64_t fileSize : {int64_t{1}, int64_t{3}, int64_t{7}, int64_t{200}, int64_t{1000},
                           int64_t{12345}, int64_t{2147483647}, int64_t{268435476}}) {
    std::vector<int64_t> counts;
    for (int64_t t = 0; t <= fileSize && t < 3000; ++t) counts.push_back(t);
    for (int i = 0; i < 3000; ++i) counts.push_back(static_cast<int64_t>(random() % (fileSize + 1)));
    for (int i = 0; i < 200; ++i) {
      // Just either side of each figure's edge.
      const int64_t edge = (fileSize * (i % 101) + 50) / 100;
      for (int64_t d = -2; d <= 2; ++d) {
        if (edge + d >= 0 && edge + d <= fileSize) counts.push_back(edge + d);
      }
    }
    StringSink sink;
    Console console(sink, false);
    std::string expected;
    std::string last;
    for (int64_t t : counts) {
      ShowProgress(console, t, fileSize);
      if (ExpectedProgress(t, fileSize) != last) expected += last = ExpectedProgress(t, fileSize);
    }
    console.Flush();
    ASSERT_EQ(sink.bytes, expected) << fileSize;
  }
}

// Each demo's first text is written, even when the demo before ended on the same one; a demo of
// unknown size shows the bytes read, each count once; a hidden progress writes nothing.
TEST(ShowProgressTest, EachDemoStartsAfreshAndUnknownSizesCountBytes) {
  StringSink sink;
  Console console(sink, false);
  for (int demo = 0; demo < 2; ++demo) {
    console.StartProgress();
    for (int64_t t : {50, 100, 100}) ShowProgress(console, t, 100);
  }
  console.StartProgress();
  for (int64_t t : {32768, 32768, 65536, 70000}) ShowByteCount(console, t);
  console.Flush();
  EXPECT_EQ(sink.bytes,
            "\r50%  \r100%  \r50%  \r100%  \r32768 bytes  \r65536 bytes  \r70000 bytes  ");

  StringSink hiddenSink;
  Console hidden(hiddenSink, false);
  hidden.HideProgress();
  ShowProgress(hidden, 1, 2);
  ShowByteCount(hidden, 1);
  hidden.Flush();
  EXPECT_EQ(hiddenSink.bytes, "");
}

// A console whose writes fail is closed and writes nothing more, without ending the run; the
// text of a whole outcome reports the failure.
TEST(ConsoleTest, AFailedWriteClosesTheConsole) {
  struct FailingOnce final : ByteSink {
    bool Write(const char* data, size_t n) override {
      if (calls++ == 0) return false;
      bytes.append(data, n);
      return true;
    }
    int calls = 0;
    std::string bytes;
  } sink;
  Console console(sink, false);
  console.Line("lost");
  EXPECT_NO_THROW(console.Flush());
  console.Line("after");
  console.Flush();
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(sink.bytes, "");

  struct Full final : ByteSink {
    bool Write(const char*, size_t) override {
      errno = ENOSPC;
      return false;
    }
  } noRoom;
  Console help(noRoom, false, nullptr, "standard output");
  help.Line("text");
  try {
    help.FlushOrFail();
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(RuntimeErrorText(error),
              "Runtime error 101 at write standard output (no space left on device).");
  }
}

TEST(ConsoleTest, ColourOnlyOnATerminalWithoutNoColorOrADumbTerminal) {
  const struct {
    bool terminal;
    const char* noColor;
    const char* term;
    bool colour;
  } cases[] = {
      {true, nullptr, "xterm-256color", true},
      {true, "", "xterm", true},  // an empty NO_COLOR is not set
      {true, "1", "xterm", false},
      {true, nullptr, "dumb", false},
      {true, nullptr, nullptr, false},
      {true, nullptr, "", false},
      {false, nullptr, "xterm", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourWanted(c.terminal, c.noColor, c.term), c.colour)
        << c.terminal << " " << (c.noColor ? c.noColor : "unset") << " "
        << (c.term ? c.term : "unset");
  }
  StringSink sink;
  Console console(sink, true);
  console.ColouredLine("plain", "95");
  console.SetColour(true);
  console.ColouredLine("pink", "95");
  console.Flush();
  EXPECT_EQ(sink.bytes, "plain\r\n\x1b[95mpink\x1b[0m\r\n");
}

// A warning goes to its own sink at once, after what the console held; without a sink it is
// dropped.
TEST(ConsoleTest, WarningsGoToTheirOwnSinkAfterAFlush) {
  StringSink out;
  StringSink warnings;
  Console console(out, false, &warnings);
  console.Write("\r5%  ");
  console.Warn("Warning: x");
  EXPECT_EQ(out.bytes, "\r5%  ");
  EXPECT_EQ(warnings.bytes, "Warning: x\r\n");

  StringSink alone;
  Console quiet(alone, false);
  quiet.Warn("Warning: y");
  EXPECT_EQ(alone.bytes, "");
}

}  // namespace
}  // namespace demotools
