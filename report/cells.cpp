/*
 * Turns single values into short table texts, leaving digits and padding to the demotools
 * formatters; the functions share no state.
 */
#include "report/cells.h"

#include "support/numbers.h"
#include "support/text.h"

namespace analyzer {

std::string IntegerCell(int32_t value, int width) { return demotools::FormatInteger(value, width); }

std::string RealCell(double value) { return demotools::FormatFixed(value, 7, 3); }

std::string NameCell(const std::string& name, uint8_t width) {
  return demotools::PadRight(name, width).substr(0, width);
}

std::string FormatPercent(double numerator, double denominator) {
  if (denominator == 0) return "---";
  std::string text = demotools::FormatWholeNumber(numerator * 100 / denominator);
  // Tests the exact ratio, not the rounded text: 199 of 200 is 0.995, which prints as 100 and
  // still gets its sign.
  if (numerator / denominator < 1) text += '%';
  return demotools::PadLeft(text, 3);
}

std::string AbbreviateName(const std::string& name) {
  size_t bot = name.find("Bot");
  if (name.find("Reaper") != std::string::npos && bot != std::string::npos) {
    // A Reaper bot: "R", the character in front of "Bot" and the last one, e.g. R72.
    std::string text = "R";
    // With "Bot" at the very front there is no character before it, so its own B is taken.
    text += name[bot == 0 ? 0 : bot - 1];
    text += name.back();
    return text;
  }
  return name.substr(0, 3);
}

int32_t AddCounts(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace analyzer
