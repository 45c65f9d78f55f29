// The statement executor, error reporting with the script's handlers, and run control.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/system/timer.h"
#include "script_fixture.h"
#include "support/counting_alloc.h"
#include "support/temp_dir.h"

namespace executor_test {

namespace {

using namespace bi;

// Runs a program given as text and answers what it printed.
std::string RunText(ScriptSession& session, const std::string& program) {
  session.Feed(program);
  session.Output();
  RunProgram();
  return session.Output();
}

// A host whose abort check answers from a script of answers and whose sleeps are recorded.
struct TestHost {
  static inline std::vector<int> answers;
  static inline std::vector<int32_t> sleeps;
  static inline int checks = 0;
  TestHost() {
    answers.clear();
    sleeps.clear();
    checks = 0;
    bi_host host{};
    host.check_abort = [](void*) {
      int n = checks++;
      return n < static_cast<int>(answers.size()) ? answers[static_cast<size_t>(n)] : 0;
    };
    host.sleep_ms = [](int32_t ms) { sleeps.push_back(ms); };
    host.flush_events = [] {};
    bi_set_host(&host);
  }
  ~TestHost() { bi_set_host(nullptr); }
};

TEST(Executor, BlockIfsMatchTheirOwnElseAndEndif) {
  ScriptSession session;
  EXPECT_EQ(RunText(session,
                    "10 if 0 > 1 then\n"
                    "20   if 1 > 0 then\n"
                    "30     print \"inner then\"\n"
                    "40   else\n"
                    "50     print \"inner else\"\n"
                    "60   endif\n"
                    "70   if 1 > 0 then print \"one-line\"\n"
                    "80 else\n"
                    "90   print \"outer else\"\n"
                    "100 endif\n"
                    "110 if 1 > 0 then\n"
                    "120   print \"then\"\n"
                    "130 else\n"
                    "140   print \"skipped\"\n"
                    "150 endif\n"
                    "160 if 0.5 > 1 then print \"half\" else print \"else part\"\n"),
            "outer else\nthen\nelse part\n");
  ScriptSession open;
  EXPECT_EQ(RunText(open, "10 if 0 > 1 then\n20 print 1\n"),
            "Error executing line 10\n   10\tif 0 > 1 then \n'if then' does not have an 'endif'.\n");
}

TEST(Executor, ForLoops) {
  ScriptSession session;
  EXPECT_EQ(RunText(session,
                    "10 for i = 5 to 1\n20 print \"body\"\n30 next i\n"
                    "40 for j% = 1 to 2 step 0.6\n50 print j%;\n60 next j%\n70 print\n"
                    "80 for k = 1 to 0 step -0.5\n90 print k;\n100 next k\n"),
            "12\n10.50");
  // An integer variable's step 2.5 is 3 (half away from zero), and so is its start less the step
  // rounded: 0 - 2.5 gives -3, the first pass 0.
  ScriptSession half;
  EXPECT_EQ(RunText(half, "10 for j% = 0 to 7 step 2.5\n20 print j%;\n30 next j%\n"
                          "40 for k% = 0 to -7 step -2.5\n50 print k%;\n60 next k%\n"
                          "70 for m% = 1.4 to 3 step 0.6\n80 print m%;\n90 next m%\n"),
            "036" "0-3-6" "23");  // 1.4 - 0.6 = 0.8 rounds to 1, so the first pass is 2
  // Leaving a loop by goto and entering it again 300 times starts it afresh each time.
  ScriptSession again;
  EXPECT_EQ(RunText(again, "1 n = 0\n2 for i = 1 to 3\n3 n = n + 1\n4 if n < 300 then 2\n5 next i\n6 print n\n"),
            "302\n");
}

TEST(Executor, ForLimits) {
  ScriptSession session;
  std::string nested;
  for (int k = 1; k <= 11; ++k) nested += std::to_string(k) + " for v" + std::to_string(k) + " = 1 to 2\n";
  for (int k = 11; k >= 1; --k) nested += std::to_string(100 - k) + " next v" + std::to_string(k) + "\n";
  std::string out = RunText(session, nested);
  EXPECT_NE(out.find("'for' stack overflow: too many nested 'for' statements."), std::string::npos) << out;
  // Ten nested loops are within the bound: 2^10 passes of the innermost body.
  ScriptSession ten;
  std::string ten_deep = "1 n = 0\n";
  for (int k = 1; k <= 10; ++k) ten_deep += std::to_string(k + 1) + " for v" + std::to_string(k) + " = 1 to 2\n";
  ten_deep += "50 n = n + 1\n";
  for (int k = 10; k >= 1; --k) ten_deep += std::to_string(100 - k) + " next v" + std::to_string(k) + "\n";
  EXPECT_EQ(RunText(ten, ten_deep + "100 print n\n"), "1024\n");
  ScriptSession other;
  EXPECT_EQ(RunText(other, "10 for i = 1 to 2\n20 print i\n"),
            "Error executing line 10\n   10\tfor i = 1 to 2\n'for i' has no corresp 'next i' statement.\n");
  ScriptSession zero;
  EXPECT_NE(RunText(zero, "10 for i = 1 to 2 step 0\n20 next i\n").find("'step' in 'for' statement is zero."),
            std::string::npos);
}

TEST(Executor, GosubDepthIsBounded) {
  ScriptSession session;
  std::string out = RunText(session, "10 n = 0\n20 gosub 100\n30 end\n100 n = n + 1\n110 gosub 100\n");
  EXPECT_NE(out.find("'gosub' stack overflow: more than 120 gosubs."), std::string::npos) << out;
  EXPECT_EQ(FindVariable("n")->value.d, 120.0);
  // The same bound through "on N gosub", with that statement's own wording.
  ScriptSession viaOn;
  out = RunText(viaOn, "10 n = 0\n20 gosub 100\n30 end\n100 n = n + 1\n110 on 1 gosub 100\n");
  EXPECT_NE(out.find("'gosub' stack overflow: more than 120 'gosubs'."), std::string::npos) << out;
  EXPECT_EQ(FindVariable("n")->value.d, 120.0);
  ScriptSession under;
  EXPECT_EQ(RunText(under, "10 return\n"),
            "Error executing line 10\n   10\treturn\n'gosub' stack underflow: too many 'return' statements.\n");
}

TEST(Executor, OnGotoAndGosub) {
  ScriptSession session;
  session.Feed("10 on k goto 100, 200\n20 end\n100 print \"one\"\n110 end\n200 print \"two\"\n");
  session.Do("k = 2");
  EXPECT_EQ(session.Do("goto 10"), "two\n");
  session.Do("k = 1");
  EXPECT_EQ(session.Do("goto 10"), "one\n");
  session.Do("k = 1.9");
  EXPECT_EQ(session.Do("goto 10"), "one\n") << "the value truncated";
  session.Do("k = 0");
  EXPECT_EQ(session.Do("goto 10"), "Error executing line 10\n   10\ton k goto 100, 200\n'on N go' value < 0, N = 0.\n");
  session.Do("k = 3");
  EXPECT_NE(session.Do("goto 10").find("'on N go' value out of range, N = 3."), std::string::npos);
  ScriptSession calls;
  EXPECT_EQ(RunText(calls, "10 k = 2\n20 on k gosub a, b\n30 print \"back\"\n40 end\n50 a: print \"a\"\n60 return\n"
                           "70 b: print \"b\"\n80 return\n"),
            "b\nback\n");
  EXPECT_EQ(RunText(calls, "10 goto 999\n"),
            "Error executing line 10\n   10\tgoto 999\nLine number 999 does not exist.\n");
}

TEST(Executor, DataReadAndRestore) {
  ScriptSession session;
  EXPECT_EQ(RunText(session,
                    "10 data 3*7, \"t\\tx\"\n20 read a, b, c, d$\n30 print a; b; c; d$\n"
                    "40 restore\n50 read e, f, g, h$, i\n60 print e; f; g; h$; i\n70 data -2.5\n80 read j\n"),
            "777t\tx\n777t\tx-2.5\nError executing line 80\n   80\tread j\nNo more data to read.\n");
  EXPECT_EQ(session.state()->last_error_number, 102);
  // Running out of data can be caught.
  ScriptSession caught;
  EXPECT_EQ(RunText(caught, "10 on error goto 100\n20 read x\n30 end\n100 print errn\n"), "102\n");
  ScriptSession kinds;
  EXPECT_EQ(RunText(kinds, "10 data \"x\"\n20 read n\n"),
            "Error executing line 20\n   20\tread n\nRead String when expecting number.\n");
  ScriptSession hex;
  EXPECT_EQ(RunText(hex, "10 data 0x10\n20 read n\n"),
            "Basic interpreter error executing line 20\n   20\tread n\nBad op <hexint> in data list.\n");
}

// Array bounds on their edges: each from 1 to 10000, at most ten million elements.
TEST(Executor, ArrayBoundsOnTheirEdges) {
  const struct {
    const char* dim;
    const char* printed;
  } cases[] = {
      {"dim a(0)", "Error:\nArray 'a' dimension is less than minimum of 1.\n"},
      {"dim a(1)", ""},
      {"dim a(10000)", ""},
      {"dim a(10001)", "Error:\nArray 'a' dimension is greater than maximum of 10000.\n"},
      {"dim m(0,1)", "Error:\nArray 'm' dimension one is less than minimum of 1.\n"},
      {"dim m(10001,1)", "Error:\nArray 'm' dimension one is greater than maximum of 10000.\n"},
      {"dim m(1,0)", "Error:\nArray 'm' dimension two is less than minimum of 1.\n"},
      {"dim m(1,10001)", "Error:\nArray 'm' dimension two is greater than maximum of 10000.\n"},
      {"dim n%(1000,10000)", ""},
      {"dim n%(1001,10000)", "Error:\nArray 'n%' dimensions are too big.\n"},
      {"dim n%(10000,1001)", "Error:\nArray 'n%' dimensions are too big.\n"},
  };
  for (const auto& c : cases) {
    ScriptSession session;
    EXPECT_EQ(session.Do(c.dim), c.printed) << c.dim;
  }
}

// A dim of a name that is already an array of its kind gives that one symbol a new, cleared
// array: no second symbol of the name, and the old elements go back to the allocator, so a
// script that dimensions in a loop does not grow.
TEST(Executor, DimensioningAgainReplacesTheArrayOfItsSymbol) {
  const struct {
    const char* first;
    const char* fill;
    const char* again;
    const char* name;
    const char* read;
    const char* printed;
  } cases[] = {
      {"dim a(5)", "a(3) = 7", "dim a(8)", "a", "print a(3); a(8)", "00\n"},
      {"dim n%(2,3)", "n%(2,3) = 9", "dim n%(4,2)", "n%", "print n%(2,2); n%(4,2)", "00\n"},
      {"dim s$(3)[4]", "s$(2) = \"abcd\"", "dim s$(6)[2]", "s$", "print len(s$(2)); s$(6)", "0\n"},
  };
  for (const auto& c : cases) {
    CountingAllocator counting;
    ScriptSession session;
    EXPECT_EQ(session.Do(c.first), "") << c.first;
    EXPECT_EQ(session.Do(c.fill), "") << c.fill;
    const size_t blocks = counting.live_blocks();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(session.Do(c.again), "") << c.again;
    EXPECT_EQ(counting.live_blocks(), blocks) << c.again;
    int symbols = 0;
    for (const bi_symbol* head : session.state()->symbols) {
      for (const bi_symbol* s = head; s; s = s->next) symbols += std::strcmp(s->name, c.name) == 0;
    }
    EXPECT_EQ(symbols, 1) << c.again;
    EXPECT_EQ(session.Do(c.read), c.printed) << c.read;
  }
}

// MAT statements against their formulas: a product into one of its operands uses the old values,
// a transpose in place, the identity of a square matrix, the dot product of two columns, a read
// row by row; each refusal names its arrays.
TEST(Executor, MatrixStatements) {
  ScriptSession session;
  EXPECT_EQ(RunText(session,
                    "10 dim a(2,2), b(2,2), t(3,3), r(2,3), v(3), c(3,1), d(3,1), q(2,2)\n"
                    "20 data 1, 2, 3, 4\n30 mat read a\n"
                    "40 b(1,2) = 1\n50 b(2,1) = 1\n60 mat a = b * a\n"
                    "70 print a(1,1); \",\"; a(1,2); \",\"; a(2,1); \",\"; a(2,2)\n"
                    "80 for i = 1 to 3\n90 for j = 1 to 3\n100 t(i,j) = 10*i + j\n110 next j\n120 next i\n"
                    "130 mat t = trn(t)\n140 print t(1,2); \",\"; t(2,1); \",\"; t(3,1)\n"
                    "150 mat q = idn\n160 print q(1,1); \",\"; q(1,2); \",\"; q(2,1); \",\"; q(2,2)\n"
                    "170 c(1,1) = 1\n180 c(2,1) = 2\n190 c(3,1) = 3\n200 d(1,1) = 4\n210 d(2,1) = -5\n220 d(3,1) = 6\n"
                    "230 print dot(c, d)\n"),
            "3,4,1,2\n21,12,13\n1,0,0,1\n12\n");
  // Printed row by row, in zones of 14 columns or, after a semicolon, packed; dimensioned again,
  // zeros; a string without a length holds 32 characters.
  ScriptSession printing;
  EXPECT_EQ(RunText(printing,
                    "10 dim n%(2,3)\n20 data 1, -2, 3, 40, 5, 6\n30 mat read n%\n40 mat print n%;\n50 mat print n%\n"
                    "60 dim z(2)\n70 z(1) = 5\n80 dim z(3)\n90 print z(1); z(3)\n"
                    "100 dim s$\n110 s$ = \"" + std::string(40, 'x') + "\"\n120 print len(s$)\n"),
            "1-23\n4056\n"
            "1             -2            3             \n40            5             6             \n"
            "00\n32\n");
  const struct {
    const char* statement;
    const char* printed;
  } refusals[] = {
      {"mat r = trn(r)", "'r' and 'r' have incompatible dimensions."},
      {"mat w = idn", "Matrix 'w' dimensioned 3 x 4 isn't square."},
      {"mat v = idn", "'v' is not a real 2-d matrix."},
      {"print dot(a, b)", "'a' and 'b' are not column vectors."},
  };
  for (const auto& r : refusals) {
    ScriptSession s;
    s.Do("dim r(2,3), w(3,4), v(3), a(2,2), b(2,2)");
    EXPECT_EQ(s.Do(r.statement), std::string("Error:\n") + r.printed + "\n") << r.statement;
  }
}

// Each elementwise MAT statement against its formula, on operands where the order matters (x - B
// and B - x, B - C and C - B differ), in one- and two-dimensional arrays; the function forms call
// their function once per element.
TEST(Executor, MatrixElementwiseArithmetic) {
  const struct {
    const char* statement;
    const char* printed;  // a(1), a(2), a(3) or a(1,1), a(1,2), a(2,1), a(2,2)
  } rows[] = {
      {"mat a = b", "1,2,4"},
      {"mat a = +b", "1,2,4"},
      {"mat a = b + c", "11,22,54"},
      {"mat a = b - c", "-9,-18,-46"},
      {"mat a = c - b", "9,18,46"},
      {"mat a = (3) + b", "4,5,7"},
      {"mat a = (3) - b", "2,1,-1"},
      {"mat a = (3) * b", "3,6,12"},
      {"mat a = (2.5)", "2.5,2.5,2.5"},
      {"mat a = zer", "0,0,0"},
      {"mat a = sqr(e)", "3,5,0.5"},
      {"mat m = n - p", "-6,-8,1,-1.5"},
      {"mat m = (1) - n", "0,-1,-2,-3"},
      {"mat m = (0.5) * p", "3.5,5,1,2.75"},
      {"mat m = zer", "0,0,0,0"},
  };
  for (const auto& r : rows) {
    ScriptSession s;
    s.Do("dim a(3), b(3), c(3), e(3), m(2,2), n(2,2), p(2,2)");
    for (const char* set : {"a(1) = 7", "a(2) = 8", "a(3) = 9", "b(1) = 1", "b(2) = 2", "b(3) = 4",
                            "c(1) = 10", "c(2) = 20", "c(3) = 50", "e(1) = 9", "e(2) = 25", "e(3) = 0.25",
                            "m(1,1) = 5", "m(1,2) = 5", "m(2,1) = 5", "m(2,2) = 5", "n(1,1) = 1", "n(1,2) = 2",
                            "n(2,1) = 3", "n(2,2) = 4", "p(1,1) = 7", "p(1,2) = 10", "p(2,1) = 2", "p(2,2) = 5.5"})
      s.Do(set);
    EXPECT_EQ(s.Do(r.statement), "") << r.statement;
    const bool two = std::string(r.statement).find("mat m") == 0;
    EXPECT_EQ(s.Do(two ? "print m(1,1); \",\"; m(1,2); \",\"; m(2,1); \",\"; m(2,2)"
                       : "print a(1); \",\"; a(2); \",\"; a(3)"),
              std::string(r.printed) + "\n")
        << r.statement;
  }
  // A function of no arguments fills every element by a call of its own: random numbers in [0, 1)
  // that differ from one element to the next.
  ScriptSession s;
  s.Do("dim a(4)");
  EXPECT_EQ(s.Do("mat a = rnd"), "");
  const std::string drawn = s.Do("print a(1); \",\"; a(2); \",\"; a(3); \",\"; a(4)");
  std::vector<double> values;
  for (size_t at = 0; at < drawn.size();) {
    size_t end = drawn.find_first_of(",\n", at);
    values.push_back(std::stod(drawn.substr(at, end - at)));
    at = end + 1;
  }
  ASSERT_EQ(values.size(), 4u) << drawn;
  for (double v : values) EXPECT_TRUE(v >= 0 && v < 1) << drawn;
  EXPECT_FALSE(values[0] == values[1] && values[1] == values[2] && values[2] == values[3]) << drawn;
  // Shapes are checked before anything is written, and each refusal names its arrays.
  const struct {
    const char* statement;
    const char* printed;
  } refusals[] = {
      {"mat a = b + m", "'a' and 'm' have different numbers of subscripts."},
      {"mat a = (1) - f", "'a' and 'f' have different matrix bounds."},
      {"mat a = q + b", "Matrix 'q' not dimensioned."},
  };
  for (const auto& r : refusals) {
    ScriptSession t;
    t.Do("dim a(3), b(3), m(2,2), f(4)");
    EXPECT_EQ(t.Do(r.statement), std::string("Error:\n") + r.printed + "\n") << r.statement;
  }
}

TEST(Executor, Assignments) {
  ScriptSession session;
  RunText(session, "10 i% = 2.9\n20 j% = -2.9\n30 dim s$[3]\n40 s$ = \"abcdef\"\n50 t$ = s$ & s$\n");
  EXPECT_EQ(FindVariable("i%")->value.i, 2);
  EXPECT_EQ(FindVariable("j%")->value.i, -2);
  EXPECT_STREQ(FindVariable("s$")->value.s, "abc");
  EXPECT_STREQ(FindVariable("t$")->value.s, "abcabc");
  // References to the application's storage: a Char element keeps the low 8 bits.
  int8_t c = 0;
  uint16_t u = 0;
  bi_value ref{T_CHAR_PTR, 0, {}, 0, 0};
  ref.value.p = &c;
  bi_value v{T_REAL, 0, {}, 0, 0};
  v.value.d = 300.7;
  StoreNumber(ref, v);
  EXPECT_EQ(c, 44);
  ref.type = T_USHORT_PTR;
  ref.value.p = &u;
  v.value.d = -1;
  StoreNumber(ref, v);
  EXPECT_EQ(u, 65535);
  // Every numeric reference kind, from a Real and from an Integer (C's conversions and the low
  // bits of the two's complement).
  union {
    double d;
    float f;
    int32_t i;
    int16_t h;
    uint16_t uh;
    int8_t c;
    uint8_t uc;
  } cellv;
  struct Row {
    int32_t kind;
    bool real;
    double d;
    int32_t i;
    double want;  // read back as the kind's own type
  } const rows[] = {
      {T_REAL_PTR, true, -2.75, 0, -2.75},       {T_REAL_PTR, false, 0, -7, -7},
      {T_FLOAT_PTR, true, 0.1, 0, double(0.1f)}, {T_FLOAT_PTR, false, 0, 16777217, 16777216},
      {T_INT_PTR, true, 2.9, 0, 2},              {T_INT_PTR, true, -2.9, 0, -2},
      {T_INT_PTR, false, 0, -123456, -123456},   {T_SHORT_PTR, true, 70000.9, 0, 4464},
      {T_SHORT_PTR, true, -1.5, 0, -1},          {T_SHORT_PTR, false, 0, 40000, -25536},
      {T_USHORT_PTR, true, 65537.5, 0, 1},       {T_USHORT_PTR, false, 0, -2, 65534},
      {T_CHAR_PTR, true, -129.5, 0, 127},        {T_CHAR_PTR, false, 0, 200, -56},
      {T_UCHAR_PTR, true, -1.9, 0, 255},         {T_UCHAR_PTR, false, 0, 257, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.kind << (r.real ? " real " : " integer ") << r.d << " " << r.i);
    std::memset(&cellv, 0, sizeof cellv);
    bi_value to{r.kind, 0, {}, 0, 0};
    to.value.p = &cellv;
    bi_value from{r.real ? T_REAL : T_INTEGER, 0, {}, 0, 0};
    if (r.real) from.value.d = r.d;
    else from.value.i = r.i;
    StoreNumber(to, from);
    double got = 0;
    switch (r.kind) {
      case T_REAL_PTR: got = cellv.d; break;
      case T_FLOAT_PTR: got = cellv.f; break;
      case T_INT_PTR: got = cellv.i; break;
      case T_SHORT_PTR: got = cellv.h; break;
      case T_USHORT_PTR: got = cellv.uh; break;
      case T_CHAR_PTR: got = cellv.c; break;
      default: got = cellv.uc; break;
    }
    EXPECT_EQ(got, r.want);
  }
  EXPECT_EQ(RunText(session, "60 lbl: x = 1\n70 lbl = 2\n"),
            "Error executing line 70\n   70\tlbl = 2\nCannot have LineNum 'lbl' here.\n");
}

TEST(Executor, StopValues) {
  ScriptSession session;
  RunText(session, "10 stop 3\n");
  EXPECT_EQ(session.state()->stop_value.type, T_REAL);
  EXPECT_EQ(session.state()->stop_value.value.d, 3.0);
  RunText(session, "10 x$ = \"done\"\n20 stop x$\n");
  ASSERT_EQ(session.state()->stop_value.type, T_STRING);
  EXPECT_STREQ(session.state()->stop_value.value.s, "done");
  session.Do("stop");
  EXPECT_STREQ(session.state()->stop_value.value.s, "done");
}

TEST(Executor, WaitSleepsBySecondsAndChecksForAborts) {
  TestHost host;
  ScriptSession session;
  session.Do("wait 2.5");
  EXPECT_EQ(TestHost::sleeps, (std::vector<int32_t>{1000, 1000, 500}));
  TestHost::sleeps.clear();
  session.Do("wait 0");
  session.Do("wait -3");
  EXPECT_TRUE(TestHost::sleeps.empty());
  TestHost::answers = std::vector<int>(TestHost::checks + 2, 0);
  TestHost::answers.push_back(1);
  EXPECT_EQ(session.Do("wait 5"), "Error:\nProcessing aborted.\n");
  EXPECT_EQ(TestHost::sleeps.size(), 1u);
}

TEST(Executor, UserAbortsAndTheirErrorNumbers) {
  TestHost host;
  ScriptSession session;
  TestHost::answers = {0, 0, 1};
  EXPECT_EQ(RunText(session, "10 on error goto 100\n20 x = 1\n30 x = 2\n40 end\n100 print \"caught\"; errn\n"),
            "caught200\n");
  TestHost::checks = 0;
  TestHost::answers = {0, 0, 2};
  EXPECT_EQ(RunText(session, ""), "Error executing line 30\n   30\tx = 2\nProcessing aborted.\n");
}

TEST(Executor, OptionsAndRandomNumbers) {
  ScriptSession session;
  session.Do("option \"C+D-F2X\"");
  EXPECT_EQ(Option('C'), 1);
  EXPECT_EQ(Option('D'), 0);
  EXPECT_EQ(Option('F'), 2);
  EXPECT_EQ(Option('X'), 1);
  session.Do("option \"C-F0X-\"");
  session.Do("randomize 7");
  std::string out = session.Do("print rnd; \" \"; rnd");
  u_srand(7);
  double first = u_rand15() / 32767.0;
  double second = u_rand15() / 32767.0;
  char expected[64];
  snprintf(expected, sizeof expected, "%g %g\n", first, second);
  EXPECT_EQ(out, expected);
}

TEST(Executor, OutputFormatsAreCheckedBeforeUse) {
  ScriptSession session;
  session.Do("ofmtr(\"%.3f\")");
  session.Do("ofmti(\"<%5d>\")");
  // Number constants are Reals; an integer division gives an Integer.
  EXPECT_EQ(session.Do("print 2.5; 7; 7 DIV 1"), "2.5007.000<    7>\n");
  const char* refused[] = {"%s", "%n", "%d %d", "%*d", "%f%%%f", "x", "%.1234f", "%Lf"};
  for (const char* format : refused) {
    EXPECT_EQ(session.Do(std::string("ofmtr(\"") + format + "\")"),
              "Error:\nInvalid argument to function 'ofmtr'.\n")
        << format;
  }
  EXPECT_EQ(session.Do("ofmti(\"%f\")"), "Error:\nInvalid argument to function 'ofmti'.\n");
  EXPECT_EQ(session.Do("print 2.5"), "2.500\n");
  session.Do("ofmtr(\"\")");
  EXPECT_EQ(session.Do("print 2.5, 3 DIV 1"), "2.5           <    3>\n");
}

TEST(Executor, PrintZonesAndSeparators) {
  ScriptSession session;
  EXPECT_EQ(session.Do("print 1; 2"), "12\n");
  EXPECT_EQ(session.Do("print 1, 2"), "1             2\n");
  EXPECT_EQ(session.Do("print \"abcdefghijklm\", \"abcdefghijklmn\", \"\", 1"),
            "abcdefghijklm abcdefghijklmn   1\n");
  EXPECT_EQ(session.Do("print 1;"), "1");
  EXPECT_EQ(session.Do("print"), "\n");
  std::string long_text(70, 'x');
  EXPECT_EQ(session.Do("print \"" + long_text + "\"; \"yyyyyyyyyyyyy\""), long_text + "\nyyyyyyyyyyyyy\n");
}

// The 80-column wrap counts the text about to be written: 70 + 9 stays on the line, 70 + 10
// starts a new one; nothing breaks at column 0, however long the item.
TEST(Executor, PrintWrapsBeforeColumnEighty) {
  ScriptSession session;
  const std::string x70(70, 'x'), x85(85, 'x');
  const struct {
    std::string statement, printed;
  } cases[] = {
      {"print \"" + x70 + "\"; \"" + std::string(9, 'y') + "\"", x70 + std::string(9, 'y') + "\n"},
      {"print \"" + x70 + "\"; \"" + std::string(10, 'y') + "\"", x70 + "\n" + std::string(10, 'y') + "\n"},
      {"print \"" + x85 + "\"", x85 + "\n"},
      {"print \"" + x85 + "\"; 1", x85 + "\n1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(session.Do(c.statement), c.printed) << c.statement;
}

// File names and modes an assign refuses, with their messages; colons, backslashes and slashes
// pass the name check (and then fail to open here).
TEST(Executor, AssignRefusesBadFileNamesAndModes) {
  ScriptSession session;
  const struct {
    const char* statement;
    const char* message;
  } cases[] = {
      {"assign @f to \"a*b\"", "File name contains invalid character '*'."},
      {"assign @f to \"a<b\"", "File name contains invalid character '<'."},
      {"assign @f to \"a>b\"", "File name contains invalid character '>'."},
      {"assign @f to \"a?b\"", "File name contains invalid character '?'."},
      {"assign @f to \"a|b\"", "File name contains invalid character '|'."},
      {"assign @f to \"/proc/none:\\\\d/x\"", "Cannot open '/proc/none:\\d/x' for mode 'r': No such file or directory"},
      {"assign @f to \"/proc/none/x\" \"x\"", "File access mode string must be 'w', 'r' or 'a'"},
      {"assign @f to \"/proc/none/x\" \"W\"", "File access mode string must be 'w', 'r' or 'a'"},
      {"assign @f to \"com1x\"", "Cannot open 'com1x' for mode 'r': No such file or directory"},
      {"assign @f to \"a\"\"b\"", "File name contains invalid character '\"'."},
      {"assign @f to \"a\\tb\"", "File name contains invalid character 0x09."},
      {"assign @f to \"a\\200b\"", "File name contains invalid character 0x80."},
      {"assign @f to \"a\\177b\"", "File name contains invalid character 0x7F."},
      {"printer is \"/proc/none/x\"", "Cannot open '/proc/none/x' as printer: No such file or directory"},
      {"printer is \"a?b\"", "File name contains invalid character '?'."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(session.Do(c.statement), std::string("Error:\n") + c.message + "\n") << c.statement;
  // Only the mode's first letter counts: "ax" appends.
  TempDir dir;
  const std::string path = dir / "log.txt";
  { std::ofstream(path) << "a\n"; }
  EXPECT_EQ(session.Do("assign @f to \"" + path + "\" \"ax\""), "");
  session.Do("output @f; \"b\"");
  session.Do("assign @f to \"\"");
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\nb\n");
  // A file ID is no other kind of name; a line is read into a string only; a letter is no number.
  { std::ofstream(path) << "x7\n"; }
  session.Do("g = 1");
  EXPECT_EQ(session.Do("assign @g to \"" + path + "\""), "Error:\nFile ID g used for another type\n");
  EXPECT_EQ(session.Do("assign @f to \"" + path + "\""), "");
  EXPECT_EQ(session.Do("enterline @f; n"), "Error:\nString variable required\n");
  EXPECT_EQ(session.Do("enter @f; n"), "Error:\nInvalid input: 'x'.\n");
}

TEST(ErrorReporting, HandlersCatchWhatTheyMay) {
  ScriptSession session;
  // A goto handler: nothing is printed and the error can be read back.
  EXPECT_EQ(RunText(session, "10 on error goto 500\n20 x = 1/0\n30 end\n500 print errn; \" \"; errln; \" \"; errm$\n"),
            "101 20 Attempt to divide by zero.\n");
  // A gosub handler returning runs the failed line again; error return skips it.
  ScriptSession retry;
  EXPECT_EQ(RunText(retry,
                    "10 d = 0\n20 on error gosub 500\n30 x = 1/d\n40 print \"x =\"; x\n50 end\n"
                    "500 print \"fixing\"\n510 d = 4\n520 return\n"),
            "fixing\nx =0.25\n");
  ScriptSession skip;
  EXPECT_EQ(RunText(skip,
                    "10 on error gosub 500\n20 x = 1/0\n30 print \"after\"\n40 end\n500 print \"handler\"\n510 error return\n"),
            "handler\nafter\n");
  // A second error while recovering stops with both messages.
  ScriptSession twice;
  EXPECT_EQ(RunText(twice, "10 on error gosub 500\n20 x = 1/0\n30 end\n500 y = 2^0.5^-0 / 0\n"),
            "Error during error recovery!\nPrevious: Error, line 20: Attempt to divide by zero.\nNew     : "
            "Error executing line 500\n  500\ty = 2^0.5^-0/0\nAttempt to divide by zero.\n");
  // Errors numbered 1004 are never caught.
  ScriptSession fatal;
  EXPECT_EQ(RunText(fatal, "10 on error goto 500\n20 x = 1 +\n30 end\n500 print \"no\"\n").substr(0, 24),
            "Error executing line 20\n");
}

TEST(ErrorReporting, ScriptErrorStatements) {
  ScriptSession session;
  EXPECT_EQ(RunText(session, "10 error \"custom failure\"\n20 print \"not reached\"\n"), "custom failure");
  EXPECT_EQ(session.state()->last_error_number, 118);
  EXPECT_TRUE(session.state()->ended_by_error);
  ScriptSession caught;
  EXPECT_EQ(RunText(caught, "10 on error goto 100\n20 error \"x\"\n30 end\n100 print errn\n"), "118\n");
}

// Notes and warnings carry their prefix and a line end; a plain note is printed as it is, and a
// kind of no name gets a line end alone.
TEST(ErrorReporting, NotesCarryTheirPrefixAndLineEnd) {
  ScriptSession session;
  session.Output();
  const struct {
    int32_t kind;
    const char* printed;
  } kinds[] = {{NOTE_PLAIN, "a 1"}, {NOTE_NOTE, "Note: a 1\n"}, {NOTE_WARNING, "Warning: a 1\n"}, {1009, "a 1\n"}};
  for (const auto& k : kinds) {
    ReportNote(k.kind, "a %d", 1);
    EXPECT_EQ(session.Output(), k.printed) << k.kind;
  }
}

// While the remote-access server runs, a client reads the error's text cut to 511 characters.
TEST(ErrorReporting, RemoteClientsReadTheErrorCutTo511) {
  static std::string copied;
  bi_host host{};
  host.remote_access_running = [] { return 1; };
  host.set_script_error_text = [](const char* text) { copied = text; };
  ScriptSession session;
  bi_set_host(&host);
  const std::string printed = RunText(session, "10 error \"" + std::string(200, 'e') + "\" & \"" + std::string(200, 'e') + "\" & \"" +
                                                std::string(200, 'e') + "\"\n");
  bi_set_host(nullptr);
  EXPECT_EQ(printed, std::string(600, 'e'));
  EXPECT_EQ(copied, std::string(511, 'e'));
}

TEST(ErrorReporting, PromptErrorsLeaveTheLastErrorAlone) {
  ScriptSession session;
  RunText(session, "10 x = 1/0\n");
  EXPECT_EQ(session.Do("y = 1/0"), "Error:\nAttempt to divide by zero.\n");
  EXPECT_EQ(session.state()->last_error_line, 10);
  EXPECT_STREQ(session.state()->last_error_text, "Attempt to divide by zero.");
  EXPECT_STREQ(OpName(80), "");
}

TEST(RunControl, BreakpointsStepsAndContinue) {
  ScriptSession session;
  session.Feed("10 print \"a\"\n20 print \"b\"\n30 end\n40 print \"never\"\n");
  session.Output();
  session.Feed("break 20\nrun\n", -1);
  EXPECT_EQ(session.Output(), "a\nBREAK\nNext statement:\n   20\tprint \"b\"\n");
  session.Feed("continue\n", -1);
  EXPECT_EQ(session.Output(), "b\nNext statement:\n   30\tend\n");
  session.Feed("continue\n", -1);
  EXPECT_EQ(session.Output(), "STOP\n");
  session.Feed("continue\n", -1);
  EXPECT_EQ(session.Output(), "continue\n\nError: Not in single-step mode.\n");
  session.Feed("break 0\nrun\n", -1);
  EXPECT_EQ(session.Output(), "a\nb\n");
  session.Feed("step\n\n\n", -1);
  EXPECT_EQ(session.Output(), "Next statement:\n   10\tprint \"a\"\na\nNext statement:\n   20\tprint \"b\"\nb\n"
                              "Next statement:\n   30\tend\n");
}

// A pause writes "PAUSE" and stops after itself, showing the statement that comes next.
TEST(RunControl, PauseStopsAfterItselfAndShowsTheNextStatement) {
  ScriptSession session;
  EXPECT_EQ(RunText(session, "10 print \"a\"\n20 pause\n30 print \"b\"\n40 end\n"),
            "a\nPAUSE\nNext statement:\n   30\tprint \"b\"\n");
  session.Feed("continue\n", -1);
  EXPECT_EQ(session.Output(), "b\nNext statement:\n   40\tend\n");
}

TEST(RunControl, StatementsTypedAtThePrompt) {
  ScriptSession session;
  session.Feed("10 print \"main\"\n20 end\n100 print \"sub\"; x\n110 return\n");
  session.Do("x = 5");
  EXPECT_EQ(session.Do("gosub 100"), "sub5\n");
  EXPECT_EQ(session.Do("goto 10"), "main\n");
  EXPECT_EQ(session.Do("for i = 1 to 2"),
            "for i = 1 to 2\n\nError: That statement can only be executed in a program.\n");
  EXPECT_EQ(session.Do("print x"), "5\n");
}

TEST(RunControl, StatementCountAndTrace) {
  ScriptSession session;
  session.Feed("10 ! remark\n20 lbl:\n30 x = 1\n40 y = 2\n50 end\n60 z = 3\n");
  session.Do("option \"C\"");
  testing::internal::CaptureStderr();
  RunProgram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n5 statements executed\n");
  session.Do("option \"C-\"");

  char* text = nullptr;
  size_t size = 0;
  FILE* trace = open_memstream(&text, &size);
  bi_set_trace_stream(trace);
  session.Feed("30 x = 1/0\n");
  RunProgram();
  bi_set_trace_stream(nullptr);
  fclose(trace);
  std::string traced(text, size);
  free(text);
  EXPECT_NE(traced.find(" Begin TessaScript ===\n00-000001\t! remark\n"), std::string::npos) << traced;
  EXPECT_NE(traced.find("-000001\tx = 1/0\nERROR WITHOUT RECOVERY\n=== "), std::string::npos) << traced;
  const std::string end = " End TessaScript ===\n";
  EXPECT_TRUE(traced.size() > end.size() && traced.compare(traced.size() - end.size(), end.size(), end) == 0) << traced;
  EXPECT_TRUE(session.state()->ended_by_error);

  // A failed statement with a handler: the trace says how the program recovered.
  const std::pair<const char*, const char*> handlers[] = {
      {"10 on error goto 100\n20 x = 1/0\n30 end\n100 end\n", "\tx = 1/0\nERROR RECOVERY VIA GOTO\n"},
      {"10 on error gosub 100\n20 x = 1/0\n30 end\n100 error return\n", "\tx = 1/0\nERROR RECOVERY VIA GOSUB\n"},
  };
  for (const auto& [program, expected] : handlers) {
    ScriptSession recovering;
    recovering.Feed(program);
    trace = open_memstream(&text, &size);
    bi_set_trace_stream(trace);
    RunProgram();
    bi_set_trace_stream(nullptr);
    fclose(trace);
    traced.assign(text, size);
    free(text);
    EXPECT_NE(traced.find(expected), std::string::npos) << traced;
    EXPECT_FALSE(recovering.state()->ended_by_error) << program;
  }
}

// A breakpoint at a label that is not there, or at a name that is no label, is refused; a program
// stopped with a value at the prompt shows it.
TEST(RunControl, BreakpointRefusalsAndTheStopValue) {
  ScriptSession session(true);
  session.Feed("10 lbl:\n20 stop 7\n", -1);
  session.Do("x = 1");
  EXPECT_EQ(session.Do("break nowhere"), "Error: Label 'nowhere' undefined.\n");
  EXPECT_EQ(session.Do("break x"), "Error: Symbol 'x' not a label\n");
  EXPECT_EQ(session.Do("break 15"), "Error: Line number 15 does not exist.\n");
  EXPECT_EQ(session.Do("break lbl"), "");
  session.Do("break 0");
  EXPECT_NE(session.Do("run").find("Stop value: 7\n"), std::string::npos);
}

// A run that ends at a breakpoint prints no count.
TEST(RunControl, ARunStoppedAtABreakpointCountsNothing) {
  ScriptSession session;
  session.Feed("10 x = 1\n20 y = 2\n30 end\n");
  session.Do("option \"C\"");
  session.Feed("break 20\n", -1);
  testing::internal::CaptureStderr();
  RunProgram();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  session.Feed("break 0\n", -1);
  session.Do("option \"C-\"");
}

}  // namespace

}  // namespace executor_test
