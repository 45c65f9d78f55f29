// The configuration-line parsers: values, limits and the two-line messages.
#include "core/text/token_parse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>

namespace token_parse_test {

namespace {

TEST(TokenParse, Integers) {
  struct Case {
    const char* text;
    const char* name;
    int lo, hi;
    bool ok;
    int value;
    const char* message;
  } cases[] = {
      {"42", nullptr, 0, 100, true, 42, ""},
      {"+7", nullptr, INT_MIN, INT_MAX, true, 7, ""},
      {"-2147483648", nullptr, INT_MIN, INT_MAX, true, INT_MIN, ""},
      {"12ab", nullptr, 0, 100, false, INT_MAX,
       "Extra characters after number.\nExpected an integer value in the range [0,100]\n"},
      {"4", "channel ID", 1, 3, false, INT_MAX,
       "Number out of range.\nExpected 'channel ID' an integer value in the range [1,3]\n"},
      {"x", "", INT_MIN, 5, false, INT_MAX,
       "Not a number.\nExpected an integer value less than or equal to 5\n"},
      {"", nullptr, INT_MIN, INT_MAX, false, INT_MAX,
       "Missing number.\nExpected an integer value less than or equal to 2147483647\n"},
      {"9999999999", nullptr, 0, INT_MAX, false, INT_MAX,
       "Number out of range.\nExpected an integer value greater than or equal to 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    char message[200] = "junk";
    int v = 0;
    EXPECT_EQ(u_parse_int_token(text.data(), nullptr, c.name, c.lo, c.hi, message, &v), c.ok);
    EXPECT_EQ(v, c.value);
    EXPECT_STREQ(message, c.message);
  }
}

TEST(TokenParse, RealsAndSharedPosition) {
  std::string line = "3 2.5e1,abc";
  int i = 0;
  double d = 0;
  char s[8];
  char message[200];
  ASSERT_TRUE(u_parse_int_token(line.data(), nullptr, nullptr, INT_MIN, INT_MAX, nullptr, &i));
  ASSERT_TRUE(u_parse_real_token(nullptr, " ,", nullptr, 0, 100, nullptr, &d));
  EXPECT_DOUBLE_EQ(d, 25);
  ASSERT_TRUE(u_parse_string_token(nullptr, ",", nullptr, 7, nullptr, s));
  EXPECT_STREQ(s, "abc");
  EXPECT_FALSE(u_parse_real_token(nullptr, nullptr, nullptr, 0, DBL_MAX, message, &d));
  EXPECT_EQ(d, DBL_MAX);
  EXPECT_STREQ(message, "Missing number.\nExpected a floating point value greater than or equal to 0\n");
}

TEST(TokenParse, Strings) {
  std::string text = "elevenchars";
  char out[16] = "x";
  char message[200];
  EXPECT_FALSE(u_parse_string_token(text.data(), nullptr, "label", 10, message, out));
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(message,
               "String longer than maximum of 10 characters.\nExpected label, a string of up to "
               "10 characters\n");
  std::string one = "a";
  std::strcpy(message, "untouched");
  EXPECT_FALSE(u_parse_string_token(one.data(), nullptr, nullptr, 1, message, out));
  EXPECT_STREQ(message, "");
}

}  // namespace

}  // namespace token_parse_test
