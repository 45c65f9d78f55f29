/*
 * Brings an optional layer into line with its lock bit, making at most one change per call.
 */
#include "toolkit/layers/attached_layer.h"

#include "runtime/object.h"

void toggleAttachedLayer(rt::Object** slot, uint32_t flags, rt::Sel factory_selector, uint32_t bit,
                         rt::Object* factory, rt::Object* parent, int* changed) {
  if (!parent || !slot) return;
  const bool locked = (flags & bit) != 0;
  if (*slot && locked) {
    (*slot)->free();
    *slot = nullptr;
    if (changed) *changed = 1;
  } else if (!*slot && !locked && factory) {
    rt::Object* layer = factory->perform(factory_selector).obj();
    // A factory that yields nothing leaves the slot empty, so the next call tries again.
    if (!layer) return;
    layer->perform(rt::sel<"attachTo:">, parent);
    *slot = layer;
    // The flag is only ever set, so the caller clears it first and may pass the same one to
    // several calls.
    if (changed) *changed = 1;
  }
}
