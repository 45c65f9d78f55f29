#include "model/cells/cell_tree_dump.h"

#include <cfloat>
#include <cstdio>

#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "runtime/ord_cltn.h"

namespace {

bool listens(rt::Object* cell, rt::Object* holder) {
  rt::OrdCltn* deps = cell->dependents();
  if (!deps || !holder) return false;
  for (uint32_t i = 0; i < deps->size(); ++i)
    if (deps->at(static_cast<int>(i)) == holder) return true;
  return false;
}

// One line; `path` is the cell's whole path. The texts are appended in place: a listing of an
// application has tens of thousands of lines, and a string made for each piece of each was most
// of the listing's time.
void line(std::string& out, const std::string& path, rt::Object* cell, const char* label, int key, char role,
          const char* flags) {
  out += path;
  out += '\t';
  out += cell->name();
  out += '\t';
  out += label;
  out += '\t';
  char number[16];
  const int n = std::snprintf(number, sizeof number, "%d", key);
  out.append(number, static_cast<size_t>(n));
  out += '\t';
  out += role;
  out += flags;
  out += '\t';
}

void dump(std::string& out, rt::Object* cell, rt::Object* holder, rt::Object* owner, std::string& path, char role);

// A number is listed with the decimal places its item shows ("?" for no value, "-" when not set);
// any other cell with its settings text.
void default_text(std::string& out, ParamCell* p) {
  if (!p->dataValid()) {
    out += '-';
    return;
  }
  if (!p->respondsTo(rt::sel<"defaultPrec">) || !p->respondsTo(rt::sel<"number">)) {
    rt::CharString* value = p->valueDescr();
    if (!value) {
      out += '-';
      return;
    }
    out += value->str();
    value->free();
    return;
  }
  const double v = p->perform(rt::sel<"number">).dbl();
  if (v >= DBL_MAX) {
    out += '?';
    return;
  }
  const int prec = int(p->perform(rt::sel<"defaultPrec">).integer());
  char small[64];
  const int n = std::snprintf(small, sizeof small, "%.*f", prec, v);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(&out[at], static_cast<size_t>(n) + 1, "%.*f", prec, v);
  out.resize(at + static_cast<size_t>(n));
}

void dump_list(std::string& out, rt::OrdCltn* list, rt::Object* holder, rt::Object* owner, std::string& path,
               char role) {
  if (!list) return;
  for (uint32_t i = 0; i < list->size(); ++i) dump(out, list->at(static_cast<int>(i)), holder, owner, path, role);
}

// The cell's path is `path` with its identifier added, and `path` is given back as it came.
// A cell of a menu listened to by the data cell that holds the menu counts as listened to too.
void dump(std::string& out, rt::Object* cell, rt::Object* holder, rt::Object* owner, std::string& path, char role) {
  if (!cell) return;
  const bool heard = (holder && listens(cell, holder)) || (owner && owner != holder && listens(cell, owner));
  const size_t above = path.size();
  if (cell->isKindOf(ParamCell::staticClass())) {
    auto* p = static_cast<ParamCell*>(cell);
    if (above) path += '/';
    path += p->identSTR();
    char flags[4], *f = flags;
    if (p->readOnly()) *f++ = 'r';
    if (p->dataInvalidWhenFiledIn()) *f++ = 'n';
    if (heard) *f++ = 'l';
    *f = 0;
    line(out, path, p, p->labelSTR(), p->menuKey(), role, flags);
    default_text(out, p);
    out += '\n';
    dump_list(out, p->children(), p, owner, path, 'P');
    path.resize(above);
    return;
  }
  if (!cell->isKindOf(DataCell::staticClass())) return;
  auto* d = static_cast<DataCell*>(cell);
  if (above) path += '/';
  path += d->identSTR();
  line(out, path, d, d->labelSTR(), d->menuKey(), role, heard ? "l" : "");
  out += "-\n";
  dump_list(out, d->actuators(), d, d, path, 'B');
  dump_list(out, d->parameters(), d, d, path, 'P');
  dump_list(out, d->attributes(), d, d, path, 'A');
  dump_list(out, d->children(), d, d, path, 'D');
  path.resize(above);
}

}  // namespace

std::string cell_tree_dump(rt::Object* root) { return cell_tree_dump_heard_by(root, nullptr); }

std::string cell_tree_dump_heard_by(rt::Object* root, rt::Object* listener) {
  std::string out = "path\tclass\tlabel\tkey\tflags\tdefault\n";
  std::string path;
  dump(out, root, nullptr, listener, path, 'D');
  return out;
}

void cell_tree_dump(rt::Object* root, FILE* out) {
  std::string text = cell_tree_dump(root);
  std::fwrite(text.data(), 1, text.size(), out);
}
