#include "frontend/option_value.h"

#include <gtest/gtest.h>

namespace demotools {
namespace {

TEST(OptionValue, ReadsDecimalAndHexadecimalIntegers) {
  struct Case {
    const char* text;
    int32_t value;
  };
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

}  // namespace
}  // namespace demotools
