// The share bookkeeping the map managers do on the cells they hand to their clients.
#pragma once
#include "runtime/ord_cltn.h"

namespace manager_shares {

// One more share of every cell of the list.
inline void share_each(rt::OrdCltn* list) {
  for (uint32_t i = 0; list && i < list->size(); ++i) list->at(static_cast<int>(i))->shared();
}

// Gives up the manager's share of each cell someone else shares too; the rest is left to its tree.
inline void free_shared(rt::OrdCltn* list) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* c = list->at(static_cast<int>(i));
    if (c->shareCount() > 1) c->free();
  }
}

}  // namespace manager_shares
