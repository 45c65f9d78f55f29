// Storage that lives for one statement: string temporaries in one area of the state, and one
// double and one integer array, all reclaimed when the next statement starts.
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

char* NextTemp(int32_t room) {
  bi_state* s = BIC;
  int32_t used = static_cast<int32_t>(strnlen(s->temp_area + s->temp_cursor, kTempAreaSize - s->temp_cursor));
  int32_t next = s->temp_cursor + used + 1;
  if (next + room >= kTempAreaSize) ReportError(E_FATAL, "Too much string temporary space used.");
  s->temp_cursor = next;
  s->temp_area[next] = '\0';  // a temporary not yet written counts as empty
  return s->temp_area + next;
}

}  // namespace

char* StringTemp() { return NextTemp(kTempStringMax); }

char* StringTempN(int32_t n) { return NextTemp(n < 0 ? 1 : n + 1); }

double* DoubleTemp(int32_t count) {
  if (BIC->double_temp) ReportError(E_INTERNAL, "DoubleTemp called twice.");
  BIC->double_temp = static_cast<double*>(Alloc(sizeof(double) * static_cast<size_t>(count > 0 ? count : 1)));
  if (!BIC->double_temp) ReportError(E_FATAL, "Out of memory.");
  return BIC->double_temp;
}

void FreeDoubleTemp(double* array) {
  if (array != BIC->double_temp || !array) ReportError(E_INTERNAL, "FreeDoubleTemp: invalid pointer.");
  Free(array);
  BIC->double_temp = nullptr;
}

int32_t* IntTemp(int32_t count) {
  if (BIC->int_temp) ReportError(E_INTERNAL, "IntTemp called twice.");
  BIC->int_temp = static_cast<int32_t*>(Alloc(sizeof(int32_t) * static_cast<size_t>(count > 0 ? count : 1)));
  if (!BIC->int_temp) ReportError(E_FATAL, "Out of memory.");
  return BIC->int_temp;
}

void FreeIntTemp(int32_t* array) {
  if (array != BIC->int_temp || !array) ReportError(E_INTERNAL, "FreeIntTemp: invalid pointer.");
  Free(array);
  BIC->int_temp = nullptr;
}

void ResetTemps() {
  bi_state* s = BIC;
  s->temp_cursor = 0;
  s->temp_area[0] = '\0';
  Free(s->double_temp);
  s->double_temp = nullptr;
  Free(s->int_temp);
  s->int_temp = nullptr;
}

}  // namespace bi
