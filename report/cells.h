// The cell formats of the report's tables and the two short texts shared by its sections: the
// percentage text and the three-letter name abbreviation.
#pragma once

#include <cstdint>
#include <string>

namespace analyzer {

// The value in decimal, right-aligned in `width` characters; a wider value is written in full.
std::string IntegerCell(int32_t value, int width);

// The value with three decimals, right-aligned in 7 characters; a wider value is written in full.
std::string RealCell(double value);

// The name padded with spaces and cut, so that the cell is exactly `width` characters.
std::string NameCell(const std::string& name, uint8_t width);

// The whole percentage of numerator over denominator, "%" appended below a full ratio, padded on
// the left to 3 characters; "---" for a zero denominator.
std::string FormatPercent(double numerator, double denominator);

// Three letters that stand for the name in narrow table columns.
std::string AbbreviateName(const std::string& name);

// Sum of two counters as 32-bit counters add: wrapping, never undefined.
int32_t AddCounts(int32_t a, int32_t b);

}  // namespace analyzer
