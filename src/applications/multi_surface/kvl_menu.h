// The cells of a wavelength-tuning application found by what a user sees of them, and its data-set
// menus built from a tree of titles.
#pragma once
#include <vector>

#include "model/cells/data_cell.h"
#include "runtime/selector.h"

// The first cell of the tree under root, depth first, with that label (or of that class).
DataCell* kvl_labelled(DataCell* root, const char* label);
DataCell* kvl_of_class(DataCell* root, const char* cls);
DataCell* kvl_with_ident(DataCell* root, const char* ident);

// An entry shows its cell; a submenu holds entries; an opener is an entry that shows its cell
// through the asking window's own selection ("menuSelection:" with the window as data object) and
// holds entries too. An entry without its cell is left out, and so is a submenu left empty.
struct KvlMenuNode {
  const char* title;
  DataCell* cell;
  std::vector<KvlMenuNode> items;
  bool opener;
};
// The menu of the node, or nil when it has nothing to show.
rt::Object* kvl_menu_node(const KvlMenuNode& n, rt::Sel op, rt::Object* receiver);
