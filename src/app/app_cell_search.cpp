// Searches of an application's cell tree that its files share.
#include "app/app_cell_search.h"

#include <cstring>

#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"

namespace app_cells {

// Every parameter cell below a parameter list, depth first.
void collect_params(rt::OrdCltn* params, rt::OrdCltn* out) {
  for (uint32_t i = 0; params && i < params->size(); ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (p->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(p)->addAllToCltn(out);
  }
}

// Every data cell of the tree with the cells of each of its parameter lists.
void collect_tree_params(DataCell* root, rt::OrdCltn* out, bool withAttributes) {
  auto* cells = rt::make<rt::OrdCltn>();
  root->addAllToCltn(cells);
  for (uint32_t i = 0; i < cells->size(); ++i) {
    auto* c = static_cast<DataCell*>(cells->at(static_cast<int>(i)));
    collect_params(c->parameters(), out);
    if (withAttributes) collect_params(c->attributes(), out);
  }
  cells->free();
}

ParamCell* find_ident(DataCell* root, const char* ident) {
  auto* all = rt::make<rt::OrdCltn>();
  collect_tree_params(root, all, true);
  ParamCell* found = nullptr;
  for (uint32_t i = 0; i < all->size() && !found; ++i) {
    auto* p = static_cast<ParamCell*>(all->at(static_cast<int>(i)));
    if (std::strcmp(p->identSTR(), ident) == 0) found = p;
  }
  all->free();
  return found;
}

DataCell* find_data_cell(DataCell* root, const char* ident) {
  rt::OrdCltn* kids = root ? root->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* k = kids->at(int(i));
    if (!k->isKindOf(DataCell::staticClass())) continue;
    auto* d = static_cast<DataCell*>(k);
    if (std::strcmp(d->identSTR(), ident) == 0) return d;
    if (DataCell* deeper = find_data_cell(d, ident)) return deeper;
  }
  return nullptr;
}

}  // namespace app_cells
