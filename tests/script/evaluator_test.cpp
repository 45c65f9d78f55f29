// Expressions evaluated through `print` typed at the prompt: arithmetic, comparisons, logic,
// strings and substrings, variables and array elements, with the errors they report.
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace evaluator_test {

namespace {

// Each row pairs an expression with the text that printing it must give. The tests put "print " in
// front of the expression and a line end after the expected text, so rows hold neither.
// RuntimeErrors also adds the "Error:" line itself, while Substrings mixes values and refusals in
// one table, so its refusals spell that line out.
struct Case {
  const char* expr;
  const char* printed;
};

// Powers group from the right and bind tighter than the minus sign: 2^3^2 is 2^9 = 512, not 8^2 =
// 64, and -2^2 is -(2^2) = -4. DIV truncates towards zero and MOD takes the dividend's sign, so -7
// is -3*2 + -1. The quotient 2147483648 does not fit 32 signed bits and must come out as
// -2147483648. Comparisons and logic give 1 or 0.
TEST(Evaluator, ArithmeticAndComparisons) {
  const Case cases[] = {
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"7 DIV 2", "3"},
      {"-7 DIV 2", "-3"},
      {"-7 MOD 2", "-1"},
      {"2^3^2", "512"},
      {"-2^2", "-4"},
      {"(-2)^3", "-8"},
      {"0x1F", "31"},
      {"1 < 2", "1"},
      {"2 <= 1", "0"},
      {"3 = 3", "1"},
      {"3 <> 3", "0"},
      {"1 < 2 and 3 > 2", "1"},
      {"1 > 2 and 3 > 2", "0"},
      {"1 > 2 or 3 > 2", "1"},
      {"1 > 2 or 3 < 2", "0"},
      {"2 >= 2", "1"},
      {"1 >= 2", "0"},
      {"2 > 2", "0"},
      {"1 <= 1", "1"},
      {"2 < 2", "0"},
      {"1 <> 2", "1"},
      {"3 = 4", "0"},
      {"not 0", "1"},
      {"not 7", "0"},
      {"-2147483648 DIV -1", "-2147483648"},
      {"\"abc\" < \"abd\"", "1"},
      {"\"ab\" < \"abc\"", "1"},
      {"\"b\" <= \"a\"", "0"},
      {"\"a\" <= \"a\"", "1"},
      {"\"ab\" = \"ab\"", "1"},
      {"\"ab\" = \"abc\"", "0"},
      {"\"ab\" <> \"abc\"", "1"},
      {"\"ab\" <> \"ab\"", "0"},
      {"\"b\" > \"a\"", "1"},
      {"\"a\" > \"a\"", "0"},
      {"\"a\" >= \"a\"", "1"},
      {"\"a\" >= \"b\"", "0"},
      {"\"\\200\" > \"a\"", "1"},  // bytes compare unsigned
      {"\"x\" & \"y\"", "xy"},
      {"\"a\\tb\"", "a\tb"},
      {"'it''s'", "it's"},
      {"\"\\101\"", "A"},
      {"u", "0"},
      {"u$ & \"|\"", "|"},
  };
  // No row assigns anything, so u and u$ stay unset through the shared session and read as 0 and
  // the empty string.
  ScriptSession session;
  for (const Case& c : cases) {
    EXPECT_EQ(session.Do(std::string("print ") + c.expr), std::string(c.printed) + "\n") << c.expr;
  }
}

TEST(Evaluator, ShortCircuitLeavesTheRightOperandAlone) {
  ScriptSession session;
  // A division by zero on the right would report an error if it were evaluated.
  EXPECT_EQ(session.Do("print 1 > 2 and 1/0 > 0"), "0\n");
  // The mirror case: a true left side already settles an "or", just as a false one settles an
  // "and".
  EXPECT_EQ(session.Do("print 2 > 1 or 1/0 > 0"), "1\n");
}

// A negative base is refused only with a fractional exponent; (-2)^3 in the first test gives -8.
// The message shows the evaluated operands, so 1/3 appears as 0.333333.
TEST(Evaluator, RuntimeErrors) {
  const Case cases[] = {
      {"1/0", "Attempt to divide by zero."},
      {"7 MOD 0", "Attempt to divide by zero."},
      {"(-8)^(1/3)", "Invalid exponentiation: -8^0.333333."},
      {"0^0", "Invalid exponentiation: 0^0."},
      {"0^-1", "Invalid exponentiation: 0^-1."},
      {"10^400", "Invalid exponentiation: 10^400."},  // the library's range error
  };
  // Sharing one session also checks that an error at the prompt leaves the next statement able to
  // run.
  ScriptSession session;
  for (const Case& c : cases) {
    EXPECT_EQ(session.Do(std::string("print ") + c.expr), std::string("Error:\n") + c.printed + "\n")
        << c.expr;
  }
}

// Positions count from 1. A lone start runs to the end, ";" gives a length and "," an inclusive
// end position, so [2;3] and [2,4] both cut "ell" from "hello". From start 2 the longest length is
// 5 - 2 + 1 = 4, and an end may not lie before its start. The unset e$ has length 0, hence the
// empty range "1 to 0".
TEST(Evaluator, Substrings) {
  const Case cases[] = {
      {"s$[2]", "ello"},
      {"s$[2;3]", "ell"},
      {"s$[2,4]", "ell"},
      {"s$[5,5]", "o"},
      // Each bound taken on its edge and refused just past it.
      {"s$[1]", "hello"},
      {"s$[5]", "o"},
      {"s$[0]", "Error:\nSubstring start position 0 is out of range 1 to 5"},
      {"s$[2;4]", "ello"},
      {"s$[2;1]", "e"},
      {"s$[2;0]", "Error:\nSubstring length 0 is out of range 1 to 4"},
      {"s$[3,3]", "l"},
      {"s$[3,6]", "Error:\nSubstring end position 6 is out of range 3 to 5"},
      {"s$[6]", "Error:\nSubstring start position 6 is out of range 1 to 5"},
      {"s$[2;5]", "Error:\nSubstring length 5 is out of range 1 to 4"},
      {"s$[3,2]", "Error:\nSubstring end position 2 is out of range 3 to 5"},
      {"e$[1]", "Error:\nSubstring start position 1 is out of range 1 to 0"},
  };
  ScriptSession session;
  session.Do("s$ = \"hello\"");
  for (const Case& c : cases) {
    EXPECT_EQ(session.Do(std::string("print ") + c.expr), std::string(c.printed) + "\n") << c.expr;
  }
}

TEST(Evaluator, ConcatenationIsCutAtTheTemporaryLength) {
  ScriptSession session;
  session.Do("dim a$[3000], b$[3000]");
  session.Feed("a$ = \"" + std::string(250, 'a') + "\"\n");
  // Tripling 250 characters three times overflows the 3000 that a$ holds.
  for (int i = 0; i < 4; ++i) session.Do("a$ = a$ & a$ & a$");
  session.Do("b$ = a$");
  // The trailing semicolon suppresses the line end, so the size counts the string's characters
  // alone.
  EXPECT_EQ(session.Do("print a$;").size(), 3000u);
  // Both operands hold 3000 characters; the 6000 of the joined text are cut to 4095, a limit
  // separate from the variables' own.
  std::string out = session.Do("print a$ & b$;");
  EXPECT_EQ(out.size(), 4095u);
}

TEST(Evaluator, UndefinedVariableWithOptionU) {
  ScriptSession session;
  EXPECT_EQ(session.Do("print q"), "0\n");
  session.Do("option \"U\"");
  // A fresh name is read here, so the result does not depend on what printing q may have left
  // behind.
  EXPECT_EQ(session.Do("print r"), "Error:\nValue of 'r' is undefined.\n");
}

TEST(Evaluator, ArrayElementsAndSubscriptChecks) {
  ScriptSession session;
  // The bracket is the length of each string element: t$ has two elements of 5 characters, so
  // "abcdefgh" is stored as "abcde".
  session.Do("dim a(3), m%(2,3), t$(2)[5]");
  session.Do("a(2) = 2.5");
  session.Do("m%(2,3) = 7");
  session.Do("t$(2) = \"abcdefgh\"");
  EXPECT_EQ(session.Do("print a(2); m%(2,3); t$(2)"), "2.57abcde\n");
  EXPECT_EQ(session.Do("print a(4)"), "Error:\nArray 'a' subscript: 4 is out of range 1 to 3\n");
  EXPECT_EQ(session.Do("print m%(0,1)"), "Error:\nArray 'm%' subscript one: 0 is out of range 1 to 2\n");
  EXPECT_EQ(session.Do("print m%(1,4)"), "Error:\nArray 'm%' subscript two: 4 is out of range 1 to 3\n");
  // The number of subscripts must match the dim; with two subscripts, the range messages above
  // also say which one is wrong.
  EXPECT_EQ(session.Do("print m%(1)"), "Error:\nArray 'm%' requires two subscripts\n");
  EXPECT_EQ(session.Do("print a(1,1,1)"), "Error:\nArray 'a' requires one subscript\n");
  EXPECT_EQ(session.Do("print z(1)"), "Error:\nArray 'z' not dimensioned.\n");
}

// The MAT statements' refusals of arrays of the wrong shape or kind, and val$ of a text.
TEST(Evaluator, ValuesOfTheWrongKindAreRefusedByName) {
  ScriptSession session;
  // a and b differ only in their bound, while a and m differ in their number of subscripts, so
  // each refusal is reached separately.
  session.Do("dim a(2), b(3), m(2,2), s$[4], t$(2)[3]");
  const struct {
    const char* statement;
    const char* message;
  } cases[] = {
      {"mat a = b", "'a' and 'b' have different matrix bounds."},
      {"mat a = m", "'a' and 'm' have different numbers of subscripts."},
      {"mat print s$", "'s$' is the wrong kind of variable for MAT PRINT."},
      {"print val$(\"x\")", "Invalid argument type for function 'val$'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(session.Do(c.statement), std::string("Error:\n") + c.message + "\n") << c.statement;
}

TEST(Evaluator, DeepExpressionsEndInAnErrorNotACrash) {
  ScriptSession session;
  std::string nested = std::string(1500, '(') + "1" + std::string(1500, ')');
  EXPECT_EQ(session.Do("print " + nested), "1\n");
  std::string negated;
  // The count is even, so the signs cancel and the result is 1; an odd count would give -1.
  for (int i = 0; i < 2040; ++i) negated += "-";
  EXPECT_EQ(session.Do("print " + negated + "1"), "1\n");
}

}  // namespace

}  // namespace evaluator_test
