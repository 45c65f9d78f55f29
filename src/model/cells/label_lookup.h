// The label-path look-up of cells ("lookupCellViaLabelCltn:curIndex:maxIndex:failIndex:") as a
// by-name operation: settings files and scripts reach it by name with the labels, the current
// and last index, and the address of the failure index as a record pointer (or nil).
#pragma once
#include <cstdint>

#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

namespace cells {

// For the look-up by identifier path ("lookupCell:"): where the path's first part ends (at its
// '/' or at its end) when that part is `ident` exactly, else null. A look-up asks every cell of a
// list in turn, and most differ in their first characters: compared in place, without measuring
// the part and the identifier first.
inline const char* path_part_is(const char* path, const char* ident) {
  while (*path && *path != '/' && *path == *ident) ++path, ++ident;
  if (*ident || (*path && *path != '/')) return nullptr;
  return path;
}

template <class Cell>
rt::Value lookup_via_labels_by_name(rt::Object* self, rt::Sel, const rt::Value* args) {
  rt::Object* list = args[0].obj();
  if (!list || !list->isKindOf(rt::OrdCltn::staticClass())) return rt::Value();
  auto* fail = args[3].kind() == rt::Value::Kind::Ptr ? static_cast<int32_t*>(args[3].ptr()) : nullptr;
  return rt::Value(static_cast<Cell*>(self)->lookupCellViaLabelCltn(
      static_cast<rt::OrdCltn*>(list), int32_t(args[1].integer()), int32_t(args[2].integer()), fail));
}

}  // namespace cells

#define TS_LABEL_LOOKUP_OP(Cell)                                                                 \
  ::rt::OpDef {                                                                                  \
    "lookupCellViaLabelCltn:curIndex:maxIndex:failIndex:", 4, &::cells::lookup_via_labels_by_name<Cell>, \
        nullptr                                                                                  \
  }
