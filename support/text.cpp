#include "support/text.h"

#include "support/numbers.h"

namespace demotools {
namespace {

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

}  // namespace

std::string TrimLeft(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  return Cut(std::move(text));
}

std::string PadRight(std::string text, uint8_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return Cut(std::move(text));
}

std::string PadLeft(std::string text, uint8_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return Cut(std::move(text));
}

std::string PadLeftWith(std::string text, uint8_t width, char fill) {
  text = TrimLeft(std::move(text));
  if (text.size() < width) text.insert(0, width - text.size(), fill);
  return text;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  // Upper-casing never lengthens a text, and command-line parameters pass through here whole.
  return text;
}

std::string FormatTime(int32_t seconds) {
  // Division truncates toward zero; the system passes no negative counts.
  std::string text = FormatInteger(seconds / 60, 0);
  text.push_back(':');
  text += PadLeftWith(FormatInteger(seconds % 60, 0), 2, '0');
  return text;
}

}  // namespace demotools
