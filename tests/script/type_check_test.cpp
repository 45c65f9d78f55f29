// The type checks of a line as it is read: the message of each refused line, and lines whose
// operand types match going into the program.
#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"

namespace type_check_test {

namespace {

// Feeds numbered lines to an interpreter session and checks what reading them does with their
// operand types, before any program is run. The first test walks a table that pairs a faulty
// statement with the message it must print, using a new session for each row so that no output or
// stored line carries over. The second enters one program of well-typed lines into a single
// session and looks into the stored statement trees, where the operators and value types must
// already be settled.
struct Refusal {
  const char* line;
  const char* message;
};

TEST(TypeCheck, RefusedLinesNameTheirFault) {
  const Refusal cases[] = {
      {"x = a$ - 1", "Operands of '-' do not match."},
      {"c$ = a$ & 1", "Operands of '&' do not match."},
      {"x = a$ * b$", "Operand(s) of '*' should be numeric."},
      {"x = 1 & 2", "Operand(s) of '&' should be strings."},
      {"if x then 100", "Condition in 'if' should be boolean."},
      {"if x > 0 and y then 100", "Right operand of and should be boolean."},
      {"if x or y > 0 then 100", "Left operand of or should be boolean."},
      {"z = not (a > b)", "Operand(s) of 'not' should be numeric."},
      {"z = -a$", "Operand(s) of '-' should be numeric."},
      {"for i = \"a\" to 3", "initial value should be numeric."},
      {"for i = 1 to \"a\"", "final value should be numeric."},
      {"for i = 1 to 10 step \"a\"", "step value should be numeric."},
      {"y = sin(1, 2)", "Function sin passed 2 args, needs 1"},
      {"y = sin()", "Function sin passed 0 arg, needs 1"},
      {"x = autolatcal(1, 2)", "Function autolatcal passed 2 args, needs 3 to 4"},
      {"x = autolatcal(1, 2, 3, 4, 5)", "Function autolatcal passed 5 args, needs 3 to 4"},
      {"y = pos(\"a\")", "Function pos passed 1 arg, needs 2"},
      {"if a$ > 1 then 100", "Operands of '>' do not match."},
      {"if 1 <> a$ then 100", "Operands of '<>' do not match."},
      {"x = y$ ^ 2", "Operands of '^' do not match."},
      {"x = 2 / \"a\"", "Operands of '/' do not match."},
      {"y = len(5)", "Function len arg 1 is Real, should be String"},
      {"y = pos(\"a\", 1)", "Function pos arg 2 is Real, should be String"},
      {"s$ = x$[\"a\"]", "Operand(s) of '<substr>' should be numeric."},
      {"mat a = len(b)", "Function len arg 1 is Real, should be String"},
      {"mat a = chr$(b)", "MAT function chr$ does not return Real"},
      {"mat a = abs", "Function abs passed 0 arg, needs 1"},
  };
  for (const Refusal& c : cases) {
    ScriptSession session;
    // The line number makes the reader store the statement instead of running it at once, so the
    // table holds bare statements.
    session.Feed(std::string("10 ") + c.line + "\n");
    std::string out = session.Output();
    // The prefix and the line feed pin the message down to its end: "needs 1" would not be found
    // in a report that says "needs 1 to 2". Other text around the message is allowed.
    EXPECT_NE(out.find(std::string("Error: ") + c.message + "\n"), std::string::npos) << c.line << "\n" << out;
    // The line is kept as written, to run as a syntax error.
    EXPECT_TRUE(bi::WorkspaceEmpty() || session.state()->lines[0].stmt->op == bi::OP_SYNTAX) << c.line;
  }
}

TEST(TypeCheck, MatchingOperandsPassAndStringOperatorsAreChosen) {
  ScriptSession session;
  session.Feed("10 x = 1 + 2.5\n20 c$ = a$ + b$\n30 mat a = sin(b)\n40 if a$ = \"x\" then 10\n50 a$ = b$\n"
               "60 if a$ >= b$ then 10\n70 if a$ > b$ then 10\n80 if a$ <= b$ then 10\n90 if a$ < b$ then 10\n"
               "100 if a$ <> b$ then 10\n110 if 2 < 2.5 then 10\n");
  EXPECT_EQ(session.Output(), "");
  // Each comparison of strings becomes its string operator; one of numbers stays.
  const int32_t string_ops[] = {bi::OP_STR_GE, bi::OP_STR_GT, bi::OP_STR_LE, bi::OP_STR_LT, bi::OP_STR_NE};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Child(session.state()->lines[5 + i].stmt, 0)->op, string_ops[i]) << i;
  EXPECT_EQ(Child(session.state()->lines[10].stmt, 0)->op, bi::OP_LT);
  const bi::bi_line* lines = session.state()->lines;
  EXPECT_EQ(Child(lines[3].stmt, 0)->op, bi::OP_STR_EQ);
  EXPECT_EQ(lines[4].stmt->op, bi::OP_STRING_ASS);
  // Child 1 of an assignment is its right side, which carries the type found for the whole
  // expression.
  EXPECT_EQ(Child(lines[0].stmt, 1)->vtype, bi::T_REAL);
  EXPECT_EQ(Child(lines[1].stmt, 1)->vtype, bi::T_STRING);
}

}  // namespace

}  // namespace type_check_test
