#include "model/cells/cell_tree_dump.h"

#include <cfloat>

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

void line(std::string& out, const std::string& path, rt::Object* cell, const char* label, int key, char role,
          const std::string& more, rt::CharString* value) {
  out += path;
  out += '\t';
  out += cell->name();
  out += '\t';
  out += label;
  out += '\t';
  out += std::to_string(key);
  out += '\t';
  out += role;
  out += more;
  out += '\t';
  out += value ? value->str() : "-";
  out += '\n';
  if (value) value->free();
}

void dump(std::string& out, rt::Object* cell, rt::Object* holder, rt::Object* owner, const std::string& prefix,
          char role);

// A number is listed with the decimal places its item shows ("?" for no value, "-" when not set);
// any other cell with its settings text.
rt::CharString* default_text(ParamCell* p) {
  if (!p->dataValid()) return nullptr;
  if (!p->respondsTo(rt::sel<"defaultPrec">) || !p->respondsTo(rt::sel<"number">)) return p->valueDescr();
  const double v = p->perform(rt::sel<"number">).dbl();
  if (v >= DBL_MAX) return rt::CharString::sprintf("?");
  return rt::CharString::sprintf("%.*f", int(p->perform(rt::sel<"defaultPrec">).integer()), v);
}

void dump_list(std::string& out, rt::OrdCltn* list, rt::Object* holder, rt::Object* owner, const std::string& path,
               char role) {
  if (!list) return;
  for (uint32_t i = 0; i < list->size(); ++i) dump(out, list->at(static_cast<int>(i)), holder, owner, path, role);
}

// A cell of a menu listened to by the data cell that holds the menu counts as listened to too.
void dump(std::string& out, rt::Object* cell, rt::Object* holder, rt::Object* owner, const std::string& prefix,
          char role) {
  if (!cell) return;
  std::string more;
  if ((holder && listens(cell, holder)) || (owner && owner != holder && listens(cell, owner))) more += 'l';
  if (cell->isKindOf(ParamCell::staticClass())) {
    auto* p = static_cast<ParamCell*>(cell);
    std::string path = prefix.empty() ? p->identSTR() : prefix + "/" + p->identSTR();
    std::string flags = (p->readOnly() ? "r" : "") + std::string(p->dataInvalidWhenFiledIn() ? "n" : "") + more;
    line(out, path, p, p->labelSTR(), p->menuKey(), role, flags, default_text(p));
    dump_list(out, p->children(), p, owner, path, 'P');
    return;
  }
  if (!cell->isKindOf(DataCell::staticClass())) return;
  auto* d = static_cast<DataCell*>(cell);
  std::string path = prefix.empty() ? d->identSTR() : prefix + "/" + d->identSTR();
  line(out, path, d, d->labelSTR(), d->menuKey(), role, more, nullptr);
  dump_list(out, d->actuators(), d, d, path, 'B');
  dump_list(out, d->parameters(), d, d, path, 'P');
  dump_list(out, d->attributes(), d, d, path, 'A');
  dump_list(out, d->children(), d, d, path, 'D');
}

}  // namespace

std::string cell_tree_dump(rt::Object* root) { return cell_tree_dump_heard_by(root, nullptr); }

std::string cell_tree_dump_heard_by(rt::Object* root, rt::Object* listener) {
  std::string out = "path\tclass\tlabel\tkey\tflags\tdefault\n";
  dump(out, root, nullptr, listener, "", 'D');
  return out;
}

void cell_tree_dump(rt::Object* root, FILE* out) {
  std::string text = cell_tree_dump(root);
  std::fwrite(text.data(), 1, text.size(), out);
}
