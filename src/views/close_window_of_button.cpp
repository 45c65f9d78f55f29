/*
 * Closes the standard window of the pressed button by walking the cell's dependents and testing
 * each button item against the pointer.
 */
#include "views/close_window_of_button.h"

#include "runtime/ord_cltn.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/geometry/rect_list.h"
#include "views/item_configs.h"

namespace {

// Whether one rectangle of the visible area holds the spot.
bool visibleAt(RectList* area, Quad* spot) {
  for (RectList* r = area; r; r = r->next())
    if (r->Quad::containsRect(spot)) return true;
  return false;
}

}  // namespace

void closeWindowOfButton(rt::Object* cell) {
  if (!cell) return;
  rt::OrdCltn* deps = cell->dependents();
  if (!deps) return;
  const PT p = EventQ::origin();
  Quad* spot = Quad::newOriginExtent(nullptr, p, pt_make(1, 1));
  for (uint32_t i = 0; i < deps->size(); ++i) {
    rt::Object* d = deps->at(static_cast<int>(i));
    if (!d || !d->is<ActVwCfg>()) continue;
    auto* button = static_cast<Config*>(d);
    rt::Object* item = button->view();
    if (!item || !item->is<Layer>() || !static_cast<Layer*>(item)->containsPt(p)) continue;
    Config* back = button->backConfig();
    if (!back || !back->is<StdVwCfg>()) continue;
    // Lying under the pointer isn't enough, as another window may cover the item there; its
    // visible area must hold the 1 by 1 spot.
    if (!visibleAt(static_cast<Layer*>(item)->clipList(), spot)) continue;
    if (rt::Object* window = back->view()) window->perform(rt::sel<"close">);
    // Stops at once, since closing can change the list of dependents being walked.
    break;
  }
  spot->free();
}
