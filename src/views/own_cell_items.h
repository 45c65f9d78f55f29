// Items of cells that a window configuration holds itself (the video monitor's and the report's
// buttons and controls). No tree holds those cells, so the file keeps no client for their items:
// an item names its cell by the window's prefix and the cell's label, and the window binds it
// again when it engages its clients, and lets go of it before its cells are freed.
#pragma once
#include <functional>

class Config;
#include <cstdint>

#include "runtime/selector.h"

namespace rt {
class IdArray;
class Object;
class OrdCltn;
}  // namespace rt

namespace own_cells {

// Keeps the first `keep` slots of the array (made when missing); every cell past them is freed.
rt::IdArray* trimmed(rt::IdArray* a, uint32_t keep);
// The menu entries (menuWithSelector:receiver:) of the list's cells in slot order, the empty
// ones left out; nil when there are none.
rt::OrdCltn* menu_entries(rt::Sel op, rt::Object* receiver, rt::IdArray* list);
// The cell a menu entry (or its menu node) carries as its data object; nil for none.
rt::Object* cell_of_entry(rt::Object* entry);
// The cell's label; empty for anything that is not a parameter cell.
const char* label_of(rt::Object* cell);
// A new item configuration of the cell for the master configuration, its path the prefix and the
// cell's label; nil when the cell names no configuration class.
Config* item_for(rt::Object* cell, Config* master, const char* prefix);
// Gives every front configuration of the window without a client whose path starts with the
// prefix the cell that byLabel answers for the rest of the path, and registers it there.
void bind_items(Config* window, const char* prefix, const std::function<rt::Object*(const char*)>& byLabel);
// Every front configuration showing a cell for which isOwn answers true lets go of it.
void unbind_items(Config* window, const std::function<bool(rt::Object*)>& isOwn);

}  // namespace own_cells
