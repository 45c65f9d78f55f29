// The entries of the multi-surface applications' data-set menus: an opening entry that opens its
// own list, a group of further entries, and a cell's entry that sends the caller's operation.
#pragma once

#include "model/cells/data_cell.h"
#include "runtime/class.h"

struct KvlMenu {
  rt::Sel op;
  rt::Object* receiver;
  const rt::Class* entryClass = rt::class_named("Menu1");
  const rt::Class* groupClass = rt::class_named("Menu");

  bool usable() const { return entryClass && groupClass; }
  // An entry whose choice opens its own list ("... "), appended to parent when one is given.
  rt::Object* opening(rt::Object* parent, const char* label) const {
    rt::Object* g =
        entryClass->perform(rt::sel<"str:selector:receiver:">, label, rt::Sel(rt::sel<"menuSelection:">), receiver).obj();
    if (g) g->perform(rt::sel<"dataObject:">, receiver);
    if (parent && g) parent->perform(rt::sel<"append:">, g);
    return g;
  }
  rt::Object* group(rt::Object* parent, const char* label) const {
    rt::Object* g = groupClass->perform(rt::sel<"str:">, label).obj();
    if (parent && g) parent->perform(rt::sel<"append:">, g);
    return g;
  }
  // A cell's entry; none without the cell.
  void cell(rt::Object* parent, const char* label, DataCell* c) const {
    if (!parent || !c) return;
    rt::Object* e = entryClass->perform(rt::sel<"str:">, label).obj();
    if (!e) return;
    e->perform(rt::sel<"selector:receiver:">, op, receiver);
    e->perform(rt::sel<"dataObject:">, static_cast<rt::Object*>(c));
    parent->perform(rt::sel<"append:">, e);
  }
};
