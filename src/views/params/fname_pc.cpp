#include "views/params/fname_pc.h"

#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(FNamePC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FName1PC, FNamePC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS(), TS_OP("increment", increment));
TS_CLASS(SerNumPC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS(), TS_OP("increment", increment));
TS_CLASS(DirNamePC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS());

namespace {
// Advances the number formed by the text's last run of at most 15 digits.
void increment_text(StrPC* cell) {
  std::string t = cell->string();
  size_t end = t.find_last_of("0123456789");
  if (end == std::string::npos) return;
  size_t begin = end;
  while (begin > 0 && end - begin + 1 < 15 && t[begin - 1] >= '0' && t[begin - 1] <= '9') --begin;
  // Add one from the last digit, carrying; a carry out of the first digit is dropped (wrap).
  for (size_t i = end + 1; i-- > begin;) {
    if (t[i] != '9') {
      ++t[i];
      break;
    }
    t[i] = '0';
  }
  cell->string(t.c_str());
}
}  // namespace

FName1PC* FName1PC::increment() {
  increment_text(this);
  return this;
}

SerNumPC* SerNumPC::increment() {
  increment_text(this);
  return this;
}

StrPC* new_text_cell(const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
                     const char* text) {
  StrPC* c = StrPC::newCapacity(cls, capacity);
  c->identSTR(ident)->labelSTR(label);
  c->defaultWidth(width);
  if (text) c->string(text);
  return c;
}
