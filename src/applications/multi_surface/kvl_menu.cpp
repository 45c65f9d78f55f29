/*
 * Searches a cell tree by label, class name or ident, and turns a tree of KvlMenuNode into menu
 * objects. The three lookups share one recursive search and differ only in their test. The menu
 * builder also recurses, making the children first so that it knows whether a submenu has anything
 * to show.
 */
#include "applications/multi_surface/kvl_menu.h"

#include <cstring>

#include "runtime/class.h"
#include "runtime/ord_cltn.h"

namespace {

// Tests a cell before its descendants and stops at the first match. The root itself is not tested,
// and children that are not data cells are skipped with all below them.
template <class Pred>
DataCell* kvl_find_cell(DataCell* root, Pred&& pred) {
  rt::OrdCltn* list = root ? root->children() : nullptr;
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* o = list->at(int(i));
    if (!o->isKindOf(DataCell::staticClass())) continue;
    auto* c = static_cast<DataCell*>(o);
    if (pred(c)) return c;
    if (DataCell* found = kvl_find_cell(c, pred)) return found;
  }
  return nullptr;
}

}  // namespace

DataCell* kvl_labelled(DataCell* root, const char* label) {
  return kvl_find_cell(root, [&](DataCell* c) { return std::strcmp(c->labelSTR(), label) == 0; });
}

DataCell* kvl_of_class(DataCell* root, const char* cls) {
  return kvl_find_cell(root, [&](DataCell* c) { return std::strcmp(c->isA()->name(), cls) == 0; });
}

DataCell* kvl_with_ident(DataCell* root, const char* ident) {
  return kvl_find_cell(root, [&](DataCell* c) { return std::strcmp(c->identSTR(), ident) == 0; });
}

rt::Object* kvl_menu_node(const KvlMenuNode& n, rt::Sel op, rt::Object* receiver) {
  const bool holds = !n.items.empty();
  const rt::Class* cls = rt::class_named(holds && !n.opener ? "Menu" : "Menu1");
  if (!cls || (!holds && !n.cell)) return nullptr;
  std::vector<rt::Object*> children;
  for (const KvlMenuNode& item : n.items)
    if (rt::Object* child = kvl_menu_node(item, op, receiver)) children.push_back(child);
  // An opener survives without children, since choosing it still acts through menuSelection:,
  // whereas a plain submenu would be a dead end.
  if (holds && children.empty() && !n.opener) return nullptr;
  rt::Object* m = cls->perform(rt::sel<"str:">, n.title).obj();
  if (!m) return nullptr;
  if (n.opener) {
    m->perform(rt::sel<"selector:receiver:">, rt::sel<"menuSelection:">, receiver);
    m->perform(rt::sel<"dataObject:">, n.cell ? static_cast<rt::Object*>(n.cell) : receiver);
  } else if (!holds) {
    m->perform(rt::sel<"selector:receiver:">, op, receiver);
    m->perform(rt::sel<"dataObject:">, static_cast<rt::Object*>(n.cell));
  }
  for (rt::Object* child : children) m->perform(rt::sel<"append:">, child);
  return m;
}
