// Dispatch of built-in function calls by argument count. The functions computed here so far
// are the random numbers, the output formats and the last error; every other id falls through
// to the application built-ins and, unknown there too, is reported as missing.
#include <cstring>

#include "core/system/timer.h"
#include "script/interp.h"

namespace bi {
namespace {

struct Ids {
  int32_t rnd, ofmti, ofmtr, errn, errln, errm;
};

const Ids& FunctionIds() {
  static const Ids ids = {FindKeyword("rnd")->id,  FindKeyword("ofmti")->id, FindKeyword("ofmtr")->id,
                          FindKeyword("errn")->id, FindKeyword("errln")->id, FindKeyword("errm$")->id};
  return ids;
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

bool Apply0(int32_t id, bi_value* result) {
  const Ids& ids = FunctionIds();
  bi_state* s = BIC;
  if (id == ids.rnd) {
    result->value.d = u_rand15() / 32767.0;
  } else if (id == ids.errn) {
    result->value.i = s->last_error_number;
  } else if (id == ids.errln) {
    result->value.i = s->last_error_line;
  } else if (id == ids.errm) {
    char* t = StringTempN(static_cast<int32_t>(strlen(s->last_error_text)));
    strcpy(t, s->last_error_text);
    result->value.s = t;
  } else {
    return false;
  }
  return true;
}

bool Apply1(int32_t id, bi_value* args) {
  const Ids& ids = FunctionIds();
  if (id == ids.ofmti) {
    SetFormat(&BIC->int_format, args[0].value.s, T_INTEGER, id);
  } else if (id == ids.ofmtr) {
    SetFormat(&BIC->real_format, args[0].value.s, T_REAL, id);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void ApplyFunc(int32_t nargs, int32_t id, bi_value* result, bi_value* args) {
  bool done = (nargs == 0 && Apply0(id, result)) || (nargs == 1 && Apply1(id, args));
  if (!done && !ApplyAppFunc(nargs, id, result, args)) {
    ReportError(E_FATAL, "Function %d (%s) missing in ApplyFunc%d().", id, OpName(id), nargs);
  }
}

}  // namespace bi
