/*
 * Keeps a controller and its layer pointing at each other when the link changes, and registers the
 * event operations the class answers. The factory calls create the object, reset it through
 * initialize and, for layer:, go on to link it. Linking asks both the old and the new layer for
 * their controller through perform, so either side may start the change.
 */
#include "toolkit/events/transparent_controller.h"

#include "runtime/class_def.h"

using rt::sel;

TS_CLASS(TransCtlr, rt::Object, "#SS@i", rt::Archivable::yes, TS_FIELDS(layer_, unused_),
         TS_OP("initialize", initialize), TS_OP("layer", layer), TS_OP("layer:", layer),
         TS_OP("leftButtonDown", leftButtonDown), TS_OP("middleButtonDown", middleButtonDown),
         TS_OP("rightButtonDown", rightButtonDown), TS_OP("leftButtonUp", leftButtonUp),
         TS_OP("middleButtonUp", middleButtonUp), TS_OP("rightButtonUp", rightButtonUp),
         TS_OP("cursorMove", cursorMove), TS_OP("keyboardEvent", keyboardEvent), TS_OP("keyboardUp", keyboardUp),
         TS_OP("exposeEvent", exposeEvent), TS_OP("resizeWindowEvent", resizeWindowEvent),
         TS_OP("unknownEvent", unknownEvent), TS_OP("leaveWindowEvent", leaveWindowEvent),
         TS_OP("enterWindowEvent", enterWindowEvent), TS_OP("cancelEvent", cancelEvent),
         TS_OP("interruptEvent", interruptEvent), TS_OP("timeoutEvent", timeoutEvent),
         TS_OP("mouseWheelEvent", mouseWheelEvent), TS_FACTORY("new", create), TS_FACTORY("layer:", createForLayer));

TransCtlr* TransCtlr::create(const rt::Class* cls) {
  if (!cls) cls = staticClass();
  rt::Object* o = cls->create();
  if (!o) return nullptr;
  return static_cast<TransCtlr*>(o)->initialize();
}

TransCtlr* TransCtlr::createForLayer(const rt::Class* cls, rt::Object* layer) {
  TransCtlr* c = create(cls);
  return c ? c->layer(layer) : nullptr;
}

TransCtlr* TransCtlr::initialize() {
  layer_ = nullptr;
  unused_ = 0;
  return this;
}

TransCtlr* TransCtlr::layer(rt::Object* newLayer) {
  rt::Object* old = layer_;
  // The old layer is told to let go only while it still names this controller, so one that has
  // since taken another controller is left alone.
  if (newLayer != old && old && old->perform(sel<"controller">).obj() == this) {
    // A layer frees the controller it lets go of: a share held across the hand-over keeps this
    // controller alive for its new layer.
    shared();
    old->perform(sel<"controller:">, static_cast<rt::Object*>(nullptr));
    // When the old layer kept its share, give back the one taken here; otherwise it passes on.
    if (shareCount() > 1) notOwner();
  }
  // Set before the new layer is told, so a call back from it finds the link in place; the layer is
  // not told when it already names this controller.
  layer_ = newLayer;
  if (newLayer && newLayer->perform(sel<"controller">).obj() != this) newLayer->perform(sel<"controller:">, this);
  return this;
}

void TransCtlr::disownLinks() {
  rt::Object::disownLinks();
  if (layer_) layer_->notOwner();
}
