#include "toolkit/controls/pointer_popup.h"

#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_event.h"

namespace {

constexpr int kGap = 8;         // pixels between the pointer and the popup
constexpr long kLeaveDistance = 40;

// The popup beside the pointer, on the side of the screen with more room.
void placeBesidePointer(Layer* layer, PT extent, PT pointer) {
  const int w = pt_x(extent), h = pt_y(extent);
  const int x = pt_x(pointer), y = pt_y(pointer);
  const bool leftOfPointer = x > w / 2 || (x == w / 2 && !(y < h / 2));
  if (leftOfPointer)
    layer->outsideRight(static_cast<int16_t>(x - kGap));
  else
    layer->outsideLeft(static_cast<int16_t>(x + kGap));
  if (y >= h / 2)
    layer->outsideBottom(static_cast<int16_t>(y - kGap));
  else
    layer->outsideTop(static_cast<int16_t>(y + kGap));
}

}  // namespace

void showPointerPopup(Layer* layer) {
  if (!layer) return;
  Cursor::push(Cursor::builtin(Cursor::kArrow));
  const PT start = gp_currentEvent.position;
  placeBesidePointer(layer, baseLayer ? baseLayer->extent() : pt_make(0, 0), start);
  layer->show();
  for (;;) {
    if (EventQ::readEvent() != kEvCursorMove) {
      EventQ::putEventBack();
      break;
    }
    const long dx = pt_x(gp_currentEvent.position) - pt_x(start);
    const long dy = pt_y(gp_currentEvent.position) - pt_y(start);
    if (dx * dx + dy * dy > kLeaveDistance * kLeaveDistance) break;
  }
  layer->erase();
  Cursor::pop();
}
