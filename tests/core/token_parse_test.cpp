// The configuration-line parsers: values, limits and the two-line messages.
#include "core/text/token_parse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>

namespace token_parse_test {

namespace {

// Each row is parsed on its own from its first token. A refused token yields INT_MAX as the value,
// never a partial number: "12ab" does not give 12. The message then has the reason on its first
// line and the accepted range on its second.
TEST(TokenParse, Integers) {
  struct Case {
    const char* text;
    const char* name;
    // Both limits are inclusive. INT_MIN as lo or INT_MAX as hi counts as no limit on that side,
    // so the message names only the other one; with both open it still names the upper one,
    // 2147483647.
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
      // Each limit is inclusive: on it is taken, one past it is not.
      {"1", nullptr, 1, 3, true, 1, ""},
      {"3", nullptr, 1, 3, true, 3, ""},
      {"0", nullptr, 1, 3, false, INT_MAX, "Number out of range.\nExpected an integer value in the range [1,3]\n"},
      {"-5", nullptr, -5, INT_MAX, true, -5, ""},
      {"-6", nullptr, -5, INT_MAX, false, INT_MAX,
       "Number out of range.\nExpected an integer value greater than or equal to -5\n"},
      {"5", nullptr, INT_MIN, 5, true, 5, ""},
      {"6", nullptr, INT_MIN, 5, false, INT_MAX, "Number out of range.\nExpected an integer value less than or equal to 5\n"},
      {"2147483647", nullptr, INT_MIN, INT_MAX, true, INT_MAX, ""},
      {"2147483648", nullptr, INT_MIN, INT_MAX, false, INT_MAX,
       "Number out of range.\nExpected an integer value less than or equal to 2147483647\n"},
      {"-2147483649", nullptr, INT_MIN, INT_MAX, false, INT_MAX,
       "Number out of range.\nExpected an integer value less than or equal to 2147483647\n"},
      // The name is cut to 40 characters.
      {"x", "a name of exactly forty-one characters ..", 0, 1, false, INT_MAX,
       "Not a number.\nExpected 'a name of exactly forty-one characters .' an integer value in the range [0,1]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parser takes a writable char*, which a string literal may not be handed as, so each row
    // is parsed from its own copy.
    std::string text = c.text;
    // The filler makes the empty message of a successful row meaningful: the parser has to clear
    // the buffer, not merely leave it alone.
    char message[200] = "junk";
    int v = 0;
    EXPECT_EQ(u_parse_int_token(text.data(), nullptr, c.name, c.lo, c.hi, message, &v), c.ok);
    EXPECT_EQ(v, c.value);
    EXPECT_STREQ(message, c.message);
  }
}

// The calls form a chain and their order matters. The first gets the line, the later ones get a
// null text and go on where the previous token ended: "3", then "2.5e1", then "abc", then nothing.
TEST(TokenParse, RealsAndSharedPosition) {
  std::string line = "3 2.5e1,abc";
  int i = 0;
  double d = 0;
  // Seven characters, the maximum passed below, and the terminator.
  char s[8];
  char message[200];
  // The message buffer is optional; null delimiters select the parser's own set, which here ends
  // the token at the blank.
  ASSERT_TRUE(u_parse_int_token(line.data(), nullptr, nullptr, INT_MIN, INT_MAX, nullptr, &i));
  ASSERT_TRUE(u_parse_real_token(nullptr, " ,", nullptr, 0, 100, nullptr, &d));
  EXPECT_DOUBLE_EQ(d, 25);
  ASSERT_TRUE(u_parse_string_token(nullptr, ",", nullptr, 7, nullptr, s));
  EXPECT_STREQ(s, "abc");
  // The line is used up, so this call reports a missing number. DBL_MAX is both the open upper
  // limit, left out of the text, and the value stored on failure.
  EXPECT_FALSE(u_parse_real_token(nullptr, nullptr, nullptr, 0, DBL_MAX, message, &d));
  EXPECT_EQ(d, DBL_MAX);
  EXPECT_STREQ(message, "Missing number.\nExpected a floating point value greater than or equal to 0\n");
}

// The real-number counterpart of the integer table: -DBL_MAX and DBL_MAX stand for open sides, and
// DBL_MAX is the value after a refusal. The limits 0.5, 2.5 and -0.25 are exact in binary, so the
// rows that sit on a limit do not depend on rounding.
TEST(TokenParse, RealLimitsAndTheirTexts) {
  const struct {
    const char* text;
    const char* name;
    double lo, hi;
    bool ok;
    double value;
    const char* message;
  } cases[] = {
      {"0.5", nullptr, 0.5, 2.5, true, 0.5, ""},
      {"2.5", nullptr, 0.5, 2.5, true, 2.5, ""},
      {"0.49", nullptr, 0.5, 2.5, false, DBL_MAX,
       "Number out of range.\nExpected a floating point value in the range [0.5,2.5]\n"},
      {"2.51", "gain", 0.5, 2.5, false, DBL_MAX,
       "Number out of range.\nExpected 'gain' a floating point value in the range [0.5,2.5]\n"},
      {"-1e300", nullptr, -DBL_MAX, 7, true, -1e300, ""},
      {"7.01", nullptr, -DBL_MAX, 7, false, DBL_MAX,
       "Number out of range.\nExpected a floating point value less than or equal to 7\n"},
      {"-0.25", nullptr, -0.25, DBL_MAX, true, -0.25, ""},
      {"1e308", nullptr, -DBL_MAX, DBL_MAX, true, 1e308, ""},
      {"+3", nullptr, -DBL_MAX, DBL_MAX, true, 3, ""},
      {"x1", nullptr, -DBL_MAX, DBL_MAX, false, DBL_MAX,
       "Not a number.\nExpected a floating point value less than or equal to 1.79769e+308\n"},
      {"1.5mm", nullptr, 0, DBL_MAX, false, DBL_MAX,
       "Extra characters after number.\nExpected a floating point value greater than or equal to 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    char message[200] = "junk";
    double v = 0;
    EXPECT_EQ(u_parse_real_token(text.data(), nullptr, c.name, c.lo, c.hi, message, &v), c.ok);
    EXPECT_EQ(v, c.value);
    EXPECT_STREQ(message, c.message);
  }
  // Leading blanks are the conversion's when the delimiters leave them in the token.
  std::string padded = "  12,  2.5";
  int i = 0;
  double d = 0;
  // With the comma as the only delimiter the tokens are "  12" and "  2.5", blanks included.
  EXPECT_TRUE(u_parse_int_token(padded.data(), ",", nullptr, INT_MIN, INT_MAX, nullptr, &i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(u_parse_real_token(nullptr, ",", nullptr, -DBL_MAX, DBL_MAX, nullptr, &d));
  EXPECT_EQ(d, 2.5);
}

// The maximum counts characters without the terminator. A longer text is refused and the output
// emptied, not cut: "abc" with a maximum of 2 gives "", not "ab". An empty name reads like a null
// one in the message.
TEST(TokenParse, StringLengthsAtTheMaximum) {
  const struct {
    const char* text;
    const char* name;
    int max;
    bool ok;
    const char* out;
    const char* message;
  } cases[] = {
      {"ab", nullptr, 2, true, "ab", ""},
      {"abc", nullptr, 2, false, "", "String longer than maximum of 2 characters.\nExpected a string of up to 2 characters\n"},
      {"tenletters", nullptr, 10, true, "tenletters", ""},
      {"", "label", 10, false, "", "Missing string.\nExpected label, a string of up to 10 characters\n"},
      {"", "", 10, false, "", "Missing string.\nExpected a string of up to 10 characters\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    // Room for the longest accepted row, ten characters and the terminator; the "x" shows that a
    // refusal empties the output.
    char out[16] = "x";
    char message[200] = "junk";
    EXPECT_EQ(u_parse_string_token(text.data(), nullptr, c.name, c.max, message, out), c.ok);
    EXPECT_STREQ(out, c.out);
    EXPECT_STREQ(message, c.message);
  }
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
  // A maximum of 1 is refused even for a text of one character, and the message comes back empty,
  // replacing "untouched".
  EXPECT_FALSE(u_parse_string_token(one.data(), nullptr, nullptr, 1, message, out));
  EXPECT_STREQ(message, "");
}

}  // namespace

}  // namespace token_parse_test
