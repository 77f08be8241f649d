/*
 * Checks the values through OptionValue, then through ParseOptionValue whether there was a number
 * at all, which a result of 0 cannot show.
 */
#include "frontend/option_value.h"

#include <gtest/gtest.h>

namespace demotools {
namespace {

TEST(OptionValue, ReadsDecimalAndHexadecimalIntegers) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // "-2147483648" gives 0 because the decimal limit applies to the digits before the sign does,
  // while "$80000000" reaches INT32_MIN as a bit pattern. " - 3" fails because spaces are skipped
  // only before the sign.
  const Case cases[] = {
      {"120", 120},         {"  42", 42},         {"+7", 7},
      {"-5", -5},           {"$3C", 60},          {"$3c", 60},
      {"-$10", -16},        {"$FFFFFFFF", -1},    {"$80000000", INT32_MIN},
      {"2147483647", INT32_MAX},                  {"2147483648", 0},
      {"-2147483648", 0},   {"$100000000", 0},    {"", 0},
      {"abc", 0},           {"12x", 0},           {"12 ", 0},
      {"-", 0},             {"$", 0},             {"+-3", 0},
      {"0000000000012", 12}, {" - 3", 0},         {"$-3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionValue(c.text), c.value) << '"' << c.text << '"';
}

// A text is a whole number exactly when its value does not come from the fallback 0.
TEST(OptionValue, TellsAWholeNumberFromOtherText) {
  // "-2147483647" is the least value that decimal digits can give.
  for (const char* number : {"0", "-0", "  0", "$0", "120", "$FFFFFFFF", "-2147483647"}) {
    EXPECT_TRUE(ParseOptionValue(number).has_value()) << '"' << number << '"';
  }
  for (const char* other : {"", "60s", "2147483648", "$", "-", "abc", "12 "}) {
    EXPECT_FALSE(ParseOptionValue(other).has_value()) << '"' << other << '"';
  }
}

}  // namespace
}  // namespace demotools
