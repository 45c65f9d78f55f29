/*
 * Checks the text helpers: edits made in place, tolerant comparison, wildcard and name tests,
 * repeated characters and time formatting. The narrow trimming and squeezing functions share one
 * table-driven check, since each takes a writable text and returns how many characters it removed.
 * The other tests call their functions directly.
 */
#include "core/text/string_util.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace string_util_test {

namespace {

// One row: the text before the edit, the text expected after it, and the expected return value.
struct EditCase {
  const char* in;
  const char* out;
  int removed;
};

// Takes the table by reference so that its length is deduced. Each row is copied first because the
// edit writes into its argument, and the result is read through c_str() because the std::string
// still has its old length after the text has become shorter.
template <size_t N>
void check_edits(int (*edit)(char*), const EditCase (&cases)[N]) {
  for (const auto& c : cases) {
    std::string buf = c.in;
    EXPECT_EQ(edit(buf.data()), c.removed) << '"' << c.in << '"';
    EXPECT_STREQ(buf.c_str(), c.out) << '"' << c.in << '"';
  }
}

// A carriage return also stops the trimming: in "\r name \n" only the last two characters go, and
// the blank behind the return stays.
TEST(StringEdit, Trim) {
  const EditCase cases[] = {
      {"   ", "", 3},
      {"\t a b \n", "a b", 4},
      {"name\r", "name\r", 0},  // carriage returns stay
      {"\r name \n", "\r name", 2},
      {"", "", 0},
  };
  check_edits(strtrim, cases);
  EXPECT_EQ(strtrim(nullptr), 0);
}

TEST(StringEdit, TrimWideKeepsMarkerInFront) {
  // The blanks behind the leading marker go as if they began the text: three there and two at the
  // end make 5.
  std::u16string marked = u"\uFFFE \t ab \n";
  EXPECT_EQ(strtrimW(marked.data()), 5);
  EXPECT_EQ(std::u16string(marked.c_str()), u"\uFFFEab");
  std::u16string plain = u"  ab\r";
  EXPECT_EQ(strtrimW(plain.data()), 2);
  EXPECT_EQ(std::u16string(plain.c_str()), u"ab\r");
}

// White space goes only outside quotes, and a quote that is never closed protects everything up to
// the end.
TEST(StringEdit, Squeeze) {
  const EditCase cases[] = {
      {"set name = \"my part\" ;", "setname=\"my part\";", 4},
      {" \t\n\v\f\r", "", 6},
      {"\"open quote keeps  all", "\"open quote keeps  all", 0},
      {"a\"b c\"d e\"f g", "a\"b c\"de\"f g", 1},
  };
  check_edits(strsqueeze, cases);
}

// Runs shrink to one backslash, except that a leading run keeps two, as network paths need. In the
// first row 2 + 1 + 2 are removed.
TEST(StringEdit, SqueezeBackslashes) {
  const EditCase cases[] = {
      {"\\\\\\\\server\\\\share\\\\\\x", "\\\\server\\share\\x", 5},
      {"\\\\host\\a", "\\\\host\\a", 0},
      {"\\a\\\\b", "\\a\\b", 1},
      {"c:\\\\dir\\", "c:\\dir\\", 1},
      {"\\\\\\", "\\\\", 1},
  };
  check_edits(strsqueeze_bslash, cases);
}

TEST(StringEdit, Case) {
  std::string s = "Mixed 1-Case\xe9";
  strtoupper(s.data());
  EXPECT_EQ(s, "MIXED 1-CASE\xe9");
  strtolower(s.data());
  EXPECT_EQ(s, "mixed 1-case\xe9");
}

// Case and blanks outside quotes don't count. The result is -1, 0 or 1 by the first difference:
// "ab" in quotes sorts after "a b" because a letter is greater than a blank.
TEST(StringCompare, Tolerant) {
  struct {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"  maximize ", "Maximize", 0},
      {"A:B", "AB", 0},
      {"AB", "A:B", 1},  // colons are blanks in the first text only
      {"-app:", "-APP", 0},
      {"\"a b\"", "\"A B\"", 0},
      {"\"a:b\"", "\"A B\"", 0},  // a colon in quotes becomes a blank that stays
      {"\"ab\"", "\"a b\"", 1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"a", "b", -1},
      {"\xe9", "z", 1},  // unsigned bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(strxcmp(c.a, c.b), c.result) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(StringTest, Blank) {
  EXPECT_TRUE(strisblank(""));
  EXPECT_TRUE(strisblank(" \t\r\n\v\f"));
  EXPECT_FALSE(strisblank("  x "));
}

// A star may match nothing, while a question mark needs one character. The row with many stars has
// no match, so a matcher that retries each star in full would take very long on it.
TEST(StringTest, Wildcards) {
  struct {
    const char* pattern;
    const char* text;
    bool nocase, match;
  } cases[] = {
      {"*.dat", "name.DAT", false, false},
      {"*.dat", "name.DAT", true, true},
      {"*", "", false, true},
      {"?", "", false, false},
      {"a?c", "abc", false, true},
      {"a*b*c", "aXbYbZc", false, true},
      {"a*b", "aXbY", false, false},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
      {"abc", "ab", false, false},
      {"ab", "abc", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strwildmatch(c.pattern, c.text, c.nocase), c.match) << c.pattern << " " << c.text;
}

TEST(StringTest, AllowedCharactersAndNames) {
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  const char* word = "abcdefghijklmnopqrstuvwxyz0123456789_";
  struct {
    const char* text;
    const char* set;
    bool ok;
    int32_t pos;
  } allof[] = {
      {"abc", "abc", true, -1}, {"abxc", "abc", false, 3}, {"", "", true, -1},
      {"", "abc", false, 0},    {"a", "", false, 1},
  };
  for (const auto& c : allof) {
    // Starts at a value no row expects, so the function must write the position on success too, as
    // -1.
    int32_t pos = 99;
    EXPECT_EQ(strallof(c.text, c.set, &pos), c.ok) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
  }
  struct {
    const char* text;
    bool ok;
    int32_t pos;
  } names[] = {
      {"ab-d", false, 2},  // third character counts as position 2
      {"1abc", false, 1},
      {"x", true, -1},
      {"x_9", true, -1},
      {"", false, 0},
      {"abcdefghijklmnopqrst", true, -1},
      {"abcdefghijklmnopqrstu", false, 20},
  };
  // A bad first character reports 1, since 0 stands for the empty text. Names may have 20
  // characters; the 21st is reported as position 20.
  for (const auto& c : names) {
    int32_t pos = 99;
    EXPECT_EQ(strisname(c.text, letters, word, &pos), c.ok) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
  }
  int32_t pos = 0;
  // The long form accepts 276 characters and reports position 276 for one more.
  std::string long_name(276, 'a');
  EXPECT_TRUE(strisname_long(long_name.c_str(), letters, word, &pos));
  EXPECT_FALSE(strisname_long((long_name + "a").c_str(), letters, word, &pos));
  EXPECT_EQ(pos, 276);
}

TEST(StringRepeat, ClipsAndIsPerThread) {
  EXPECT_STREQ(strrepeat('-', 3), "---");
  EXPECT_STREQ(strrepeat('-', -4), "");
  EXPECT_EQ(std::string(strrepeat('=', 1000)), std::string(256, '='));
  const char* mine = strrepeat('a', 5);
  // The other thread finishes before the check, so a buffer shared between threads would now hold
  // its text.
  std::thread([] { strrepeat('b', 9); }).join();
  EXPECT_STREQ(mine, "aaaaa");
}

TEST(StringTime, FormatsAndRefusesShortBuffers) {
  struct tm t{};
  // Years count from 1900 and months from 0, so 124 and 1 mean February 2024.
  t.tm_year = 124, t.tm_mon = 1, t.tm_mday = 29, t.tm_hour = 13, t.tm_min = 5;
  char buf[32];
  EXPECT_EQ(u_strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &t), 16u);
  EXPECT_STREQ(buf, "2024-02-29 13:05");
  // The date needs ten characters and a terminator, so four bytes are refused with 0.
  EXPECT_EQ(u_strftime(buf, 4, "%Y-%m-%d", &t), 0u);
  EXPECT_EQ(u_strftime(buf, sizeof buf, nullptr, &t), 0u);
}

}  // namespace

}  // namespace string_util_test
