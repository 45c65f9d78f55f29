#include "desktop/labels_match.h"

#include "model/cells/cell_text.h"

namespace {
bool skipped(char c) { return c == ' ' || c == ':' || c == '/'; }
char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The cells compare labels through this function once the desktop is linked.
struct Install {
  Install() { cells::set_labels_match(&labels_match); }
} g_install;
}  // namespace

int labels_match(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;;) {
    while (skipped(*a)) ++a;
    while (skipped(*b)) ++b;
    if (!*a || !*b) return *a == *b;
    if (folded(*a) != folded(*b)) return 0;
    ++a;
    ++b;
  }
}
