// The keyword and command tables, and the lexer: tokens of a line, commands as first words,
// numbers, strings and the shape of lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace lexer_test {

namespace {

using namespace bi;

// Token codes of the grammar.
enum {
  NUMBER = 258, HEXNUMBER = 259, REMARK = 260, ID = 261, INTID = 262, LABEL = 263, STRING = 264,
  STRID = 265, TABLINE = 304, PRINT = 310, ADDOP = 330, RELOP = 334, FUNCTION = 335,
  LIST = 296, LOAD = 297, LOADSUB = 298, RUN = 319, SCRATCH = 321, STEP = 322, OPTION = 270,
  QUIT = 312, EDIT = 276
};

std::vector<int> Tokens(const std::string& line, std::vector<bi_yystype>* values = nullptr) {
  snprintf(BIC->line, sizeof BIC->line, "%s\n", line.c_str());
  BIC->line_echoed = 0;
  LexStartLine();
  std::vector<int> tokens;
  for (;;) {
    bi_yystype v{};
    int t = lex(&v);
    if (t == 0) break;
    tokens.push_back(t);
    if (values) values->push_back(v);
  }
  return tokens;
}

TEST(KeywordTable, IsSortedAndComplete) {
  int functions = 0;
  for (int i = 1; i < kKeywordRows; ++i) {
    EXPECT_LT(strcmp(bi_keywords[i - 1].name, bi_keywords[i].name), 0) << bi_keywords[i].name;
  }
  for (const bi_keyword& row : bi_keywords) functions += row.token == FUNCTION;
  EXPECT_EQ(functions, 323);
  EXPECT_STREQ(bi_keywords[kKeywordRows - 1].name, "\x7f");
  for (int i = 1; i < kCommandRows; ++i) EXPECT_LT(strcmp(bi_commands[i - 1].name, bi_commands[i].name), 0);
}

TEST(KeywordTable, FunctionIds) {
  EXPECT_EQ(FindKeyword("abs")->id, 135);
  EXPECT_EQ(FindKeyword("zerogage")->id, 454);
  EXPECT_EQ(FindKeyword("sqr")->id, FindKeyword("sqrt")->id);
  EXPECT_EQ(FindKeyword("getcamsizx")->id, FindKeyword("getcamsizex")->id);
  EXPECT_EQ(FindKeyword("getcamsizy")->id, FindKeyword("getcamsizey")->id);
  EXPECT_EQ(FindKeyword("chr"), nullptr);
  ASSERT_NE(FindKeyword("chr$"), nullptr);
  EXPECT_STREQ(OpName(135), "abs");
  EXPECT_STREQ(OpName(134), "setpatpos");
  EXPECT_STREQ(OpName(999), "<Invalid op>");
  const bi_keyword* printwin = FindKeyword("printwin");
  EXPECT_EQ(printwin->sig.min_args, 8);
  EXPECT_EQ(printwin->sig.max_args, 9);
  EXPECT_EQ(printwin->sig.arg_types[7], T_STRING);
  // Every function has one id of its own, apart from the three pairs of names above.
  std::vector<int> seen(kKeywordRows + kFirstFunctionId, 0);
  for (const bi_keyword& row : bi_keywords) {
    if (row.token != FUNCTION) continue;
    ASSERT_GE(row.id, kFirstFunctionId);
    ASSERT_LE(row.id, 454);
    seen[static_cast<size_t>(row.id)]++;
  }
  int shared = 0;
  for (int count : seen) shared += count == 2;
  EXPECT_EQ(shared, 3);
}

TEST(Lexer, CommandsAreFirstWordsWithUnambiguousAbbreviations) {
  struct Case {
    const char* line;
    std::vector<int> tokens;
  } cases[] = {
      {"LIST", {LIST, '\n'}},
      {"li", {LIST, '\n'}},
      {"ru", {RUN, '\n'}},
      {"sc", {SCRATCH, '\n'}},
      {"load", {LOAD, '\n'}},
      {"loads", {LOADSUB, '\n'}},
      {"exit", {QUIT, '\n'}},
      {"vi", {EDIT, '\n'}},
      {"Li", {ID, '\n'}},
      {"run = 3", {ID, '=', NUMBER, '\n'}},
      {"list(3) = 1", {ID, '(', NUMBER, ')', '=', NUMBER, '\n'}},
      {"10 list", {NUMBER, ID, '\n'}},
      {"option \"C\"", {OPTION, STRING, '\n'}},
      {"step", {STEP, '\n'}},
  };
  ScriptSession session;
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
  session.Output();
  EXPECT_TRUE(Tokens("l").empty());
  EXPECT_EQ(session.Output(), "l\n^--- 'l' is an ambiguous command name.\n");
}

TEST(Lexer, TokensOfALine) {
  struct Case {
    const char* line;
    std::vector<int> tokens;
  } cases[] = {
      {"a$ n% lbl:", {STRID, INTID, LABEL, '\n'}},
      {"abs: x", {FUNCTION, ID, '\n'}},
      {"ABS Abs", {FUNCTION, ID, '\n'}},
      {"0x1F", {HEXNUMBER, '\n'}},
      {"0xg", {NUMBER, ID, '\n'}},
      {"? x", {PRINT, ID, '\n'}},
      {"a <= b <> c", {ID, RELOP, ID, RELOP, ID, '\n'}},
      {"-1", {ADDOP, NUMBER, '\n'}},
      {"x ! rest is \"remark", {ID, REMARK}},
      {"\tprint x", {TABLINE, PRINT, ID, '\n'}},
      {"\t100 print x", {NUMBER, PRINT, ID, '\n'}},
  };
  ScriptSession session;
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;

  std::vector<bi_yystype> values;
  Tokens("0x1F lbl: x$", &values);
  EXPECT_EQ(values[0].hex, 31u);
  EXPECT_STREQ(values[1].text, "lbl");
  EXPECT_STREQ(values[2].text, "x$");
}

TEST(Lexer, InvalidCharactersAreReportedUnderACaret) {
  ScriptSession session;
  session.Output();
  EXPECT_EQ(Tokens("x # y"), (std::vector<int>{ID, '#', ID, '\n'}));
  EXPECT_EQ(session.Output(), "x # y\n--^--- Invalid character '#'.\n");
  EXPECT_EQ(Tokens("x \x01"), (std::vector<int>{ID, 1, '\n'}));
  EXPECT_EQ(session.Output(), "x \x01\n--^--- Invalid character o1.\n");
}

TEST(Lexer, Numbers) {
  ScriptSession session;
  EXPECT_EQ(ReadNumber("123456789"), 123456789.0);
  EXPECT_EQ(ReadNumber("0.1"), 0.1);
  EXPECT_EQ(ReadNumber("-1.5e2"), -150.0);
  EXPECT_EQ(ReadNumber("1e37"), 1e37);
  EXPECT_EQ(ReadNumber("1e-39"), 1e-39);
  EXPECT_EQ(ReadNumber("000.5"), 0.5);
  session.Output();
  EXPECT_EQ(ReadNumber("1e38"), 0.0);
  EXPECT_EQ(ReadNumber("1e-40"), 0.0);
  EXPECT_EQ(session.Output(), "Error: Exponent too large: 38\nError: Exponent too small: -40\n");
  EXPECT_EQ(Tenpower(-2), 0.01);
  EXPECT_EQ(Tenpower(22), 1e22);

  std::vector<bi_yystype> values;
  Tokens("1" + std::string(200, '0'), &values);
  EXPECT_EQ(values[0].num, 0.0);
  EXPECT_NE(session.Output().find("Error: Number too large."), std::string::npos);
}

// With the lexer trace on ("L"), the conversion of a number reports each stage on stderr.
TEST(Lexer, NumberTraceLines) {
  ScriptSession session;
  BIC->options[static_cast<unsigned char>('L')] = 1;
  testing::internal::CaptureStderr();
  double f = ReadNumber("-1.5e2");
  double t = Tenpower(3);
  std::string trace = testing::internal::GetCapturedStderr();
  BIC->options[static_cast<unsigned char>('L')] = 0;
  EXPECT_EQ(f, -150.0);
  EXPECT_EQ(t, 1000.0);
  EXPECT_EQ(trace, "next f: 150\nprev f: 150\nreturning f: -150\nTenpower(3) == 1000\n");
  testing::internal::CaptureStderr();
  ReadNumber("2");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Lexer, StringsKeepTheirTextInProgramsAndLoseEscapesInInput) {
  ScriptSession session;
  std::vector<bi_yystype> values;
  Tokens("\"a\"\"b\" 'c\\'d' \"e\\tf\"", &values);
  EXPECT_STREQ(values[0].text, "a\"\"b");
  EXPECT_STREQ(values[1].text, "c\\'d");
  EXPECT_STREQ(values[2].text, "e\\tf");

  snprintf(BIC->line, sizeof BIC->line, "\"a\"\"b\\'c\\101\"\n");
  LexStartLine();
  BIC->intern_strings = 0;
  char* text = nullptr;
  LexString('"', 1, &text);
  EXPECT_STREQ(text, "a\"b'cA");

  snprintf(BIC->line, sizeof BIC->line, "one, two\n");
  LexStartLine();
  LexString(0, 1, &text);
  EXPECT_STREQ(text, "one");

  session.Output();
  values.clear();
  Tokens("\"" + std::string(300, 'x') + "\"", &values);
  EXPECT_EQ(strlen(values[0].text), 255u);
  EXPECT_NE(session.Output().find("Error: String too long."), std::string::npos);
  values.clear();
  Tokens("\"open", &values);
  EXPECT_STREQ(values[0].text, "open");
  EXPECT_NE(session.Output().find("Error: String not terminated."), std::string::npos);
}

TEST(Lexer, ShapeOfLines) {
  ScriptSession session;
  struct Case {
    const char* line;
    int indent;
  } cases[] = {{"100 x = 1\n", 8}, {"100\tx = 1\n", 8}, {"100  x = 1\n", 2}, {"\tx = 1\n", 8},
               {"100\t\tx\n", 16}, {"100 \tx\n", 8}};
  for (const Case& c : cases) {
    snprintf(BIC->line, sizeof BIC->line, "%s", c.line);
    EXPECT_EQ(LineIndent(), c.indent) << c.line;
  }
  EXPECT_TRUE(IsTabLine("\t  print\n"));
  EXPECT_FALSE(IsTabLine("\t100 print\n"));
  EXPECT_FALSE(IsTabLine("\t\n"));
  EXPECT_FALSE(IsTabLine(" print\n"));
  EXPECT_TRUE(IsAssignment("step = 5"));
  EXPECT_TRUE(IsAssignment("list(a(1), \")\") = 1"));
  EXPECT_FALSE(IsAssignment("list 10"));
  EXPECT_FALSE(IsAssignment("a$ = 1"));
  EXPECT_STREQ(SkipLineNumber("  120  x"), "x");
}

}  // namespace

}  // namespace lexer_test
