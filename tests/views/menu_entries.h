// A menu written out as text for the tests of cell and item menus: each entry's text, with its
// submenu's entries in brackets ("Name [Rename ..., Identify ...]").
#pragma once
#include <string>

#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"

inline std::string menu_entries(Menu* m) {
  std::string out = m->str();
  rt::OrdCltn* kids = m->children();
  if (!kids || kids->size() == 0) return out;
  out += " [";
  for (uint32_t i = 0; i < kids->size(); ++i)
    out += (i ? ", " : "") + menu_entries(static_cast<Menu*>(kids->at(int(i))));
  return out + "]";
}
