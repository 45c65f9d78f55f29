/*
 * Passes button events on to a client object and tracks the area that its front layers take up.
 * Button methods go through forward, which sends the client the matching "From:" message with this
 * layer as argument. Geometry changes of front layers arrive in updateBecause, which has
 * checkContentsArea recompute the area and notify this layer's dependents.
 */
#include "toolkit/layers/opaque_layer.h"

#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"

TS_CLASS(OpaqueLayer, BorderLayer, TS_BORDER_LAYER_DESC "@@ii", rt::Archivable::yes,
         TS_FIELDS(contentsArea_, client_, doEventTransfers_, contentsNotifyOff_), TS_OP("getClient", getClient),
         TS_OP("setClient:", setClient), TS_OP("doEventTransfers:", doEventTransfers),
         TS_OP("leftButtonDown", leftButtonDown), TS_OP("leftButtonUp", leftButtonUp),
         TS_OP("middleButtonDown", middleButtonDown), TS_OP("middleButtonUp", middleButtonUp),
         TS_OP("rightButtonDown", rightButtonDown), TS_OP("rightButtonUp", rightButtonUp),
         TS_OP("leftButtonDownFrom:", leftButtonDownFrom), TS_OP("leftButtonUpFrom:", leftButtonUpFrom),
         TS_OP("middleButtonDownFrom:", middleButtonDownFrom), TS_OP("middleButtonUpFrom:", middleButtonUpFrom),
         TS_OP("rightButtonDownFrom:", rightButtonDownFrom), TS_OP("rightButtonUpFrom:", rightButtonUpFrom),
         TS_OP("checkContentsArea", checkContentsArea), TS_OP("contentsAreaChanged", contentsAreaChanged),
         TS_OP("update:because:", updateBecause));

OpaqueLayer::OpaqueLayer() {
  Quad::origin(kPtUnset);
  contentsArea_ = Quad::newOriginExtent(Quad::staticClass(), 0, 0);
}

void OpaqueLayer::terminate() {
  // Front layers that outlive this one must not keep it as a dependent, or their next change would
  // be reported to a freed object.
  if (rt::OrdCltn* front = frontLayers()) front->elementsPerform(rt::sel<"removeDependent:">, rt::Value(this));
  if (contentsArea_) contentsArea_->free();
  contentsArea_ = nullptr;
  BorderLayer::terminate();
}

// Restoring the reference gave the layer a share of its client, which it does not own.
void OpaqueLayer::disownLinks() {
  BorderLayer::disownLinks();
  if (client_) client_->notOwner();
}

OpaqueLayer* OpaqueLayer::setClient(rt::Object* client) {
  if (!client || client == this) {
    // A refused client leaves the previous one in place.
    rt::report(this, "bad object");
    return this;
  }
  client_ = client;
  return this;
}

OpaqueLayer* OpaqueLayer::doEventTransfers(int flag) {
  doEventTransfers_ = flag;
  return this;
}

// Sends only when the transfer flag is exactly 1 and the client answers the message. The result is
// 1 even when nothing was sent, so the event still counts as handled.
int OpaqueLayer::forward(rt::Sel op) {
  if (client_ && doEventTransfers_ == 1 && client_->respondsTo(op)) client_->perform(op, rt::Value(this));
  return 1;
}

int OpaqueLayer::leftButtonDown() {
  forward(rt::sel<"leftButtonDownFrom:">);
  // A drop source also needs the plain Layer press handling; the client has been told by then.
  if (isDropSource()) Layer::leftButtonDown();
  return 1;
}
int OpaqueLayer::leftButtonUp() { return forward(rt::sel<"leftButtonUpFrom:">); }
int OpaqueLayer::middleButtonDown() { return forward(rt::sel<"middleButtonDownFrom:">); }
int OpaqueLayer::middleButtonUp() { return forward(rt::sel<"middleButtonUpFrom:">); }
int OpaqueLayer::rightButtonDown() { return forward(rt::sel<"rightButtonDownFrom:">); }
int OpaqueLayer::rightButtonUp() { return forward(rt::sel<"rightButtonUpFrom:">); }

OpaqueLayer* OpaqueLayer::checkContentsArea() {
  Quad* c = maxContentsArea();
  if (!c) return this;
  if (!contentsArea_->boundsEqualTo(c)) {
    contentsArea_->setBoundsTo(c);
    // The flag silences only the message. The new area is already stored, so a change made while
    // it is set is not announced later by an unchanged check.
    if (!contentsNotifyOff_) changed(rt::sel<"contentsAreaChanged">);
  }
  // The rectangle from maxContentsArea belongs to this method; its bounds were copied, so it is
  // freed on both paths.
  c->free();
  return this;
}

void OpaqueLayer::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  Layer* l = sender && sender->isKindOf(Layer::staticClass()) ? static_cast<Layer*>(sender) : nullptr;
  if (!l || !hasFrontLayer(l)) return;
  if (aspect == rt::sel<"free">) {
    l->removeDependent(this);
  } else if (aspect == rt::sel<"origin:"> || aspect == rt::sel<"extent:">) {
    rt::OrdCltn* d = dependents();
    // Without dependents the area is not recomputed here, so contentsArea() can be out of date
    // until checkContentsArea is called.
    if (d && d->size() > 0) checkContentsArea();
  }
}
