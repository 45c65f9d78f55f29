// Values, the value stack, string temporaries and the symbol table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_fixture.h"

namespace value_stack_test {

namespace {

using namespace bi;

// Runs one interpreter operation as a statement would, answering the report it made.
template <typename F>
std::string Reported(ScriptSession& session, F&& operation) {
  // Drops what earlier steps printed, so that the answer holds only this operation's report.
  session.Output();
  // A reported error leaves the operation by throwing bi_stmt_exit. Catching it here lets the test
  // go on; an operation that succeeds simply answers with an empty text if it printed nothing.
  try {
    operation();
  } catch (const bi_stmt_exit&) {
  }
  return session.Output();
}

TEST(ValueTypes, NamesAndScalarTypes) {
  EXPECT_STREQ(bi_type_name(3), "Boolean");
  EXPECT_STREQ(bi_type_name(37), "1D Real Array Ptr");
  EXPECT_STREQ(bi_type_name(49), "Invalid");
  // Numbers that stand for no type, negative ones included, still get a printable name.
  EXPECT_STREQ(bi_type_name(77), "Invalid");
  EXPECT_STREQ(bi_type_name(-1), "Invalid");
  EXPECT_EQ(bi_type_base(T_UCHAR_MAT), T_INTEGER);
  EXPECT_EQ(bi_type_base(T_CSTRING_ARRAY), T_STRING);
  // An array pointer leads to its array type, not on to the type of the elements: 37 is "1D Real
  // Array Ptr" and gives T_REAL_ARRAY.
  EXPECT_EQ(bi_type_base(37), T_REAL_ARRAY);
  EXPECT_EQ(bi_type_base(500), T_INVALID);
}

TEST(ValueStack, PopsConvertBetweenNumbers) {
  ScriptSession session;
  PushReal(-2.7);
  // Conversion cuts towards zero; rounding down would give -3.
  EXPECT_EQ(PopInt(), -2);
  PushReal(2.7);
  EXPECT_EQ(PopInt(), 2);
  PushReal(1e12);
  // 1e12 does not fit 32 bits, and a bare C++ cast would be undefined there, so the result for
  // such values is fixed as INT32_MIN.
  EXPECT_EQ(PopInt(), INT32_MIN);
  PushInt(7);
  EXPECT_EQ(PopReal(), 7.0);
  bi_value any;
  PushString(const_cast<char*>("x"));
  // T_ANY takes the top value as it is and leaves its type in the result for the caller to look
  // at.
  PopType(T_ANY, &any);
  EXPECT_EQ(any.type, T_STRING);
  // sp is the index of the top value, so -1 is the empty stack: each push above was matched by one
  // pop.
  EXPECT_EQ(session.state()->sp, -1);
}

TEST(ValueStack, WrongTypesAndStackLimitsAreReported) {
  ScriptSession session;
  EXPECT_EQ(Reported(session, [] {
              PushReal(1);
              PopString();
            }),
            "Error:\nString value expected.\n");
  // Empties the stack whatever the refused PopString left on it, so that the next pop must
  // underflow.
  session.state()->sp = -1;
  EXPECT_EQ(Reported(session, [] { PopReal(); }),
            "Basic interpreter error:\nStack underflow (PopReal).  Basic bug!\n");
  // Fills the stack to its last place, which must still succeed; only the push after it overflows.
  EXPECT_EQ(Reported(session, [] {
              for (int i = 0; i < kValueStackSize; ++i) PushInt(i);
            }),
            "");
  EXPECT_EQ(Reported(session, [] { PushReal(0); }),
            "Basic interpreter error:\nStack overflow (PushReal).  Basic bug!\n");
  session.state()->sp = -1;
  bi_value v;
  // The stack is empty here, yet the report is about the type and not an underflow: PopType
  // refuses a type it cannot pop before it takes a value.
  EXPECT_EQ(Reported(session, [&] { PopType(T_BOOLEAN, &v); }),
            "Basic interpreter error:\nUnknown type Boolean in PopType\n");
}

TEST(ValueStack, StringLiteralsAreUnescaped) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"a\\tb", "a\tb"},   {"it''s", "it's"},   {"say \"\"hi\"\"", "say \"hi\""},
      {"\\101", "A"},      {"\\\\", "\\"},      {"\\q", "q"},
      {"end\\", "end"},    {"\\1012", "A2"},    {"\\9", "\t"},
  };
  ScriptSession session;
  // The C++ literals are escaped once themselves: "\\1012" is the script text \1012, of which at
  // most three digits form an octal code, so 101 gives 'A' and the 2 stays. \9 gives character 9,
  // the tab, although 9 is no octal digit, and a lone backslash at the end disappears.
  for (const Case& c : cases) {
    char out[64];
    UnescapeString(c.text, out);
    EXPECT_STREQ(out, c.value) << c.text;
  }
  char out[8];
  session.Output();
  // A zero character would end the C string early, so the escape is left out and reported.
  UnescapeString("\\0", out);
  EXPECT_STREQ(out, "");
  EXPECT_NE(session.Output().find("Error: \\0 ignored."), std::string::npos);
}

TEST(Temporaries, ThreeFullStringsFitAndAFourthDoesNot) {
  ScriptSession session;
  ResetTemps();
  char* first = StringTemp();
  EXPECT_EQ(first - session.state()->temp_area, 1);
  // The text must be written before the next request, because the next temporary starts behind the
  // text found in the previous one. Full strings are needed here to use up the area.
  memset(first, 'a', kTempStringMax);
  first[kTempStringMax] = '\0';
  char* second = StringTemp();
  memset(second, 'b', kTempStringMax);
  second[kTempStringMax] = '\0';
  char* third = StringTemp();
  // Two full strings with their terminators take 4096 characters each: 1 + 2 * 4096 = 8193.
  EXPECT_EQ(third - session.state()->temp_area, 8193);
  memset(third, 'c', kTempStringMax);
  third[kTempStringMax] = '\0';
  EXPECT_EQ(Reported(session, [] { StringTemp(); }), "Error:\nToo much string temporary space used.\n");

  ResetTemps();
  // Short texts give back the room they do not use, so a fourth temporary fits after three of
  // them.
  for (int i = 0; i < 3; ++i) strcpy(StringTemp(), "short");
  EXPECT_EQ(Reported(session, [] { StringTemp(); }), "");

  // The area holds 12,295 characters; a temporary is granted while its end stays below that.
  const std::string refused = "Error:\nToo much string temporary space used.\n";
  struct Case {
    int32_t n;
    bool granted;
  } sized[] = {{12291, true}, {12292, true}, {12293, false}};
  for (const Case& c : sized) {
    ResetTemps();
    EXPECT_EQ(Reported(session, [&] { StringTempN(c.n); }), c.granted ? "" : refused) << c.n;
  }
  // A full temporary after a text of 8197 characters starts at 8199 and ends at 12294.
  for (const Case& c : {Case{8197, true}, Case{8198, false}}) {
    // With 8198 characters the next temporary would start at 8200 and end at 12295, which is no
    // longer below the size of the area.
    ResetTemps();
    char* text = StringTempN(c.n);
    memset(text, 't', static_cast<size_t>(c.n));
    text[c.n] = '\0';
    EXPECT_EQ(Reported(session, [] { StringTemp(); }), c.granted ? "" : refused) << c.n;
  }
  ResetTemps();
}

TEST(Temporaries, NumericArraysAreOneAtATimeAndFreedAtTheNextStatement) {
  ScriptSession session;
  double* d = DoubleTemp(4);
  EXPECT_EQ(Reported(session, [] { DoubleTemp(2); }), "Basic interpreter error:\nDoubleTemp called twice.\n");
  // An inconsistency of the interpreter is never left to the script's handler.
  bi_node handler{};
  // With a handler set, an ordinary error could be passed to the script; recovery_count staying 0
  // shows that this one was not.
  session.state()->error_handler = &handler;
  EXPECT_EQ(Reported(session, [] { DoubleTemp(2); }), "Basic interpreter error:\nDoubleTemp called twice.\n");
  EXPECT_EQ(session.state()->recovery_count, 0);
  // The node is destroyed before the session, which must not keep a pointer to it.
  session.state()->error_handler = nullptr;
  EXPECT_EQ(Reported(session, [] { FreeIntTemp(nullptr); }),
            "Basic interpreter error:\nFreeIntTemp: invalid pointer.\n");
  FreeDoubleTemp(d);
  IntTemp(3);
  ResetTemps();  // releases the integer temporary still held
  EXPECT_EQ(session.state()->int_temp, nullptr);
}

TEST(Symbols, HashAndLookup) {
  EXPECT_EQ(HashName("a"), 97);
  // The last character counts once and the one before it twice, so order matters: "ab" gives 98 +
  // 194 = 292, while "ba" would give 97 + 196 = 293.
  EXPECT_EQ(HashName("ab"), 98 + 2 * 97);
  EXPECT_EQ(HashName("\xff"), 1);  // bytes count as signed
  ScriptSession session;
  // Names differ by case, so these are two separate symbols.
  bi_symbol* x = NewVariable("X");
  bi_symbol* lower = NewVariable("x");
  EXPECT_EQ(FindVariable("X"), x);
  EXPECT_EQ(FindVariable("x"), lower);
  EXPECT_EQ(FindVariable("y"), nullptr);
  // A dot marks a special variable, and an unknown one is refused rather than created.
  EXPECT_EQ(Reported(session, [] { NewVariable("a.b"); }), "Error:\nUndefined special variable 'a.b'\n");
}

TEST(Symbols, NamesAreCreatedWithTheirKindOnFirstUse) {
  ScriptSession session;
  session.Do("print n, n%, n$");
  EXPECT_EQ(FindVariable("n")->type, T_REAL_VAR);
  EXPECT_EQ(FindVariable("n%")->type, T_INT_VAR);
  bi_symbol* text = FindVariable("n$");
  EXPECT_EQ(text->type, T_STRING);
  // length is not the length of the text, which is still empty here.
  EXPECT_EQ(text->length, 32);
  EXPECT_STREQ(text->value.s, "");
}

TEST(Symbols, FileIdsAreClosedWhenVariablesGoEvenIfAPortFails) {
  bi_host host{};
  // Every attempt to close a port fails with 114, which the report shows as ERR_CANT_CLOSE_SERIAL.
  host.serial_close = [](int32_t*) { return 114; };
  bi_set_host(&host);
  {
    // The inner block ends the session while the host is still set; the host is a local object and
    // is unset only afterwards.
    ScriptSession session;
    bi_symbol* port = NewVariable("com");
    port->type = T_FILE;
    port->channel.serial_port = 7;
    bi_symbol* file = NewVariable("log");
    file->type = T_FILE;
    file->channel.stream = std::tmpfile();
    NewVariable("x")->type = T_REAL_VAR;
    session.Output();
    ClearVariables();
    // The failure is reported once and does not stop the clearing: the port's own symbol and the
    // other two must be gone as well.
    EXPECT_EQ(session.Output(), "Error:\nError closing serial port: ERR_CANT_CLOSE_SERIAL\n");
    EXPECT_EQ(FindVariable("com"), nullptr);
    EXPECT_EQ(FindVariable("log"), nullptr);
    EXPECT_EQ(FindVariable("x"), nullptr);
  }
  bi_set_host(nullptr);
}

}  // namespace

}  // namespace value_stack_test
