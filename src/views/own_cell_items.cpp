/*
 * Manages arrays of parameter cells and the front configurations that show those cells. item_for
 * writes the prefix and the cell's label into an item's path; bind_items later cuts the prefix off
 * again to look the cell up, and unbind_items undoes both halves of that binding. No state is kept
 * here between calls: the array, the window and the lookup functions all come from the caller.
 */
#include "views/own_cell_items.h"

#include <cstring>
#include <string>

#include "model/cells/config.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"

namespace own_cells {

rt::IdArray* trimmed(rt::IdArray* a, uint32_t keep) {
  if (!a) return rt::IdArray::create(rt::IdArray::staticClass(), keep);
  // A short enough array is just set to keep slots. A longer one is replaced and freed, so the
  // caller must go on with the returned array and drop its old pointer.
  if (a->capacity() <= keep) return a->capacity(keep);
  rt::IdArray* fresh = rt::IdArray::create(rt::IdArray::staticClass(), keep);
  for (uint32_t i = 0; i < a->capacity(); ++i) {
    rt::Object* o = a->at(i);
    if (i < keep) fresh->atPut(i, o);
    else if (o) o->free();
  }
  a->free();
  return fresh;
}

rt::OrdCltn* menu_entries(rt::Sel op, rt::Object* receiver, rt::IdArray* list) {
  rt::OrdCltn* entries = nullptr;
  for (uint32_t i = 0; list && i < list->capacity(); ++i) {
    rt::Object* cell = list->at(i);
    if (!cell || !cell->isKindOf(ParamCell::staticClass())) continue;
    if (rt::Object* entry = static_cast<ParamCell*>(cell)->menuWithSelectorReceiver(op, receiver)) {
      if (!entries) entries = rt::make<rt::OrdCltn>();
      entries->add(entry);
    }
  }
  return entries;
}

rt::Object* cell_of_entry(rt::Object* entry) {
  if (!entry) return nullptr;
  // An entry that answers menu is unwrapped to its node first; any other entry is taken to be the
  // node itself.
  rt::Object* node = entry->respondsTo(rt::sel<"menu">) ? entry->perform(rt::sel<"menu">).obj() : entry;
  return node && node->respondsTo(rt::sel<"dataObject">) ? node->perform(rt::sel<"dataObject">).obj() : nullptr;
}

const char* label_of(rt::Object* cell) {
  return cell && cell->isKindOf(ParamCell::staticClass()) ? static_cast<ParamCell*>(cell)->labelSTR() : "";
}

Config* item_for(rt::Object* cell, Config* master, const char* prefix) {
  const rt::Class* cls = cell && cell->respondsTo(rt::sel<"configClass">) ? cell->perform(rt::sel<"configClass">).cls()
                                                                           : nullptr;
  Config* made = cls ? Config::createInterfaceFor(cls, cell, master) : nullptr;
  if (made) made->clientPathNameSTR((std::string(prefix) + label_of(cell)).c_str());
  return made;
}

void bind_items(Config* window, const char* prefix, const std::function<rt::Object*(const char*)>& byLabel) {
  rt::OrdCltn* fronts = window ? window->frontConfigs() : nullptr;
  const size_t n = std::strlen(prefix);
  for (uint32_t i = 0; fronts && i < fronts->size(); ++i) {
    auto* f = static_cast<Config*>(fronts->at(static_cast<int>(i)));
    const char* path = f->clientPathNameSTR();
    // Skipping items that have a client keeps a second call from registering them twice. With the
    // prefix "cam." the path "cam.Gain" passes and byLabel is asked for "Gain".
    if (f->client() || !path || std::strncmp(path, prefix, n) != 0) continue;
    if (rt::Object* cell = byLabel(path + n)) {
      f->client(cell);
      cell->addDependent(f);
    }
  }
}

void unbind_items(Config* window, const std::function<bool(rt::Object*)>& isOwn) {
  rt::OrdCltn* fronts = window ? window->frontConfigs() : nullptr;
  for (uint32_t i = 0; fronts && i < fronts->size(); ++i) {
    auto* f = static_cast<Config*>(fronts->at(static_cast<int>(i)));
    if (f->client() && isOwn(f->client())) {
      // The cell is reached through the item's client, so the item is deregistered before that
      // pointer is cleared.
      f->client()->removeDependent(f);
      f->client(nullptr);
    }
  }
}

}  // namespace own_cells
