// Events, controllers and drag and drop. The current event goes to the frontmost visible layer
// under its point; that layer's controller performs the operation the event queue names for the
// event's type. A drag starts when the left button leaves a drop-source layer while held down.
#include "runtime/error_hook.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/platform/gp_event.h"

namespace lr = layer_regions;

namespace {
rt::Sel current_operation() {
  if (gp_currentEvent.operation) return rt::Sel(gp_currentEvent.operation);
  return EventQ::selAt(gp_currentEvent.type);
}
}  // namespace

int Layer::processEvent() {
  PT p = gp_currentEvent.position;
  if (!visible_) return 0;
  int32_t x = pt_x(p), y = pt_y(p);
  int32_t ox = outsideLeft(), oy = outsideTop();
  // The far edges belong to the neighbours, not to this layer.
  if (x < ox || x >= ox + outsideWidth() || y < oy || y >= oy + outsideHeight()) return 0;
  for (uint32_t i = frontLayerCount(); i-- > 0;)
    if (frontLayerAtIndex(i)->processEvent() == 1) return 1;
  return static_cast<int>(controller()->perform(current_operation()).integer());
}

rt::Object* Layer::controller() {
  if (!controller_) controller(defaultController());
  return controller_;
}

Layer* Layer::controller(rt::Object* c) {
  if (controller_ && controller_ != this && controller_ != c) controller_->free();
  controller_ = c;
  if (c && c != this && c->respondsTo(rt::sel<"layer">) && c->perform(rt::sel<"layer">).obj() != this)
    c->perform(rt::sel<"layer:">, this);
  return this;
}

Layer* Layer::controlStart() {
  if (backLayer_) backLayer_->controlStart();
  return this;
}

Layer* Layer::controlTerminate() {
  if (backLayer_) backLayer_->controlTerminate();
  return this;
}

int Layer::exposeEvent() {
  if (baseLayer) {
    RectList* r = lr::box(gp_currentEvent.position, gp_currentEvent.extent);
    baseLayer->displayWithin(r);
    lr::release(r);
  }
  return 1;
}

int Layer::resizeWindowEvent() {
  if (Display* d = current_display()) d->windowChanged();
  return 1;
}

int Layer::leftButtonDown() {
  if (!backLayer_) {
    contract("nil != [ self backLayer ] ");
    return 0;
  }
  dropped_ = 0;
  if (!isDropSource()) return 0;
  if (!backLayer_->okToRemoveLayerAt(this, origin())) return 0;
  while (EventQ::leftButtonDown()) {
    if (!containsPt(gp_currentEvent.position)) {
      dropped_ = dragFromUser();
      break;
    }
  }
  EventQ::putEventBack();
  return dropped_ ? 1 : 0;
}

int Layer::dragFromUser() {
  if (!baseLayer) {
    contract("nil != baseLayer ");
    return 0;
  }
  if (!backLayer_) {
    contract("nil != [ self backLayer ] ");
    return 0;
  }
  Layer* target = nullptr;
  Layer* offered = nullptr;  // the target found in an earlier pass
  PT at = 0;
  while (EventQ::leftButtonDown()) {
    Cursor::builtin(target ? Cursor::kMove : Cursor::kNoTarget)->beCursor();
    PT p = gp_currentEvent.position;
    target = nullptr;
    for (Layer* l = baseLayer->frontLayerAt(p); l; l = l->backLayer_) {
      if (l->isDropTarget() == 1 && l->willAcceptDropOfAt(this, p) == 1) {
        target = l;
        at = p;
        break;
      }
    }
    if (target) {
      if (offered && offered != target) offered->dropOfferRemoved(this);
      offered = target;
    }
  }
  EventQ::putEventBack();
  Cursor::builtin(Cursor::kArrow)->beCursor();
  if (!target) return 0;
  Layer* back = backLayer_;
  PT from = origin();
  removeFromBackLayer();
  back->removedLayerAt(this, from);
  target->acceptDropOfAt(this, at);
  return 1;
}
