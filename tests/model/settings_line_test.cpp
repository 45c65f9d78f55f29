/*
 * Feeds single lines to parseSettingsLine and checks the labels, count, value text and message it
 * fills in. Backslashes before a name give its nesting level. The labels collection is kept from
 * one call to the next, so a line at a deeper level leaves the labels above it as earlier lines
 * set them, and the calls of the first test depend on their order.
 */
#include "model/settings_line_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"

namespace settings_line_test {

namespace {

class SettingsLine : public ::testing::Test {
 protected:
  void SetUp() override {
    labels = rt::make<rt::OrdCltn>();
    value = rt::make<rt::CharString>("");
  }
  void TearDown() override {
    labels->freeContents();
    labels->free();
    value->free();
  }
  bool parse(const char* line, rt::CharString* v) {
    // Dirtied first, so an empty message after a success shows that the parser cleared it.
    message[0] = 'x';
    return parseSettingsLine(line, &count, labels, v, message, sizeof message);
  }
  bool parse(const char* line) { return parse(line, value); }
  std::string label(int i) { return static_cast<rt::CharString*>(labels->at(i))->str(); }

  rt::OrdCltn* labels = nullptr;
  rt::CharString* value = nullptr;
  int count = -1;
  char message[80];
};

TEST_F(SettingsLine, LevelsLabelsAndValues) {
  EXPECT_TRUE(parse("# A = 5"));
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(message, "");

  EXPECT_TRUE(parse("A   = 5\n"));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(label(0), "A");
  EXPECT_STREQ(value->str(), "5");

  EXPECT_TRUE(parse("Top Cell"));  // no "=": only a label
  // A line without a value counts the levels above its label, so the label itself sits at index
  // count; with a value the count includes it, as the 1 for "A   = 5" shows.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(label(0), "Top Cell");

  EXPECT_TRUE(parse("\\Sub "));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(label(0), "Top Cell");
  EXPECT_EQ(label(1), "Sub ");  // only levels below the count are trimmed

  // The first "=" ends the name and the second is part of the value.
  EXPECT_TRUE(parse("\t\\\\Leaf  = a = b  "));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(label(0), "Top Cell");
  EXPECT_EQ(label(1), "Sub");
  EXPECT_EQ(label(2), "Leaf");
  EXPECT_STREQ(value->str(), "a = b");

  EXPECT_TRUE(parse("X\\Y=1"));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(label(0), "X");
  EXPECT_EQ(label(1), "Y");

  EXPECT_TRUE(parse("Name=ignored", nullptr));  // no value text: the scan ends at "="
  EXPECT_EQ(count, 1);
  EXPECT_EQ(label(0), "Name");
}

TEST_F(SettingsLine, MalformedLinesAnswerMessages) {
  const std::string deep20(20, '\\'), deep21(21, '\\');
  const struct {
    std::string line;
    const char* message;
  } cases[] = {
      {"=5", " Missing name. "},
      {"A =   ", " Missing value. "},
      {"\\\\ = 3", " Missing name. "},
      {std::string(61, 'n') + "=1", " Name is too long. "},
      {"A=" + std::string(61, 'v'), " Value is too long. "},
      {deep21, " Too many nest level markers. "},
      {deep20 + "A=1", " Too many nest level markers. "},
      {"A" + deep20.substr(0, 19) + "\\B=1", " Too many nest level markers. "},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse(c.line.c_str())) << c.line;
    EXPECT_STREQ(message, c.message) << c.line;
  }
  EXPECT_TRUE(parse((std::string(60, 'n') + "=" + std::string(60, 'v')).c_str()));
  // Twenty levels take nineteen separators; deep20 before a name would make it the twenty-first.
  std::string twenty = "a";
  for (int i = 1; i < 20; ++i) twenty += "\\a";
  EXPECT_TRUE(parse((twenty + "=1").c_str()));
  EXPECT_EQ(count, 20);
}

}  // namespace

}  // namespace settings_line_test
