// Decimal readers: the C library's strtod and strtol are the reference wherever a text is a plain
// decimal number; the forms they accept beyond that (nan, inf, hexadecimal) are no number here.
// The UTF-16 forms read the same texts the same way.
#include "core/text/read_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace read_decimal_test {

namespace {

std::u16string wide(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

TEST(ReadDecimal, AgreesWithTheCLibraryOnDecimalTexts) {
  for (const char* text : {"0", "12abc", "  -3.5e2x", "\t+7.25", ".5", "1e", "2E-3", "6.02214076e23", "-0.000001",
                           "123456789012", "1e-320", "99.", "-7e+2 "}) {
    char* end = nullptr;
    const double expected = std::strtod(text, &end);
    double got = 0, got16 = 0;
    const size_t used = u_read_decimal_double(text, &got);
    EXPECT_EQ(got, expected) << text;
    EXPECT_EQ(used, size_t(end - text)) << text;
    const std::u16string w = wide(text);
    EXPECT_EQ(u_read_decimal_double16(w.c_str(), &got16), used) << text;
    EXPECT_EQ(got16, expected) << text;
  }
  for (const char* text : {"0", "42x", " -17", "+8", "2147483647", "-2147483648"}) {
    int32_t got = 0;
    ASSERT_GT(u_read_decimal_long(text, &got), 0u) << text;
    EXPECT_EQ(got, int32_t(std::strtol(text, nullptr, 10))) << text;
  }
}

TEST(ReadDecimal, RefusesWhatIsNoDecimalNumberAndSaturates) {
  for (const char* text : {"", "   ", "nan", "NAN", "inf", "-Infinity", "+", "-.", "e5", "x1"}) {
    double d = 99;
    int32_t i = 99;
    EXPECT_EQ(u_read_decimal_double(text, &d), 0u) << text;
    EXPECT_EQ(d, 99) << text;
    EXPECT_EQ(u_read_decimal_long(text, &i), 0u) << text;
  }
  double d = 0;
  EXPECT_EQ(u_read_decimal_double("0x1F", &d), 1u) << "the 0 only";
  EXPECT_EQ(d, 0.0);
  u_read_decimal_double("-1e999", &d);
  EXPECT_EQ(d, -HUGE_VAL);
  int32_t i = 0;
  u_read_decimal_long("99999999999999999999", &i);
  EXPECT_EQ(i, INT32_MAX);
  u_read_decimal_long("-99999999999999999999", &i);
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_EQ(u_read_decimal_long(nullptr, &i), 0u);
}

}  // namespace

}  // namespace read_decimal_test
