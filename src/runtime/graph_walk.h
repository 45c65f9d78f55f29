// Walks the object references of an object: its '@' fields (in structures and arrays too) and
// its indexed elements. Class references and blocks are not objects and are not walked.
#pragma once
#include "runtime/class.h"

namespace rt::detail {

template <class F>
void visit_slot_refs(const Slot& slot, void* base, F& f) {
  auto* p = static_cast<char*>(slot.decl->slot(base));
  for (uint32_t k = 0; k < slot.decl->count; ++k) {
    char* v = p + size_t(k) * slot.decl->stride;
    if (slot.letter == '{') {
      for (const Slot& m : slot.members) visit_slot_refs(m, v, f);
    } else if (slot.letter == '@' && slot.decl->type->kind == FieldKind::Ref) {
      f(static_cast<void*>(v), *slot.decl->type);
    }
  }
}

// Calls f(slot address, type) for every object reference of o, in archive order.
template <class F>
void visit_refs(Object* o, F&& f) {
  const Class* c = o->isA();
  for (const Slot& s : c->slots()) visit_slot_refs(s, o, f);
  if (const Slot* es = c->elementSlot(); es && es->decl->type->kind == FieldKind::Ref) {
    ElementView ev = o->archiveElements();
    auto* base = static_cast<char*>(ev.base);
    for (uint32_t i = 0; base && i < ev.count; ++i)
      f(static_cast<void*>(base + size_t(i) * es->decl->stride), *es->decl->type);
  }
}

}  // namespace rt::detail
