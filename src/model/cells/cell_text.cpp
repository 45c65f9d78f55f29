/*
 * Handles the texts of cells: listing prefixes, trimmed labels, label comparison and numbered
 * identifiers. text_of is the bridge to other objects: it calls an operation by name and answers
 * an empty string when the object, the operation or the text is lacking, which lets
 * next_custom_ident scan a list without testing its members. Null texts and lists are accepted,
 * but the prefix given to next_custom_ident must not be null.
 */
#include "model/cells/cell_text.h"

#include <cstring>

#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"

namespace cells {

std::string level_prefix(int32_t level) {
  if (level <= 1) return std::string();
  return std::string(static_cast<size_t>(level - 1), '\\') + " ";
}

std::string trimmed(const char* text) {
  if (!text) return std::string();
  const char* b = text;
  while (*b == ' ' || *b == '\t' || *b == '\n') ++b;
  const char* e = b + strlen(b);
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n')) --e;
  return std::string(b, static_cast<size_t>(e - b));
}

void add_line(rt::OrdCltn* list, const std::string& text) { list->add(rt::make<rt::CharString>(text)); }

void free_lines(rt::OrdCltn* list) {
  if (!list) return;
  list->freeContents();
  list->free();
}

bool custom_number(const char* ident, int32_t* number) {
  *number = 0;
  const char* us = ident ? strrchr(ident, '_') : nullptr;
  if (!us || us[1] < '0' || us[1] > '9') return false;
  int64_t n = 0;
  for (const char* p = us + 1; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    // Clamping at each digit keeps the next n * 10 + 9 well inside 64 bits, however long the run
    // of digits. Reading ends at the first other character, so "P_X_12b" gives 12.
    if (n > INT32_MAX) n = INT32_MAX;
  }
  *number = static_cast<int32_t>(n);
  return true;
}

std::string next_custom_ident(rt::OrdCltn* cells, const char* prefix) {
  int32_t highest = 0;
  const size_t n = std::strlen(prefix);
  for (uint32_t i = 0; cells && i < cells->size(); ++i) {
    const std::string id = text_of(cells->at(int(i)), "identSTR");
    int32_t k = 0;
    // Numbers 3 and 7 lead to 8; gaps are not filled. The prefix should end in '_', because
    // custom_number reads from the last underscore and would not find the new number otherwise.
    if (id.compare(0, n, prefix) == 0 && custom_number(id.c_str(), &k) && k > highest) highest = k;
  }
  return prefix + std::to_string(highest == INT32_MAX ? highest : highest + 1);
}

namespace {
bool skipped(char c) { return c == ' ' || c == ':' || c == '/'; }
char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

int labels_match(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;;) {
    while (skipped(*a)) ++a;
    while (skipped(*b)) ++b;
    // Separators have been skipped on both sides, so the texts are equal only if both end here:
    // "Tilt: X/" matches "tiltx".
    if (!*a || !*b) return *a == *b;
    if (folded(*a) != folded(*b)) return 0;
    ++a;
    ++b;
  }
}

std::string text_of(rt::Object* o, const char* op) {
  if (!o) return std::string();
  rt::Sel s = rt::intern(op);
  if (!o->respondsTo(s)) return std::string();
  rt::Value v = o->perform(s);
  if (v.str()) return v.str();
  if (auto* t = v.as<rt::CharString>()) return t->str();
  return std::string();
}

uint32_t count_of(const rt::OrdCltn* list) { return list ? list->size() : 0; }

}  // namespace cells
