// The type checks of a line as it is read: the message of each refused line, and lines whose
// operand types match going into the program.
#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"

namespace type_check_test {

namespace {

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
      {"y = len(5)", "Function len arg 1 is Real, should be String"},
      {"y = pos(\"a\", 1)", "Function pos arg 2 is Real, should be String"},
      {"s$ = x$[\"a\"]", "Operand(s) of '<substr>' should be numeric."},
      {"mat a = len(b)", "Function len arg 1 is Real, should be String"},
      {"mat a = chr$(b)", "MAT function chr$ does not return Real"},
      {"mat a = abs", "Function abs passed 0 arg, needs 1"},
  };
  for (const Refusal& c : cases) {
    ScriptSession session;
    session.Feed(std::string("10 ") + c.line + "\n");
    std::string out = session.Output();
    EXPECT_NE(out.find(std::string("Error: ") + c.message + "\n"), std::string::npos) << c.line << "\n" << out;
    // The line is kept as written, to run as a syntax error.
    EXPECT_TRUE(bi::WorkspaceEmpty() || session.state()->lines[0].stmt->op == bi::OP_SYNTAX) << c.line;
  }
}

TEST(TypeCheck, MatchingOperandsPassAndStringOperatorsAreChosen) {
  ScriptSession session;
  session.Feed("10 x = 1 + 2.5\n20 c$ = a$ + b$\n30 mat a = sin(b)\n40 if a$ = \"x\" then 10\n50 a$ = b$\n");
  EXPECT_EQ(session.Output(), "");
  const bi::bi_line* lines = session.state()->lines;
  EXPECT_EQ(Child(lines[3].stmt, 0)->op, bi::OP_STR_EQ);
  EXPECT_EQ(lines[4].stmt->op, bi::OP_STRING_ASS);
  EXPECT_EQ(Child(lines[0].stmt, 1)->vtype, bi::T_REAL);
  EXPECT_EQ(Child(lines[1].stmt, 1)->vtype, bi::T_STRING);
}

}  // namespace

}  // namespace type_check_test
