// An optional sub-layer that a window shows while one bit of its lock flags is clear.
#pragma once
#include <cstdint>

#include "runtime/selector.h"

namespace rt {
class Object;
}

// Without a parent nothing happens. A present layer is freed when the bit is set in flags (the
// slot becomes empty); an absent one is made when the bit is clear, by performing the factory
// selector on the factory, and attached to the parent. *changed is set when either happened.
void toggleAttachedLayer(rt::Object** slot, uint32_t flags, rt::Sel factory_selector, uint32_t bit,
                         rt::Object* factory, rt::Object* parent, int* changed);
