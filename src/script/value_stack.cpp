// Value type table, the value stack of the evaluator and the value of string literals.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

// base goes back one step, not to the end: code 37, "1D Real Array Ptr", has base 11, the array,
// and only the base of 11 is 1, Real.
struct TypeRow {
  int32_t code;
  int32_t base;
  const char* name;
};

// Row uses the code as an index, so each row must stand at the position its code gives. The last
// row answers for unknown codes and has to stay last.
const TypeRow kTypes[] = {
    {0, 0, "<NULL>"},
    {1, 1, "Real"},
    {2, 2, "Integer"},
    {3, 3, "Boolean"},
    {4, 4, "String"},
    {5, 5, "AnyType"},
    {6, 6, "SameType"},
    {7, 7, "LineNum"},
    {8, 8, "*File"},
    {9, 1, "Real Var"},
    {10, 1, "Real Ptr"},
    {11, 1, "1D Real Array"},
    {12, 1, "2D Real Mat"},
    {13, 1, "Float Ptr"},
    {14, 1, "1D Float Array"},
    {15, 1, "2D Float Mat"},
    {16, 2, "Int Var"},
    {17, 2, "Int Ptr"},
    {18, 2, "1D Int Array"},
    {19, 2, "2D Int Mat"},
    {20, 2, "Short Ptr"},
    {21, 2, "1D Short Array"},
    {22, 2, "2D Short Mat"},
    {23, 2, "UShort Ptr"},
    {24, 2, "1D UShort Array"},
    {25, 2, "2D UShort Mat"},
    {26, 2, "Char Ptr"},
    {27, 2, "1D Char Array"},
    {28, 2, "2D Char Mat"},
    {29, 2, "UChar Ptr"},
    {30, 2, "1D UChar Array"},
    {31, 2, "2D UChar Mat"},
    {32, 4, "String Ptr"},
    {33, 4, "1D String Array"},
    {34, 4, "2D String Mat"},
    {35, 4, "1D C String Array"},
    {36, 4, "2D C String Mat"},
    {37, 11, "1D Real Array Ptr"},
    {38, 12, "2D Real Mat Ptr"},
    {39, 14, "1D Float Array Ptr"},
    {40, 15, "2D Float Mat Ptr"},
    {41, 18, "1D Int Array Ptr"},
    {42, 19, "2D Int Mat Ptr"},
    {43, 21, "1D Short Array Ptr"},
    {44, 22, "2D Short Mat Ptr"},
    {45, 24, "1D UShort Array Ptr"},
    {46, 25, "2D UShort Mat Ptr"},
    {47, 27, "1D Char Array Ptr"},
    {48, 28, "2D Char Mat Ptr"},
    {49, 49, "Invalid"},
};
constexpr int kTypeRows = sizeof kTypes / sizeof kTypes[0];

// Takes whatever code comes: with 50 rows, both -1 and 50 give the "Invalid" row.
const TypeRow& Row(int32_t code) {
  return code >= 0 && code < kTypeRows ? kTypes[code] : kTypes[kTypeRows - 1];
}

bool TraceStack() { return Option('S') != 0; }

// sp is the index of the top value and -1 when the stack is empty. It moves up before the slot is
// written, and the test keeps it at kValueStackSize - 1 or below.
bi_value* PushSlot(const char* overflow) {
  if (BIC->sp >= kValueStackSize - 1) ReportError(E_INTERNAL, "%s", overflow);
  return &BIC->stack[++BIC->sp];
}

// Leaves sp where it is. The pop functions lower it after their type test, so a value of the wrong
// type is still on the stack when the error is reported.
bi_value* PopSlot(const char* underflow) {
  if (BIC->sp < 0) ReportError(E_INTERNAL, "%s", underflow);
  return &BIC->stack[BIC->sp];
}

}  // namespace

void PushReal(double x) {
  bi_value* v = PushSlot("Stack overflow (PushReal).  Basic bug!");
  *v = bi_value{T_REAL, 0, {}, 0, 0};
  v->value.d = x;
  if (TraceStack()) fprintf(stderr, "push %g (PushReal)\n", x);
}

void PushInt(int32_t i) {
  bi_value* v = PushSlot("Stack overflow (PushInt).  Basic bug!");
  *v = bi_value{T_INTEGER, 0, {}, 0, 0};
  v->value.i = i;
  if (TraceStack()) fprintf(stderr, "push %d (PushInt)\n", i);
}

// The pointer is stored, not a copy, so the text has to last until the value has been popped and
// used.
void PushString(char* s) {
  bi_value* v = PushSlot("Stack overflow (PushString).  Basic bug!");
  *v = bi_value{T_STRING, 0, {}, 0, 0};
  v->value.s = s;
}

void PushValue(const bi_value& value) {
  bi_value copy = value;  // the value may live in the slot about to be written
  bi_value* v = PushSlot("Stack overflow in PushValue.  Basic bug!");
  *v = copy;
  if (TraceStack()) fprintf(stderr, "SP == %d in PushValue\n", BIC->sp);
}

double PopReal() {
  bi_value* v = PopSlot("Stack underflow (PopReal).  Basic bug!");
  double x;
  if (v->type == T_REAL) {
    x = v->value.d;
  } else if (v->type == T_INTEGER) {
    x = v->value.i;
  } else {
    // x has no value on this branch, so the code depends on ReportError not returning.
    ReportError(E_FATAL, "Numeric value expected.");
  }
  BIC->sp--;
  if (TraceStack()) fprintf(stderr, "pop %g (PopReal)\n", x);
  return x;
}

// A Real truncated toward zero; values outside the 32-bit range and NaN become INT32_MIN, as
// the usual hardware conversion gives, without undefined behaviour.
int32_t TruncToInt(double x) {
  // The bounds lie one outside the range because the fraction is cut off: -2147483648.5 becomes
  // -2147483648, which fits. NaN fails both comparisons, and the negation sends it here too.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

int32_t PopInt() {
  bi_value* v = PopSlot("Stack underflow (PopInt).  Basic bug!");
  int32_t i;
  if (v->type == T_INTEGER) {
    i = v->value.i;
  } else if (v->type == T_REAL) {
    i = TruncToInt(v->value.d);
  } else {
    ReportError(E_FATAL, "Numeric value expected.");
  }
  BIC->sp--;
  if (TraceStack()) fprintf(stderr, "pop %d (PopInt)\n", i);
  return i;
}

char* PopString() {
  bi_value* v = PopSlot(" Stack underflow (PopString).  Basic bug!");
  if (v->type != T_STRING) ReportError(E_FATAL, "String value expected.");
  BIC->sp--;
  return v->value.s;
}

// The answer points at the slot just given up, so it has to be used or copied before the next push
// overwrites it.
bi_value* PopValue() {
  bi_value* v = PopSlot("Stack underflow (PopValue).  Basic bug!");
  BIC->sp--;
  if (TraceStack()) fprintf(stderr, "SP == %d (PopValue)\n", BIC->sp);
  return v;
}

// Popping as T_REAL or T_INTEGER converts between the two, so an Integer 3 popped as T_REAL
// arrives as 3.0 with type T_REAL.
void PopType(int32_t type, bi_value* out) {
  *out = bi_value{type, 0, {}, 0, 0};
  switch (type) {
    case T_REAL:
      out->value.d = PopReal();
      break;
    case T_INTEGER:
      out->value.i = PopInt();
      break;
    case T_STRING:
      out->value.s = PopString();
      break;
    // The value keeps the type it had on the stack, which replaces the T_ANY set above.
    case T_ANY:
      *out = *PopValue();
      break;
    default:
      ReportError(E_INTERNAL, "Unknown type %s in PopType", bi_type_name(type));
  }
}

// T_NULL pushes nothing. T_ANY is refused although PopType takes it, so the caller has to pass the
// actual type.
void PushType(int32_t type, const bi_value* in) {
  switch (type) {
    case T_NULL:
      break;
    case T_REAL:
      PushReal(in->value.d);
      break;
    case T_INTEGER:
      PushInt(in->value.i);
      break;
    case T_STRING:
      PushString(in->value.s);
      break;
    default:
      ReportError(E_INTERNAL, "Unknown type %s in PushType", bi_type_name(type));
  }
}

// The result is not longer than the source, since each escape reads at least two characters and
// writes at most one; out needs strlen(text) + 1 bytes.
void UnescapeString(const char* text, char* out) {
  const char* p = text;
  char* o = out;
  while (*p) {
    char c = *p;
    if (c == '\\') {
      char e = p[1];
      if (e == '\0') {
        p++;
        break;
      }
      if (isdigit(static_cast<unsigned char>(e))) {
        int value = 0, digits = 0;
        p++;
        // At most three digits belong to the escape, weighted as octal: \101 gives 64 + 0 + 1 =
        // 65, the letter A, and in \1012 the 2 is ordinary text.
        while (digits < 3 && isdigit(static_cast<unsigned char>(*p))) {
          value = value * 8 + (*p - '0');
          p++;
          digits++;
        }
        char ch = static_cast<char>(value & 0xFF);
        // A zero byte would end the string early, so it is dropped. The test comes after the cut
        // to eight bits: \400 is 256, whose low byte is 0, and is dropped too.
        if (ch == 0) {
          ErrorMsg("\\0 ignored.");
        } else {
          *o++ = ch;
        }
        continue;
      }
      switch (e) {
        case 'b': *o++ = '\b'; break;
        case 'f': *o++ = '\f'; break;
        case 'n': *o++ = '\n'; break;
        case 'r': *o++ = '\r'; break;
        case 't': *o++ = '\t'; break;
        case 'v': *o++ = '\v'; break;
        default: *o++ = e; break;
      }
      p += 2;
      continue;
    }
    // The enclosing quote is not known here, so a doubled quote of either kind becomes a single
    // one.
    if ((c == '\'' || c == '"') && p[1] == c) {
      *o++ = c;
      p += 2;
      continue;
    }
    *o++ = c;
    p++;
  }
  *o = '\0';
}

}  // namespace bi

const char* bi_type_name(int32_t code) { return bi::Row(code).name; }

int32_t bi_type_base(int32_t code) { return bi::Row(code).base; }
