/*
 * Builds column texts and time texts by passing strings by value from helper to helper. Padding
 * and trimming keep results within kMaxText, while UpperCase leaves the length alone. FormatTime
 * is put together from FormatInteger and PadLeftWith; FormatUtcTime works out the calendar date
 * with integer arithmetic alone.
 */
#include "support/text.h"

#include <algorithm>
#include <cstdio>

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
  // An empty or all-blank text has no first character to keep, so all of it is erased.
  text.erase(0, first == std::string::npos ? text.size() : first);
  return Cut(std::move(text));
}

std::string PadRight(std::string text, uint8_t width) {
  // The comparison also guards the unsigned subtraction, which would wrap to a huge count for a
  // longer text.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return Cut(std::move(text));
}

std::string PadLeft(std::string text, uint8_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return Cut(std::move(text));
}

// Trimming comes first so that blanks do not count toward the width: " 5" becomes "5", then "05".
// No cut is needed at the end, as TrimLeft has made it and a uint8_t width cannot pass 255.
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

std::string FormatUtcTime(int64_t seconds) {
  constexpr int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
  constexpr int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
  seconds = std::clamp(seconds, kFirst, kLast);
  int64_t days = seconds / 86400;
  int64_t second = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a step back: -1 gives day 0 and
  // second -1, which become day -1 and second 86399.
  if (second < 0) {
    second += 86400;
    --days;
  }
  // The civil date of a day count, in 400-year eras of 146097 days starting on 1 March.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. For 2000-02-29, the last day of
  // an era, dayOfEra is 146096 and (146096 - 100 + 4 - 1) / 365 gives 399, not 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March on have 153 days. Day 365 of that leap year gives month 11, and 365 -
  // 337 + 1 = 29 February.
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 for March
  const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day), static_cast<int>(second / 3600),
                static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  return text;
}

}  // namespace demotools
