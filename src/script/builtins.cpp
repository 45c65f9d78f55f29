// Dispatch of built-in function calls by argument count, and the functions the interpreter
// computes itself: arithmetic and trigonometry, strings and number formats, time, the last
// error and running a program. Every other id falls through to the application built-ins.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <numbers>

#include "core/system/timer.h"
#include "script/interp.h"

namespace bi {
namespace {

constexpr int32_t kLongestDuration = 31535999;  // below a year: a duration, not a calendar time

using Handler = void (*)(int32_t id, bi_value* result, bi_value* args);

const char* ArgText(const bi_value& v) { return v.value.s ? v.value.s : ""; }

void SetTempText(bi_value* result, const char* text) {
  size_t n = strnlen(text, kTempStringMax);
  char* t = StringTempN(static_cast<int32_t>(n));
  memcpy(t, text, n);
  t[n] = '\0';
  result->value.s = t;
}

// A mathematical function whose result is undefined (not a number) or infinite for finite
// arguments had a domain, pole or overflow error: the script's error 105. The result itself is
// judged, not errno or the floating-point flags: the program is built without either (the
// compiler may move or drop the call's side effects), and an underflow to zero is no error.
template <typename F>
double Checked(int32_t id, std::initializer_list<double> args, F f) {
  double v = f();
  bool finite_args = true;
  for (double a : args) finite_args = finite_args && std::isfinite(a);
  if (finite_args && !std::isfinite(v)) {
    ReportError(E_FUNC_ARG, "Invalid argument to function '%s'.", OpName(id));
  }
  return v;
}

#define MATH1(fn, expr)                                                                   \
  void fn(int32_t id, bi_value* r, bi_value* a) {                                        \
    double x = a[0].value.d;                                                             \
    r->value.d = Checked(id, {x}, [&] { return expr; });                                \
  }

MATH1(FnAcs, std::acos(x) * BIC->trig_out_factor)
MATH1(FnAsn, std::asin(x) * BIC->trig_out_factor)
MATH1(FnAtn, std::atan(x) * BIC->trig_out_factor)
MATH1(FnCos, std::cos(x * BIC->trig_in_factor))
MATH1(FnSin, std::sin(x * BIC->trig_in_factor))
MATH1(FnTan, std::tan(x * BIC->trig_in_factor))
MATH1(FnCosh, std::cosh(x))
MATH1(FnSinh, std::sinh(x))
MATH1(FnTanh, std::tanh(x))
MATH1(FnExp, std::exp(x))
MATH1(FnLog, std::log(x))
MATH1(FnLgt, std::log10(x))
MATH1(FnLog2, std::log(x) / std::log(2.0))
MATH1(FnSqrt, std::sqrt(x))
#undef MATH1

void FnAtn2(int32_t id, bi_value* r, bi_value* a) {
  double y = a[0].value.d, x = a[1].value.d;
  r->value.d = Checked(id, {y, x}, [&] { return std::atan2(y, x) * BIC->trig_out_factor; });
}

void FnAbs(int32_t, bi_value* r, bi_value* a) { r->value.d = a[0].value.d < 0 ? -a[0].value.d : a[0].value.d; }
void FnInt(int32_t, bi_value* r, bi_value* a) { r->value.i = TruncToInt(a[0].value.d); }
void FnSgn(int32_t, bi_value* r, bi_value* a) {
  double x = a[0].value.d;
  r->value.i = x < 0 ? -1 : x > 0 ? 1 : 0;
}
void FnMax(int32_t, bi_value* r, bi_value* a) { r->value.d = a[0].value.d >= a[1].value.d ? a[0].value.d : a[1].value.d; }
void FnMin(int32_t, bi_value* r, bi_value* a) { r->value.d = a[1].value.d >= a[0].value.d ? a[0].value.d : a[1].value.d; }
void FnBitAnd(int32_t, bi_value* r, bi_value* a) { r->value.i = a[0].value.i & a[1].value.i; }
void FnBitOr(int32_t, bi_value* r, bi_value* a) { r->value.i = a[0].value.i | a[1].value.i; }
void FnBitXor(int32_t, bi_value* r, bi_value* a) { r->value.i = a[0].value.i ^ a[1].value.i; }
void FnRnd(int32_t, bi_value* r, bi_value*) { r->value.d = u_rand15() / 32767.0; }

void FnDeg(int32_t, bi_value*, bi_value*) {
  bi_state* s = BIC;
  s->trig_in_factor = std::numbers::pi / 180;
  s->trig_out_factor = 180 / std::numbers::pi;
  s->angle_in_factor = 1;
  s->angle_out_factor = 1;
}

void FnRad(int32_t, bi_value*, bi_value*) {
  bi_state* s = BIC;
  s->trig_in_factor = 1;
  s->trig_out_factor = 1;
  s->angle_in_factor = 180 / std::numbers::pi;
  s->angle_out_factor = std::numbers::pi / 180;
}

void FnLen(int32_t, bi_value* r, bi_value* a) { r->value.i = static_cast<int32_t>(strlen(ArgText(a[0]))); }

void FnChr(int32_t, bi_value* r, bi_value* a) {
  char text[2] = {static_cast<char>(a[0].value.i & 0xFF), '\0'};
  SetTempText(r, text);
}

void FnNum(int32_t, bi_value* r, bi_value* a) { r->value.i = static_cast<signed char>(ArgText(a[0])[0]); }

void FnCase(bi_value* r, const char* text, bool upper) {
  size_t n = strnlen(text, kTempStringMax);
  char* t = StringTempN(static_cast<int32_t>(n));
  for (size_t k = 0; k < n; ++k) {
    char c = text[k];
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    t[k] = c;
  }
  t[n] = '\0';
  r->value.s = t;
}
void FnLwc(int32_t, bi_value* r, bi_value* a) { FnCase(r, ArgText(a[0]), false); }
void FnUpc(int32_t, bi_value* r, bi_value* a) { FnCase(r, ArgText(a[0]), true); }

void FnTrim(int32_t, bi_value* r, bi_value* a) {
  const char* p = ArgText(a[0]);
  while (*p == ' ') p++;
  size_t n = strlen(p);
  while (n > 0 && p[n - 1] == ' ') n--;
  n = n > static_cast<size_t>(kTempStringMax) ? kTempStringMax : n;
  char* t = StringTempN(static_cast<int32_t>(n));
  memcpy(t, p, n);
  t[n] = '\0';
  r->value.s = t;
}

void FnPos(int32_t, bi_value* r, bi_value* a) {
  if (!a[0].value.s || !a[1].value.s) {
    r->value.i = 0;
    return;
  }
  const char* found = strstr(a[0].value.s, a[1].value.s);
  r->value.i = found ? static_cast<int32_t>(found - a[0].value.s) + 1 : 0;
}

// Start positions (0-based) of the tokens of a text at any of the separator characters.
int32_t Tokens(const char* text, const char* separators, int32_t want, int32_t* position) {
  int32_t count = 0;
  const char* p = text;
  while (*p) {
    while (*p && strchr(separators, *p)) p++;
    if (!*p) break;
    count++;
    if (count == want) *position = static_cast<int32_t>(p - text);
    while (*p && !strchr(separators, *p)) p++;
  }
  return count;
}

void FnNumtok(int32_t, bi_value* r, bi_value* a) {
  if (!a[1].value.s) ReportError(E_APP, "Token (String 2) is a null string.");
  const char* s1 = ArgText(a[0]);
  if (!strstr(s1, a[1].value.s)) ReportError(E_APP, "Token (String2) not found in String1.");
  int32_t unused = 0;
  r->value.i = Tokens(s1, a[1].value.s, 0, &unused);
}

void FnPostok(int32_t, bi_value* r, bi_value* a) {
  if (!a[1].value.s) ReportError(E_APP, "Token (String2) is a null string.");
  const char* s1 = ArgText(a[0]);
  int32_t n = a[2].value.i < 1 ? 1 : a[2].value.i;
  int32_t position = 0;
  if (!strstr(s1, a[1].value.s) || Tokens(s1, a[1].value.s, n, &position) < n) {
    ReportError(E_APP, "Token (String2) not found in String1.");
  }
  r->value.i = position + 1;
}

void FnStrrepl(int32_t, bi_value* r, bi_value* a) {
  const char* s1 = ArgText(a[0]);
  const char* s2 = ArgText(a[1]);
  const char* s3 = ArgText(a[2]);
  const char* found = strstr(s1, s2);
  if (!found) ReportError(E_APP, "String2 not found in String1.");
  char* t = StringTemp();
  // A result longer than one temporary is cut at its capacity.
  snprintf(t, kTempStringMax + 1, "%.*s%s%s", static_cast<int>(found - s1), s1, s3, found + strlen(s2));
  r->value.s = t;
}

void FnVal(int32_t, bi_value* r, bi_value* a) {
  // The lexer's number reader, on a copy of the text: it stops at the first character that
  // cannot continue a number.
  bi_state* s = BIC;
  char copy[256];
  CopyCut(copy, sizeof copy, ArgText(a[0]));
  char* saved = s->cursor;
  s->cursor = copy;
  double d = 0;
  char c = copy[0];
  if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) LexNumber(&d);
  s->cursor = saved;
  r->value.d = d;
}

void FnValText(int32_t id, bi_value* r, bi_value* a) {
  bi_state* s = BIC;
  char text[512];
  if (a[0].type == T_REAL) {
    snprintf(text, sizeof text, s->real_format ? s->real_format : "%g", a[0].value.d);
  } else if (a[0].type == T_INTEGER) {
    snprintf(text, sizeof text, s->int_format ? s->int_format : "%d", a[0].value.i);
  } else {
    ReportError(E_FATAL, "Invalid argument type for function '%s'", OpName(id));
  }
  SetTempText(r, text);
}

void SetFormat(char** slot, const char* format, int32_t type, int32_t id) {
  if (!format || !*format) {
    Free(*slot);
    *slot = nullptr;
    return;
  }
  // A format from a script is used as a printf format for one value: only one conversion of
  // the value's kind is accepted, so that it can never read anything else.
  if (!CheckOutputFormat(format, type)) ReportError(E_FUNC_ARG, "Invalid argument to function '%s'.", OpName(id));
  char* copy = CopyText(format);
  if (!copy) ReportError(E_FATAL, "Out of memory.");
  Free(*slot);
  *slot = copy;
}
void FnOfmti(int32_t id, bi_value*, bi_value* a) { SetFormat(&BIC->int_format, a[0].value.s, T_INTEGER, id); }
void FnOfmtr(int32_t id, bi_value*, bi_value* a) { SetFormat(&BIC->real_format, a[0].value.s, T_REAL, id); }

void FnStrerror(int32_t, bi_value* r, bi_value* a) { SetTempText(r, strerror(a[0].value.i)); }

void FnTimedate(int32_t, bi_value* r, bi_value*) {
  int64_t seconds = 0;
  int32_t usec = 0;
  u_time_now(&seconds, &usec);
  r->value.d = static_cast<double>(seconds) + usec / 1e6;
}

// The calendar form of a count of seconds: a duration below a year as universal time after
// 1 January 1970, a longer count as local time.
void Calendar(double t, tm* out) {
  if (!(t > 0)) t = 0;
  if (t > 9.2e15) t = 9.2e15;
  time_t when = static_cast<time_t>(t);
  if (t > kLongestDuration) {
    localtime_r(&when, out);
  } else {
    gmtime_r(&when, out);
  }
}

void FnDate(int32_t, bi_value* r, bi_value* a) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  tm t{};
  Calendar(a[0].value.i, &t);
  char text[64];
  snprintf(text, sizeof text, "%s %s %02d %d", days[t.tm_wday % 7], months[t.tm_mon % 12], t.tm_mday,
           t.tm_year + 1900);
  SetTempText(r, text);
}

void FnTime(int32_t, bi_value* r, bi_value* a) {
  tm t{};
  Calendar(a[0].value.i, &t);
  char text[32];
  snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  SetTempText(r, text);
}

void FnErrln(int32_t, bi_value* r, bi_value*) { r->value.i = BIC->last_error_line; }
void FnErrn(int32_t, bi_value* r, bi_value*) { r->value.i = BIC->last_error_number; }
void FnErrm(int32_t, bi_value* r, bi_value*) { SetTempText(r, BIC->last_error_text); }

void FnExecute(int32_t, bi_value* r, bi_value* a) {
  char command[kTempStringMax + 1];
  CopyCut(command, sizeof command, ArgText(a[0]));
  // Blanks, tabs and line breaks around the command are no part of it.
  char* p = command;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  size_t n = strlen(p);
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\n' || p[n - 1] == '\r')) p[--n] = '\0';
  if (!*p) {
    r->value.i = 1;
    return;
  }
  if (!CommandsAllowed()) ReportError(E_APP, "Command execution is not allowed in this session.");
  bi_state* s = BIC;
  if (s->console_out.stream) fflush(s->console_out.stream);
  r->value.i = HostSpawnWait(p, s->interactive || !s->capture ? 1 : 0);
}

struct Row {
  const char* name;
  Handler fn;
};

const Row kRows[] = {
    {"abs", FnAbs},       {"acs", FnAcs},         {"asn", FnAsn},         {"atn", FnAtn},
    {"atn2", FnAtn2},     {"bitand", FnBitAnd},   {"bitor", FnBitOr},     {"bitxor", FnBitXor},
    {"chr$", FnChr},      {"cos", FnCos},         {"cosh", FnCosh},       {"date$", FnDate},
    {"deg", FnDeg},       {"errln", FnErrln},     {"errm$", FnErrm},      {"errn", FnErrn},
    {"execute", FnExecute}, {"exp", FnExp},       {"int", FnInt},         {"len", FnLen},
    {"lgt", FnLgt},       {"log", FnLog},         {"log2", FnLog2},       {"lwc$", FnLwc},
    {"max", FnMax},       {"min", FnMin},         {"num", FnNum},         {"numtok", FnNumtok},
    {"ofmti", FnOfmti},   {"ofmtr", FnOfmtr},     {"pos", FnPos},         {"postok", FnPostok},
    {"rad", FnRad},       {"rnd", FnRnd},         {"sgn", FnSgn},         {"sin", FnSin},
    {"sinh", FnSinh},     {"sqr", FnSqrt},        {"sqrt", FnSqrt},       {"strerror$", FnStrerror},
    {"strrepl$", FnStrrepl}, {"tan", FnTan},      {"tanh", FnTanh},       {"time$", FnTime},
    {"timedate", FnTimedate}, {"trim$", FnTrim},  {"upc$", FnUpc},        {"val", FnVal},
    {"val$", FnValText},
};

constexpr int kMaxIds = 512;

// The handler of each function id, built once from the rows above.
const Handler* HandlerTable() {
  static Handler table[kMaxIds] = {};
  static const bool built = [] {
    for (const Row& row : kRows) {
      const bi_keyword* kw = FindKeyword(row.name);
      if (kw && kw->id >= 0 && kw->id < kMaxIds) table[kw->id] = row.fn;
    }
    return true;
  }();
  (void)built;
  return table;
}

}  // namespace

void ApplyFunc(int32_t nargs, int32_t id, bi_value* result, bi_value* args) {
  // Four or more arguments: no interpreter function takes them.
  Handler fn = nargs <= 3 && id >= 0 && id < kMaxIds ? HandlerTable()[id] : nullptr;
  if (fn) {
    fn(id, result, args);
    return;
  }
  if (!ApplyAppFunc(nargs, id, result, args)) {
    ReportError(E_FATAL, "Function %d (%s) missing in ApplyFunc%d().", id, OpName(id), nargs);
  }
}

}  // namespace bi
