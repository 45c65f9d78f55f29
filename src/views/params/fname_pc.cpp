#include "views/params/fname_pc.h"

#include <string>

#include "core/hooks.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(FNamePC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FName1PC, FNamePC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS(), TS_OP("increment", increment));
TS_CLASS(SerNumPC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS(), TS_OP("increment", increment));
TS_CLASS(DirNamePC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("formattedDirString", formattedDirString));
TS_CLASS(WinNamePC, StrPC, "#SS@@@@@iiic**ii", rt::Archivable::yes, TS_FIELDS(), TS_OP("windowView", windowView));

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The last run of at most 15 digits before position end: [*begin, end); false when none.
bool digits_before(const std::string& t, size_t end, size_t* begin) {
  if (end == 0 || !digit(t[end - 1])) return false;
  size_t b = end;
  while (b > 0 && end - b < 15 && digit(t[b - 1])) --b;
  *begin = b;
  return true;
}

// The new text, or the log's word that it did not fit.
void take(StrPC* cell, const std::string& next, const char* kind) {
  if (!cell->string(next.c_str()))
    tb_printf(" The %s \"%s\" cannot grow to \"%s\": it is longer than %d characters. \n", kind, cell->string(),
              next.c_str(), int(cell->maxLen()));
}
}  // namespace

FName1PC* FName1PC::increment() {
  const std::string t = string();
  size_t end = t.size();
  while (end > 0 && !digit(t[end - 1])) --end;
  size_t begin = 0;
  if (!digits_before(t, end, &begin)) return this;
  // Add one from the last digit, carrying; a carry out of the first digit is dropped (the wrap).
  std::string next = t;
  bool wrapped = true;
  for (size_t i = end; i-- > begin;) {
    if (next[i] != '9') {
      ++next[i];
      wrapped = false;
      break;
    }
    next[i] = '0';
  }
  if (wrapped)
    tb_printf(" The numbered name \"%s\" wraps to \"%s\": files of the names that follow may exist already. \n",
              t.c_str(), next.c_str());
  take(this, next, "numbered name");
  return this;
}

SerNumPC* SerNumPC::increment() {
  const std::string t = string();
  size_t end = t.size();
  while (end > 0 && blank(t[end - 1])) --end;
  size_t begin = 0;
  if (!digits_before(t, end, &begin)) return this;
  const unsigned long long n = std::stoull(t.substr(begin, end - begin)) + 1;
  take(this, t.substr(0, begin) + std::to_string(n), "serial number");
  return this;
}

rt::CharString* DirNamePC::formattedDirString() const {
  std::string out;
  for (const char* p = string(); *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  if (out.empty()) out = ".";
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return rt::make<rt::CharString>(out.c_str());
}

StrPC* new_text_cell(const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
                     const char* text) {
  StrPC* c = StrPC::newCapacity(cls, capacity);
  c->identSTR(ident)->labelSTR(label);
  c->defaultWidth(width);
  if (text) c->string(text);
  return c;
}
