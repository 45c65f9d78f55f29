/*
 * Checks replacing the first match in a newly allocated text, and locating and counting tokens
 * between delimiter characters. The token functions return 0 on success and 1 on refusal, and hand
 * their number back through a pointer.
 */
#include "core/text/string_token.h"

#include <gtest/gtest.h>

#include <string>

#include "support/counting_alloc.h"

namespace string_token_test {

namespace {

TEST(StringToken, ReplaceFirstOccurrence) {
  // Installed before the first replacement so that it sees each allocation; a row's result is
  // freed before the next row, so live_bytes covers one text only.
  CountingAllocator counting;
  struct {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;  // null: no new text
  } cases[] = {
      {"a.dat b.dat", ".dat", ".txt", "a.txt b.dat"},
      {"abc", "abc", "", ""},
      {"abc", "c", "cde", "abcde"},
      {"abc", "x", "y", nullptr},
      {nullptr, "x", "y", nullptr},
      {"abc", nullptr, "y", nullptr},
      {"abc", "b", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    char* out = strreplace1(c.text, c.pattern, c.replacement);
    if (!c.result) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.result);
    EXPECT_EQ(counting.live_bytes(), std::strlen(c.result) + 1);  // exactly sized, from the hook
    dm_free(out);
  }
  EXPECT_EQ(counting.live_blocks(), 0u);
  // The next allocation fails, which must give null just as a missing match does.
  counting.fail_after(0);
  EXPECT_EQ(strreplace1("abc", "b", "x"), nullptr);
}

TEST(StringToken, OffsetsAndCounts) {
  struct {
    const char* text;
    const char* delimiters;
    int32_t token;
    int offset_result;
    int32_t offset;
    int count_result;
    int32_t count;
  } cases[] = {
      {"alpha beta  gamma", " ", 0, 0, 0, 0, 3},
      {"alpha beta  gamma", " ", 2, 0, 12, 0, 3},
      {"alpha beta  gamma", " ", 3, 1, 0, 0, 3},
      {"  lead", " ", 0, 0, 2, 0, 1},
      {"a,b;c", ",;", 1, 1, 0, 1, -7},  // the delimiter text as a whole does not occur
      {"a,;b;c", ",;", 1, 0, 3, 0, 3},
      {"single", " ", 0, 1, 0, 1, -7},
      {"   ", " ", 0, 1, 0, 0, 0},
      {nullptr, " ", 0, 1, 0, 1, -7},
      {"a b", nullptr, 0, 1, 0, 1, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " token " << c.token);
    // One variable carries the token index in and the character offset out; a refused call sets it
    // to 0. Token 2 of "alpha beta  gamma" starts at 12, as the double blank makes no empty token.
    int32_t n = c.token;
    EXPECT_EQ(strtok_offset(c.text, c.delimiters, &n), c.offset_result);
    EXPECT_EQ(n, c.offset);
    // The odd start value shows that a refused count leaves the caller's variable alone.
    int32_t count = -7;
    EXPECT_EQ(strtok_count(c.text, c.delimiters, &count), c.count_result);
    EXPECT_EQ(count, c.count);
  }
}

TEST(StringToken, TextsBeyondTheScriptBufferAreSplitWhole) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "tok ";
  int32_t count = 0;
  EXPECT_EQ(strtok_count(text.c_str(), " ", &count), 0);
  EXPECT_EQ(count, 1000);
  int32_t n = 999;
  EXPECT_EQ(strtok_offset(text.c_str(), " ", &n), 0);
  // Each token takes four characters with its blank, so token 999 starts at 999 * 4.
  EXPECT_EQ(n, 3996);
}

}  // namespace

}  // namespace string_token_test
