// The grammar: lines, statements and expressions parsed into trees, listed back as text that
// parses to the same trees; error recovery, semantic checks and the error display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "script_fixture.h"
#include "support/counting_alloc.h"

namespace parser_test {

namespace {

using namespace bi;

// Whether two trees hold the same operators, types and slots, as their templates describe them.
bool SameTree(const bi_node* a, const bi_node* b) {
  while (a && b) {
    if (a->op != b->op || a->nchild != b->nchild || a->vtype != b->vtype) return false;
    if (a->op < 0 || a->op >= kOpCount) return false;
    const bi_node* tail_a = nullptr;
    const bi_node* tail_b = nullptr;
    int k = 0;
    for (const char* t = bi_operators[a->op].tmpl; *t; ++t) {
      if (*t != '%' || !t[1]) continue;
      char d = *++t;
      if (d == '?') {
        if (k >= a->nchild) break;
        if ((Slots(a)[k].raw == 0) != (Slots(b)[k].raw == 0)) return false;
        if (Slots(a)[k].raw == 0) break;
        continue;
      }
      if (k >= a->nchild) break;
      const bi_slot &sa = Slots(a)[k], &sb = Slots(b)[k];
      k++;
      if (d == 't' || d == 'o') {
        if (!t[1]) {
          tail_a = sa.node;
          tail_b = sb.node;
        } else if (!SameTree(sa.node, sb.node)) {
          return false;
        }
      } else if (d == 's' || d == 'q') {
        if ((sa.text == nullptr) != (sb.text == nullptr) || (sa.text && strcmp(sa.text, sb.text))) return false;
      } else if (sa.raw != sb.raw) {
        return false;
      }
    }
    a = tail_a;
    b = tail_b;
  }
  return a == b;
}

const bi_line* Line(int32_t number) {
  int32_t pos = FindLine(number);
  return pos < EndIndex() && BIC->lines[pos].number == number ? &BIC->lines[pos] : nullptr;
}

// The listing of one line; exact gives number constants as program files hold them.
std::string ListingOf(int32_t number, bool exact = false) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  BIC->exact_numbers = exact;
  ListLine(f, Line(number));
  BIC->exact_numbers = 0;
  fclose(f);
  std::string listing(text, size);
  free(text);
  return listing;
}

struct Case {
  const char* line;
  const char* listing;
};

TEST(Parser, StatementsListAsScriptTextThatParsesToTheSameTree) {
  const Case cases[] = {
      {"x = (a+b)*c", "x = (a+b)*c"},
      {"y = -(a+b)", "y = -(a+b)"},
      {"z = not a = b", "z = not a = b"},
      {"z = -a^b + -a*b", "z = -a^b+-a*b"},
      {"z = a ^ -b * c + a * not b", "z = a^-b*c+a*not b"},
      {"if a < b or b < c and c < d then 10", "if a < b or b < c and c < d then goto 10"},
      {"z = a - b - c - (d - e) DIV 2 mod 3", "z = a-b-c-(d-e) DIV 2 MOD 3"},
      {"z = a * b mod c - -(a ^ b) + -a ^ b", "z = a*b MOD c--(a^b)+-a^b"},
      {"z$ = a$ & b$ & \"it\"\"s\" & 'say \"hi\"'", "z$ = a$ & b$ & \"it\"\"s\" & 'say \"hi\"'"},
      {"z = 0.1 + 1234567 + 0x1f", "z = 0.1+1.23457e+06+0x1f"},
      {"z = sin(x) + max(a, b) + rnd", "z = sin(x)+max(a, b)+rnd"},
      {"z = m(i, j) + a(i)", "z = m(i,j)+a(i)"},
      {"z$ = s$[2] & s$[1;2] & s$[1,2]", "z$ = s$[2] & s$[1;2] & s$[1,2]"},
      {"for i = 1 to 10", "for i = 1 to 10"},
      {"for i% = 10 to 1 step -2", "for i% = 10 to 1 step -2"},
      {"next i%", "next i%"},
      {"if x <> 0 then 200", "if x <> 0 then goto 200"},
      {"if x > 0 then", "if x > 0 then "},
      {"if a > 0 then if b > 0 then x = 1 else x = 2", "if a > 0 then if b > 0 then x = 1 else x = 2"},
      {"if a$ = \"x\" goto lbl", "if a$ = \"x\" then goto lbl"},
      {"on k goto 100, 200", "on k goto 100, 200"},
      {"on k gosub a, b", "on k gosub a, b"},
      {"on error gosub 900", "on error gosub 900"},
      {"off error", "off error"},
      {"data 3*1.5, -2, \"x\", +4", "data 3*1.5, -2, \"x\", 4"},
      {"dim a$[20], b(5), m%(2,3), t$(4,2)[8]", "dim a$[20], b(5), m%(2,3), t$(4,2)[8]"},
      {"dim c$", "dim c$"},
      {"print a, b; c", "print a, b; c"},
      {"print a,", "print a"},
      {"print x,,", "print x, ,"},
      {"print", "print "},
      {"? ;", "print ;"},
      {"output @f; a", "output @f ; a"},
      {"read a, b$, c(1)", "read a, b$, c(1)"},
      {"input \"value\", v, w$", "input \"value\", v, w$"},
      {"mat a = b * c", "mat a = b*c"},
      {"mat a = (2) - b", "mat a = (2) - b"},
      {"mat a = trn(b)", "mat a = trn(b)"},
      {"mat print a, b;", "mat print a, b;"},
      {"chooser a -b c c$ n%", "chooser a-b c c$ n%"},
      {"assign @f to \"out.txt\" \"w\"", "assign @f to \"out.txt\" \"w\""},
      {"stop \"done\"", "stop \"done\""},
      {"randomize", "randomize "},
      {"wait 0.5", "wait 0.5"},
      {"error return", "error return"},
      {"x = errl(lbl) + errl(100) + sum(m) + det(m) + dot(a, b)", "x = errl(lbl)+errl(100)+sum(m)+det(m)+dot(a, b)"},
      {"x = maxreal", "x = maxreal"},
  };
  ScriptSession session;
  for (const Case& c : cases) {
    session.Feed(std::string("10 ") + c.line + "\n");
    ASSERT_NE(Line(10), nullptr) << c.line << "\n" << session.Output();
    std::string listing = ListingOf(10);
    EXPECT_EQ(listing, std::string("   10\t") + c.listing + "\n") << c.line;
    session.Feed("20" + ListingOf(10, true).substr(5));
    ASSERT_NE(Line(20), nullptr) << listing;
    EXPECT_TRUE(SameTree(Line(10)->stmt, Line(20)->stmt)) << c.line << " / " << ListingOf(20);
  }
}

TEST(Parser, LinesWithLabelsRemarksAndAutomaticNumbers) {
  ScriptSession session;
  session.Feed("100 ! note\n110 rem other note\n120 lbl: ! labelled\n130 go: x = 1   ! spaced\n");
  EXPECT_EQ(session.Listing(),
            "  100\t! note\n"
            "  110\trem other note\n"
            "  120\tlbl: ! labelled\n"
            "  130\tgo: x = 1   ! spaced\n");
  session.Feed("100\n125 y = 2\n\tz = 3\n");
  EXPECT_EQ(session.state()->lines[FindLine(130)].number, 130);
  EXPECT_EQ(session.state()->lines[FindLine(131) - 0].number, 140);
  EXPECT_EQ(session.state()->lines[0].number, 110);

  ScriptSession fresh;
  fresh.Feed("\tprint 1\n");
  EXPECT_EQ(fresh.state()->lines[0].number, 10);
}

TEST(Parser, ErrorRecovery) {
  ScriptSession session;
  // A statement that ends too early is stored as a syntax line, which runs as an error.
  EXPECT_EQ(session.Feed("100 x = 1 +\n"), 1);
  EXPECT_EQ(session.Output(), "100 x = 1 +\n-----------^--- parse error\n");
  EXPECT_EQ(session.Listing(), "  100\tx = 1 +\n");
  EXPECT_EQ(Line(100)->stmt->op, OP_SYNTAX);
  // One that goes on after its error is not stored at all.
  EXPECT_EQ(session.Feed("110 print x y\n"), 1);
  EXPECT_EQ(Line(110), nullptr);
  // A then-part that ends too early makes the whole line a syntax line.
  session.Feed("120 if x then y = 1 +\n");
  EXPECT_EQ(Line(120)->stmt->op, OP_SYNTAX);
  EXPECT_EQ(ListingOf(120), "  120\tif x then y = 1 +\n");
  session.Output();
  // Immediate lines with an error do nothing, and the error is reported once.
  EXPECT_EQ(session.Do("print 5 6"), "print 5 6\n--------^--- parse error\n");
  EXPECT_EQ(session.Do("print 5 ! note"), "print 5 ! note\n--------^--- parse error\n");
  EXPECT_EQ(session.Do("print 1 < 2 < 3"), "print 1 < 2 < 3\n------------^--- parse error\n");
  // The character returned after an invalid one makes a parse error as well.
  EXPECT_EQ(session.Do("x = 1 : y = 2"),
            "x = 1 : y = 2\n------^--- Invalid character ':'.\n------^--- parse error\n");
  // The "-" continues the first expression, so the string array comes one place too early.
  EXPECT_EQ(session.Do("chooser a -b c$ n%"), "chooser a -b c$ n%\n-----------------^--- parse error\n");
}

TEST(Parser, SemanticChecksFailTheirLine) {
  // A check that fails on the last part of a statement leaves a syntax line, as a statement that
  // ends too early does; one that fails earlier leaves nothing.
  struct Check {
    const char* line;
    const char* report;
    bool stored;
  } cases[] = {
      {"10 dim a$[10], b(5), c", "10 dim a$[10], b(5), c\n----------------------^--- Dimensions missing.\n", true},
      {"20 dim a$[0], b$", "20 dim a$[0], b$\n-----------^--- String length must be positive.\n", false},
      {"30 dim n[5]", "30 dim n[5]\n----------^--- String length only allowed for strings.\n", false},
      {"40 dim s$[4096]", "40 dim s$[4096]\n--------------^--- String length greater than maximum of 4095.\n", false},
      {"50 dim s$[2.5]", "50 dim s$[2.5]\n-------------^--- Length of string should be integer.\n", false},
      {"60 mat a = b / c", "60 mat a = b / c\n\nError: Wrong operator for matrices.\n", false},
      {"70 x = 1 + deg", "70 x = 1 + deg\n\nError: Function deg does not return a value.\n", true},
      {"80 sin(1)", "80 sin(1)\n\nError: Function sin return value is ignored.\n", false},
  };
  ScriptSession session;
  for (const Check& c : cases) {
    session.Output();
    EXPECT_EQ(session.Feed(std::string(c.line) + "\n"), 1) << c.line;
    EXPECT_EQ(session.Output(), c.report) << c.line;
    int32_t number = atoi(c.line);
    EXPECT_EQ(Line(number) != nullptr, c.stored) << c.line;
    if (c.stored && Line(number)) {
      EXPECT_EQ(Line(number)->stmt->op, OP_SYNTAX) << c.line;
    }
  }
  // The string lengths on their edges are taken: 1 and 4095.
  for (const char* line : {"84 dim s$[1]", "86 dim s$[4095]"}) {
    session.Output();
    session.Feed(std::string(line) + "\n");
    EXPECT_EQ(session.Output(), "") << line;
    ASSERT_NE(Line(atoi(line)), nullptr) << line;
    EXPECT_NE(Line(atoi(line))->stmt->op, OP_SYNTAX) << line;
  }
  session.Feed("90 if x then data 1\n");
  EXPECT_NE(session.Output().find("Error: Invalid object of if statement."), std::string::npos);
  EXPECT_NE(Line(90), nullptr);
  session.Feed("95 data 2/3, 4\n");
  EXPECT_NE(session.Output().find("Error: Invalid data statement."), std::string::npos);
  EXPECT_EQ(ListingOf(95), "   95\tdata 4\n");
}

TEST(Parser, LineNumbers) {
  ScriptSession session;
  session.Feed("10.5 x = 1\n99999999999 y = 2\n");
  std::string out = session.Output();
  EXPECT_NE(out.find("Error: You must use integer line numbers."), std::string::npos);
  EXPECT_NE(out.find("Error: Line number 2147483647 too big."), std::string::npos);
  EXPECT_NE(Line(10), nullptr);
  EXPECT_NE(Line(10000000), nullptr);
}

TEST(Parser, DeepNestingParses) {
  ScriptSession session;
  std::string deep = std::string(1500, '(') + "1" + std::string(1500, ')');
  EXPECT_EQ(session.Feed("10 x = " + deep + "\n"), 0);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(FindVariable("x")->value.d, 1.0);
}

TEST(ErrorDisplay, CaretLinesFollowTheLineAsTheUserSawIt) {
  ScriptSession file;
  file.Feed("100 x = = 1\n");
  EXPECT_EQ(file.Output(), "100 x = = 1\n--------^--- parse error\n");
  // A tab moves the caret to the next multiple of 8.
  file.Feed("100\tx = = 1\n");
  EXPECT_EQ(file.Output(), "100\tx = = 1\n------------^--- parse error\n");
  // A second error of the same line is not echoed again.
  file.Feed("10 x = # = 1\n");
  EXPECT_EQ(file.Output(), "10 x = # = 1\n-------^--- Invalid character '#'.\n-------^--- parse error\n");

  // A log file, when open, gets the same echo, caret line and messages as the console.
  FILE* log = std::tmpfile();
  file.state()->logfile_channel = bi::bi_channel{log, -1, 0, 0, 0};
  file.Feed("100 x = = 1\n");
  EXPECT_EQ(file.Output(), "100 x = = 1\n--------^--- parse error\n");
  bi::ErrorMsg("no %s", "file");
  EXPECT_EQ(file.Output(), "Error: no file\n");
  file.state()->logfile_channel = bi::bi_channel{nullptr, -1, 0, 0, 0};
  std::rewind(log);
  char logged[256] = "";
  logged[std::fread(logged, 1, sizeof logged - 1, log)] = 0;
  std::fclose(log);
  const std::string tail = "100 x = = 1\n--------^--- parse error\nError: no file\n";
  const std::string got = logged;
  EXPECT_TRUE(got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0) << got;

  // At the prompt the caret line starts with the width of "TessaScript> ".
  ScriptSession console(true);
  console.Feed("print 1 2\n", -1);
  EXPECT_EQ(console.Output(), "---------------------^--- parse error\n");
}

// A sample of the operator rows (names repeat; the code tells them apart), the empty row 80, and
// the limit of 11 child slots a node takes.
TEST(Parser, OperatorRowsAndNodeLimits) {
  struct Row {
    int code;
    const char* name;
    const char* tmpl;
  } const rows[] = {
      {0, "syntax", "%s"},           {2, "=", "%t = %t"},
      {6, "DATALIST", "%*%t%?, %t"}, {17, "=", "%o = %o"},
      {26, "()", "%f(%t)"},          {74, "-", "%o-%o"},
      {79, "not", "not %o"},         {80, "", ""},
      {81, "NULL", "(null)"},        {83, "on", "on %t %c %t"},
      {88, "()", "(%t)"},            {115, "()", "%t(%t)"},
      {121, "-", "-%o"},             {134, "setpatpos", "setpatpos(%t, %t, %t, %t)"},
  };
  EXPECT_EQ(kOpCount, 135);
  for (const Row& r : rows) {
    EXPECT_STREQ(bi_operators[r.code].name ? bi_operators[r.code].name : "", r.name) << r.code;
    EXPECT_STREQ(bi_operators[r.code].tmpl ? bi_operators[r.code].tmpl : "", r.tmpl) << r.code;
  }

  ScriptSession session;
  session.Output();
  // "(null)" releases none of its slots, so plain integers may fill them.
  bi_node* eleven = Tree(81, {SInt(0), SInt(1), SInt(2), SInt(3), SInt(4), SInt(5), SInt(6), SInt(7),
                              SInt(8), SInt(9), SInt(10)});
  ASSERT_NE(eleven, nullptr);
  EXPECT_EQ(eleven->nchild, 11);
  EXPECT_EQ(eleven->vtype, 0);
  FreeTree(eleven);
  EXPECT_EQ(session.Output(), "");
  EXPECT_EQ(Tree(81, {SInt(0), SInt(1), SInt(2), SInt(3), SInt(4), SInt(5), SInt(6), SInt(7), SInt(8),
                      SInt(9), SInt(10), SInt(11)}),
            nullptr);
  EXPECT_EQ(session.Output(), "Error: Too many arguments to Tree().\n");
  BIC->out_of_memory = 0;

  // A code past the table's last row prints nothing and says so; the last row prints.
  bi_node* node = Tree(81, {});
  ASSERT_NE(node, nullptr);
  FILE* listing = std::tmpfile();
  ASSERT_NE(listing, nullptr);
  node->op = 135;
  PrintTree(listing, node);
  EXPECT_EQ(session.Output(), "Error: PrintTree t->op = 135  >=  OpCount = 135\n\n");
  EXPECT_EQ(std::ftell(listing), 0L);
  node->op = 81;
  PrintTree(listing, node);
  EXPECT_EQ(session.Output(), "");
  EXPECT_EQ(std::ftell(listing), 6L) << "(null)";
  std::fclose(listing);
  FreeTree(node);
}

TEST(Parser, TreesOfDeletedLinesAreReleased) {
  CountingAllocator counting;
  {
    ScriptSession session;
    size_t before = counting.live_blocks();
    for (int round = 0; round < 3; ++round) {
      session.Feed("10 x = sin(a) + b$[1;2] & \"text\"\n20 data 1, \"two\", -3\n30 print x y\n");
      session.Feed("40 if x then y = 1 +\n50 on k gosub 10, 20\n10\n20\n40\n50\n");
    }
    EXPECT_EQ(counting.live_blocks(), before);
  }
  EXPECT_EQ(counting.live_blocks(), 0u);
}

}  // namespace

}  // namespace parser_test
