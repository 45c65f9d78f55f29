// Searches of an application's cell tree that its files share.
#include "app/app_cell_search.h"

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

namespace {

// Whether two identifiers are the same text. A search compares the one wanted with every cell of
// an application's tree, often for one it does not hold, and identifiers mostly differ within
// their first few characters: compared in place, not through a call that measures both first.
bool same_ident(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The first parameter cell of a parameter list whose identifier is `ident`, in the order
// collect_params lists them, walking no further than it.
ParamCell* find_in_params(rt::OrdCltn* params, const char* ident) {
  if (!params) return nullptr;
  const uint32_t n = params->size();
  const rt::Class* paramClass = ParamCell::staticClass();
  for (uint32_t i = 0; i < n; ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (!p->isKindOf(paramClass)) continue;
    auto* cell = static_cast<ParamCell*>(p);
    if (same_ident(cell->identSTR(), ident)) return cell;
    if (ParamCell* below = find_in_params(cell->children(), ident)) return below;
  }
  return nullptr;
}

// The first cell of a parameter list, parameter or result cell, whose identifier is `ident`.
rt::Object* find_any_in_params(rt::OrdCltn* params, const char* ident) {
  for (uint32_t i = 0; params && i < params->size(); ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (p->isKindOf(DataCell::staticClass())) {
      if (same_ident(static_cast<DataCell*>(p)->identSTR(), ident)) return p;
      continue;
    }
    if (!p->isKindOf(ParamCell::staticClass())) continue;
    auto* cell = static_cast<ParamCell*>(p);
    if (same_ident(cell->identSTR(), ident)) return cell;
    if (rt::Object* below = find_any_in_params(cell->children(), ident)) return below;
  }
  return nullptr;
}

}  // namespace

rt::Object* find_attribute(DataCell* root, const char* ident) {
  if (rt::Object* p = find_any_in_params(root->parameters(), ident)) return p;
  if (rt::Object* a = find_any_in_params(root->attributes(), ident)) return a;
  rt::OrdCltn* kids = root->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (rt::Object* p = find_attribute(static_cast<DataCell*>(kids->at(static_cast<int>(i))), ident)) return p;
  return nullptr;
}

// The tree in the order collect_tree_params lists it, stopping at the first match.
ParamCell* find_ident(DataCell* root, const char* ident) {
  if (ParamCell* p = find_in_params(root->parameters(), ident)) return p;
  if (ParamCell* a = find_in_params(root->attributes(), ident)) return a;
  rt::OrdCltn* kids = root->children();
  const uint32_t n = kids ? kids->size() : 0;
  for (uint32_t i = 0; i < n; ++i)
    if (ParamCell* p = find_ident(static_cast<DataCell*>(kids->at(static_cast<int>(i))), ident)) return p;
  return nullptr;
}

namespace {

// Each parameter cell below a list, in find_in_params's order, the first of an identifier kept;
// with results, the result cells of the lists too, as find_any_in_params meets them.
void index_params(rt::OrdCltn* params, bool results, std::unordered_map<std::string_view, rt::Object*>& out) {
  const uint32_t n = params ? params->size() : 0;
  const rt::Class* paramClass = ParamCell::staticClass();
  for (uint32_t i = 0; i < n; ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (results && p->isKindOf(DataCell::staticClass())) {
      out.emplace(static_cast<DataCell*>(p)->identSTR(), p);
      continue;
    }
    if (!p->isKindOf(paramClass)) continue;
    auto* cell = static_cast<ParamCell*>(p);
    out.emplace(cell->identSTR(), cell);
    index_params(cell->children(), results, out);
  }
}

// The tree in find_ident's (find_attribute's) order.
void index_tree(DataCell* root, bool results, std::unordered_map<std::string_view, rt::Object*>& out) {
  index_params(root->parameters(), results, out);
  index_params(root->attributes(), results, out);
  rt::OrdCltn* kids = root->children();
  const uint32_t n = kids ? kids->size() : 0;
  for (uint32_t i = 0; i < n; ++i) index_tree(static_cast<DataCell*>(kids->at(static_cast<int>(i))), results, out);
}

}  // namespace

rt::Object* IdentIndex::look_up(Map& m, DataCell* root, const char* ident, bool results) {
  ++questions_;
  if (m.root != root || m.generation != cells::tree_generation()) {
    m.cells.clear();
    index_tree(root, results, m.cells);
    m.root = root, m.generation = cells::tree_generation();
    ++builds_;
  }
  const auto at = m.cells.find(ident);
  return at == m.cells.end() ? nullptr : at->second;
}

ParamCell* IdentIndex::param(DataCell* root, const char* ident) {
  return static_cast<ParamCell*>(look_up(params_, root, ident, false));
}

rt::Object* IdentIndex::attribute(DataCell* root, const char* ident) {
  return look_up(attributes_, root, ident, true);
}

DataCell* find_data_cell(DataCell* root, const char* ident) {
  rt::OrdCltn* kids = root ? root->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* k = kids->at(int(i));
    if (!k->isKindOf(DataCell::staticClass())) continue;
    auto* d = static_cast<DataCell*>(k);
    if (same_ident(d->identSTR(), ident)) return d;
    if (DataCell* deeper = find_data_cell(d, ident)) return deeper;
  }
  return nullptr;
}

}  // namespace app_cells
