/*
 * Checks the conversion between narrow and 16-bit text, the editing and printing of wide text, and
 * the formatter that accepts both kinds of text argument. Wide text travels through char pointers
 * and is told apart by a marker in its first unit, which the Marked helper puts there. Two
 * variadic wrappers turn plain argument lists into the va_list that the functions under test take.
 */
#include "core/text/wide_text.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/text/wide_mark.h"

namespace wide_text_test {

namespace {

// The count is the number of conversions that take an argument, 2 for "%d%% done, %s left"; the
// returned string ends at the first zero unit.
std::u16string wide_sprintf(const char* fmt, int count, ...) {
  char16_t out[kWideFormatUnits];
  va_list ap;
  va_start(ap, count);
  u_wide_sprintf(ap, count, fmt, out, kWideFormatUnits);
  va_end(ap);
  return out;
}

void has_wide(int* count, int* flag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  u_fmt_has_wide_arg(ap, fmt, count, flag);
  va_end(ap);
}

// A marked wide text as the program hands it through narrow parameters.
struct Marked {
  // The marker goes in front of the text, and text() points into units, so the object must outlive
  // the call that gets the pointer.
  explicit Marked(std::u16string s) : units(std::u16string(1, kWideMark) + s) {}
  const char* text() const { return reinterpret_cast<const char*>(units.c_str()); }
  std::u16string units;
};

// The returned counts include the terminator, and 0 means that the result did not fit. In that
// case the output is an empty text, not a cut one.
TEST(WideText, CodePageConversionBothWays) {
  char16_t wide[16];
  EXPECT_EQ(u_ansi_to_wide("a\x80\xE9\x9F", wide, 16), 5);
  EXPECT_EQ(std::u16string(wide), u"a\u20AC\u00E9\u0178");
  char narrow[16];
  // Seven characters and the terminator make 8; the two that the code page lacks each become one
  // question mark.
  EXPECT_EQ(u_wide_to_ansi(u"a\u20AC\u00E9\u0178\u4E2D\U0001F600z", narrow, 16), 8);
  EXPECT_STREQ(narrow, "a\x80\xE9\x9F??z");  // a pair of surrogates is one character
  EXPECT_EQ(u_ansi_to_wide("abcd", wide, 4), 0);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(u_wide_to_ansi(u"abcd", narrow, 4), 0);
  EXPECT_STREQ(narrow, "");
  EXPECT_EQ(u_wide_to_ansi(u"abc", narrow, 4), 4);
}

TEST(WideText, InsertAndRemoveTheFirstUnit) {
  char16_t text[8] = {0};
  EXPECT_EQ(u_wcs_insert_char(text, u'x'), 0);
  EXPECT_EQ(std::u16string(text), u"x");
  u_wcs_insert_char(text, kWideMark);
  EXPECT_EQ(u_wcslen(text), 2u);
  u_wcs_remove_first(text);
  u_wcs_remove_first(text);
  // Two units were in the text, so this third removal meets an empty one and must leave it empty.
  u_wcs_remove_first(text);
  EXPECT_EQ(u_wcslen(text), 0u);
}

TEST(WideText, PrintsOneArgumentWithFlagsWidthAndPrecision) {
  struct Case {
    const char16_t* fmt;
    u_fmt_arg arg;
    const char16_t* want;
  } cases[] = {
      {u"[%5s]", {u_fmt_arg::Text, u"ab", 0, 0}, u"[   ab]"},
      {u"[%-4s|%.1s]", {u_fmt_arg::Text, u"\u00E9t\u00E9", 0, 0}, u"[\u00E9t\u00E9 |]"},
      {u"%.1s", {u_fmt_arg::Text, u"\u00E9t\u00E9", 0, 0}, u"\u00E9"},
      {u"<%-4d>", {u_fmt_arg::Int, nullptr, 7, 0}, u"<7   >"},
      {u"%05x%%", {u_fmt_arg::Int, nullptr, 255, 0}, u"000ff%"},
      {u"%c!", {u_fmt_arg::Int, nullptr, 0x3A9, 0}, u"\u03A9!"},
      {u"%6.2f m", {u_fmt_arg::Double, nullptr, 0, 3.14159}, u"  3.14 m"},
      {u"%lf", {u_fmt_arg::Double, nullptr, 0, 0.5}, u"0.500000"},
      {u"%s", {u_fmt_arg::Text, nullptr, 0, 0}, u""},
  };
  for (const Case& c : cases) {
    char16_t out[64];
    int n = u_swprintf1(out, 64, c.fmt, c.arg);
    EXPECT_EQ(std::u16string(out), c.want);
    EXPECT_EQ(size_t(n), u_wcslen(c.want));
  }
  char16_t tiny[4];
  // Unlike the code page conversions, printing cuts what does not fit: four units hold "abc" and
  // the terminator.
  u_swprintf1(tiny, 4, u"%s", {u_fmt_arg::Text, u"abcdef", 0, 0});
  EXPECT_EQ(std::u16string(tiny), u"abc");
}

TEST(WideText, CountsConversionsAndFindsMarkedTextArguments) {
  int count = -1, flag = -1;
  // The scan has to step over each argument by its type to reach the later ones, hence the mix of
  // int, text and double before the text that matters.
  has_wide(&count, &flag, "%d items of %s at %5.2f", 3, "narrow", 2.5);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(flag, 0);
  Marked w(u"wide");
  has_wide(&count, &flag, "%d items of %s at %5.2f", 3, w.text(), 2.5);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(flag, 1);
  has_wide(&count, &flag, "%f then %s", 1.0, w.text());
  EXPECT_EQ(flag, 1);
  // Neither "%%" nor a percent sign followed by a blank counts as a conversion here.
  has_wide(&count, &flag, "100%% sure, % d", 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(flag, 0);
  // A null text has no first unit to look at and counts as unmarked.
  has_wide(&count, &flag, "%s", static_cast<const char*>(nullptr));
  EXPECT_EQ(flag, 0);
  // A width or precision given as "*" takes an int argument of its own before the value: the text
  // after it is still the one looked at.
  has_wide(&count, &flag, " OK to set %s to %.*f %s ? ", "Left", 4, 1.5, "in");
  EXPECT_EQ(flag, 0);
  has_wide(&count, &flag, " OK to set %s to %.*f %s ? ", "Left", 4, 1.5, w.text());
  EXPECT_EQ(flag, 1);
  // Three ints, the width, the precision and the value, come before the text.
  has_wide(&count, &flag, "%*.*d %s", 6, 2, 7, w.text());
  EXPECT_EQ(flag, 1);
}

// The result starts with one marker, while the marker of a wide argument is dropped on insertion:
// "File %s" gives the marker, "File " and the bare name. Narrow arguments are widened on the way,
// and a null text prints as nothing.
TEST(WideText, FormatsNarrowAndWideArgumentsIntoMarkedText) {
  const std::u16string m(1, kWideMark);
  EXPECT_EQ(wide_sprintf("%s\n", 1, "caf\xE9"), m + u"caf\u00E9\n");
  EXPECT_EQ(wide_sprintf("%d%% done, %s left", 2, 50, "x"), m + u"50% done, x left");
  Marked w(u"\u03A9mega");
  EXPECT_EQ(wide_sprintf("File %s: %d bytes (%.1f%%)", 3, w.text(), 12, 99.5),
            m + u"File \u03A9mega: 12 bytes (99.5%)");
  EXPECT_EQ(wide_sprintf("[%s]", 1, static_cast<const char*>(nullptr)), m + u"[]");
  // A conversion of no class is left out together with its piece, taking no argument.
  EXPECT_EQ(wide_sprintf("a%pb%sc", 1, "X"), m + u"Xc");
  // A result that already begins with a marker is not marked twice.
  Marked only(u"");
  only.units = std::u16string(1, kWideMarkAlt) + u"\xFEFFz";
  EXPECT_EQ(wide_sprintf("%s", 1, only.text()), std::u16string(1, kWideMarkAlt) + u"z");
}

}  // namespace

}  // namespace wide_text_test
