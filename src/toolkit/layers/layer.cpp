// The layer record, the tree (attaching, detaching, ordering, lookups), the geometry that moves a
// whole subtree, the life cycle and the notification broadcast.
#include "toolkit/layers/layer.h"

#include <algorithm>
#include <vector>

#include "runtime/archive/archive_checks.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/layers/layer_regions.h"

using rt::Object;
using rt::OrdCltn;
namespace lr = layer_regions;

// The root of the tree that announce walks and the area hangOff keeps layers within; both do
// nothing while it is null.
Layer* baseLayer = nullptr;

TS_CLASS(Layer, LayerMedium, "#SSiii@@i@@@@ii", rt::Archivable::yes,
         TS_FIELDS(backLayer_, frontLayers_, visible_, controller_, clipList_, updateClipList_, savedBackground_,
                   sharedWhenAttached_, dropped_),
         TS_FACTORY("attachTo:", newAttachedTo), TS_FACTORY("attachTo:at:", newAttachedToAt),
         TS_FACTORY("fromUser", newFromUser), TS_OP("initialize", initialize), TS_OP("delete", deleteLayer),
         TS_OP("freeFrontLayers", freeFrontLayers), TS_OP("sharedWhenAttached:", sharedWhenAttached),
         TS_OP("backLayer:", backLayer), TS_OP("backLayer", backLayer), TS_OP("addFrontLayer:", addFrontLayer),
         TS_OP("addFrontLayer:at:", addFrontLayer), TS_OP("attachTo:", attachTo), TS_OP("attachTo:at:", attachTo),
         TS_OP("removeFrontLayer:", removeFrontLayer), TS_OP("removeFromBackLayer", removeFromBackLayer),
         TS_OP("removeFrontLayers", removeFrontLayers), TS_OP("frontLayers", frontLayers),
         TS_OP("frontLayers:", frontLayers), TS_OP("returnFrontLayers", returnFrontLayers),
         TS_OP("firstFrontLayer", firstFrontLayer), TS_OP("lastFrontLayer", lastFrontLayer),
         TS_OP("hasFrontLayer:", hasFrontLayer), TS_OP("isRootLayer", isRootLayer), TS_OP("rootLayer", rootLayer),
         TS_OP("isBackLayer:", isBackLayer), TS_OP("isFrontLayer", isFrontLayer),
         TS_OP("commonBackLayer:", commonBackLayer), TS_OP("frontLayerContaining:", frontLayerContaining),
         TS_OP("frontLayerAt:", frontLayerAt), TS_OP("frontLayerCovering:", frontLayerCovering),
         TS_OP("firstFrontLayerCovering:", firstFrontLayerCovering),
         TS_OP("frontmostLayerCovering:", frontmostLayerCovering), TS_OP("origin:", origin),
         TS_OP("extent:", extent), TS_OP("offset", offset), TS_OP("offset:", offset),
         TS_OP("backLayerMovedBy:", backLayerMovedBy), TS_OP("displayBox", displayBox),
         TS_OP("asDisplayBox:", asDisplayBox), TS_OP("containsPt:", containsPt),
         TS_OP("defaultExtent", defaultExtent), TS_OP("borderWidth", borderWidth),
         TS_OP("insideColor", insideColor), TS_OP("hangOff:", hangOff), TS_OP("maxContentsArea", maxContentsArea),
         TS_OP("contentsQuad", contentsQuad), TS_OP("minMaxContentsX", minMaxContentsX),
         TS_OP("minMaxContentsY", minMaxContentsY), TS_OP("contentsStart", contentsStart),
         TS_OP("increaseUnitSize", increaseUnitSize), TS_OP("decreaseUnitSize", decreaseUnitSize),
         TS_OP("pageSize", pageSize), TS_OP("scrollContents:", scrollContents), TS_OP("notify:has:", notifyHas),
         TS_OP("processNotify:has:", processNotifyHas), TS_OP("clipListInvalidate:", clipListInvalidate),
         TS_OP("clipList", clipList), TS_OP("clipList:", clipList), TS_OP("computeClipList", computeClipList),
         TS_OP("computeClipList:", computeClipList), TS_OP("covers:", covers), TS_OP("coversList:", coversList),
         TS_OP("screenBounds", screenBounds), TS_OP("InitUpdateClipList", InitUpdateClipList),
         TS_OP("ClearUpdateClipList", ClearUpdateClipList), TS_OP("updateClipList", updateClipList),
         TS_OP("updateClipListInvalidate:", updateClipListInvalidate), TS_OP("visible", visible),
         TS_OP("setVisible:", setVisible), TS_OP("setVisibleFlag:", setVisibleFlag), TS_OP("show", show),
         TS_OP("erase", erase), TS_OP("menuVisible:", menuVisible), TS_OP("paintBackground", paintBackground),
         TS_OP("displayLayer", displayLayer), TS_OP("display", display), TS_OP("displayRect:", displayRect),
         TS_OP("displayWithin:", displayWithin), TS_OP("displayLayersInFrontOf:within:", displayLayersInFrontOf),
         TS_OP("repaint", repaint), TS_OP("repaint:", repaint),
         TS_OP("repairFrontLayers:within:", repairFrontLayers), TS_OP("displayMenu", displayMenu),
         TS_OP("saveBackground", saveBackground), TS_OP("restoreBackground", restoreBackground),
         TS_OP("printView", printView), TS_FACTORY("setMoveByCopying", setMoveByCopying),
         TS_FACTORY("setMoveByRedrawing", setMoveByRedrawing), TS_FACTORY("interactiveMove:", interactiveMove),
         TS_OP("moveTo:", moveTo), TS_OP("moveByRedrawing:anyDelta:", moveByRedrawing),
         TS_OP("moveByCopying:", moveByCopying), TS_OP("moveToFront", moveToFront),
         TS_OP("moveToBack", moveToBack), TS_OP("toFront", toFront), TS_OP("toBack", toBack),
         TS_OP("moveToBackLayerOffset:", moveToBackLayerOffset), TS_OP("backLayeroffset", backLayeroffset),
         TS_OP("defaultEchoBox", defaultEchoBox), TS_OP("moveFromUser", moveFromUser),
         TS_OP("toFrontAndMove", toFrontAndMove), TS_OP("sizeFromUser", sizeFromUser),
         TS_OP("fromUser", fromUser), TS_OP("processEvent", processEvent), TS_OP("controller", controller),
         TS_OP("controller:", controller), TS_OP("defaultController", defaultController), TS_OP("layer", layer),
         TS_OP("layer:", layer), TS_OP("controlStart", controlStart), TS_OP("controlTerminate", controlTerminate),
         TS_OP("rightButtonDown", rightButtonDown), TS_OP("rightButtonUp", rightButtonUp),
         TS_OP("middleButtonDown", middleButtonDown), TS_OP("middleButtonUp", middleButtonUp),
         TS_OP("leftButtonDown", leftButtonDown), TS_OP("leftButtonUp", leftButtonUp),
         TS_OP("cursorMove", cursorMove), TS_OP("keyboardEvent", keyboardEvent), TS_OP("keyboardUp", keyboardUp),
         TS_OP("enterWindowEvent", enterWindowEvent), TS_OP("leaveWindowEvent", leaveWindowEvent),
         TS_OP("cancelEvent", cancelEvent), TS_OP("interruptEvent", interruptEvent),
         TS_OP("timeoutEvent", timeoutEvent), TS_OP("mouseWheelEvent", mouseWheelEvent),
         TS_OP("unknownEvent", unknownEvent), TS_OP("exposeEvent", exposeEvent),
         TS_OP("resizeWindowEvent", resizeWindowEvent), TS_OP("isDropSource", isDropSource),
         TS_OP("isDropTarget", isDropTarget), TS_OP("willAcceptDropOf:at:", willAcceptDropOfAt),
         TS_OP("acceptDropOf:at:", acceptDropOfAt), TS_OP("dropOfferRemoved:", dropOfferRemoved),
         TS_OP("okToRemoveLayer:at:", okToRemoveLayerAt), TS_OP("removedLayer:at:", removedLayerAt),
         TS_OP("dragFromUser", dragFromUser), TS_OP("dropped", dropped));

// A layer starts as its own controller. terminate and checkArchived treat this self reference as
// the normal case.
Layer::Layer() { controller_ = this; }

Layer::Layer(rt::ArchiveInit) {}

// Reports a broken precondition and comes back, so the caller still has to leave by itself.
void Layer::contract(const char* text) { rt::report(this, "%s", text); }

// ---- creation and life cycle

Layer* Layer::newAttachedTo(const rt::Class* cls, Layer* back) {
  Layer* l = static_cast<Layer*>(cls->create());
  if (!back) {
    // The failure is reported, yet the new layer is still answered, without a back layer.
    l->contract("nil != aLayer ");
    return l;
  }
  back->addFrontLayer(l);
  return l;
}

Layer* Layer::newAttachedToAt(const rt::Class* cls, Layer* back, PT off) {
  Layer* l = newAttachedTo(cls, back);
  // Set after attaching, because an offset counts from the back layer's origin.
  if (back) l->offset(off);
  return l;
}

Layer* Layer::newFromUser(const rt::Class* cls) {
  Layer* l = static_cast<Layer*>(cls->create());
  l->fromUser();
  return l;
}

// Overwrites the links without detaching or freeing what they pointed to, so it is meant for a
// layer that holds nothing yet.
Layer* Layer::initialize() {
  visible_ = 0;
  backLayer_ = nullptr;
  frontLayers_ = nullptr;
  clipList_ = nullptr;
  updateClipList_ = nullptr;
  controller_ = defaultController();
  sharedWhenAttached_ = 0;
  dropped_ = 0;
  return this;
}

void Layer::terminate() {
  // Done first, while the box and the visible flag are intact: removeFrontLayer uses them to
  // invalidate the area this layer gives up.
  removeFromBackLayer();
  if (frontLayers_) {
    // Front layers are detached, not freed: whoever else holds them keeps them.
    for (uint32_t i = 0; i < frontLayers_->size(); ++i) {
      Layer* front = static_cast<Layer*>(frontLayers_->at(static_cast<int>(i)));
#ifndef NDEBUG
      // Ended while still listed here: it had forgotten this back layer (initialised again, say)
      // and so never took itself off. The shipped build would write into freed memory here.
      if (front->isReleased()) {
        rt::report(nullptr, "Class : |%s|\nMethod: |backLayer:|\nmessage sent to a freed object", front->name());
        continue;
      }
#endif
      // Through backLayer rather than by clearing the field, so that a layer with
      // sharedWhenAttached_ set also gives up the share it took when attached.
      front->backLayer(nullptr);
    }
    frontLayers_->free();
    frontLayers_ = nullptr;
  }
  // A layer that is its own controller must not free itself again while it is ending.
  if (controller_ && controller_ != this) controller_->free();
  controller_ = nullptr;
  lr::release(clipList_);
  clipList_ = nullptr;
  lr::release(updateClipList_);
  updateClipList_ = nullptr;
  if (savedBackground_) savedBackground_->free();
  savedBackground_ = nullptr;
  LayerMedium::terminate();
}

Layer* Layer::deleteLayer() {
  erase();
  // Has to come before free, since terminate merely detaches front layers and would leave them
  // alive.
  freeFrontLayers();
  free();
  return nullptr;
}

// Ends the front layers that nobody else holds, with their own front layers in turn, and detaches
// the shared ones. It sorts them in a first pass and frees in a second, so the list is gone before
// the first layer ends.
Layer* Layer::freeFrontLayers() {
#ifndef NDEBUG
  // A layer kept by a pointer after its back layer ended it: the shipped build would read freed
  // memory here. Only the debug builds keep a released object's memory (in quarantine) to tell.
  if (isReleased()) {
    rt::report(nullptr, "Class : |%s|\nMethod: |freeFrontLayers|\nmessage sent to a freed object", name());
    return nullptr;
  }
#endif
  if (!frontLayers_) return this;
  std::vector<Layer*> doomed;
  for (uint32_t i = 0; i < frontLayers_->size(); ++i) {
    Layer* l = static_cast<Layer*>(frontLayers_->at(static_cast<int>(i)));
    // A count of 2 or more means another share is held, so the layer is cut loose instead;
    // backLayer may give up one share as it does so.
    if (l->shareCount() < 2)
      doomed.push_back(l);
    else
      l->backLayer(nullptr);
  }
  OrdCltn* old = frontLayers_;
  frontLayers_ = nullptr;
  old->free();
  for (Layer* l : doomed) {
    // The collection is gone, so the layer must not look for itself in it when it ends.
    l->backLayer_ = nullptr;
    // Goes down before freeing, because the layer's own terminate would just detach what lies in
    // front of it.
    l->freeFrontLayers();
    l->free();
  }
  return this;
}

const char* Layer::checkArchived() {
  // Answers the text of the first problem found, null when the links hold. The back layers come
  // first: rootLayer and isBackLayer stop at a null back layer, so a ring of them would never end.
  if (const char* why = rt::archived_chain_error(this, [](Object* o) -> Object* {
        return o->isKindOf(staticClass()) ? static_cast<Layer*>(o)->backLayer_ : nullptr;
      }))
    return why;
  // A layer frees its controller when it ends, so controllers that are layers controlling each
  // other in a ring would free one another without end (a layer its own controller is the rule).
  if (const char* why = rt::archived_chain_error(this, [](Object* o) -> Object* {
        auto* l = o->isKindOf(staticClass()) ? static_cast<Layer*>(o) : nullptr;
        // Self control ends the chain here and so is not taken for a ring.
        return l && l->controller_ != l ? l->controller_ : nullptr;
      }))
    return why;
  // The class of the members is checked before the next test, whose function casts each one to
  // Layer, as the rest of the code does.
  if (const char* why = rt::archived_members_error(frontLayers_, staticClass())) return why;
  return rt::archived_fronts_error(this, frontLayers_, [](Object* o) { return static_cast<Layer*>(o)->backLayer_; });
}

void Layer::disownLinks() {
  LayerMedium::disownLinks();
  if (backLayer_) backLayer_->notOwner();
}

Layer* Layer::sharedWhenAttached(int flag) {
  sharedWhenAttached_ = flag;
  return this;
}

// Sets this side of the link; the list on the other side is kept by addFrontLayer and
// removeFrontLayer. With sharedWhenAttached_ set, going from null to a layer takes a share and
// going back to null gives it up, provided another remains. A change straight from one layer to
// another leaves the count alone.
Layer* Layer::backLayer(Layer* layer) {
  Layer* before = backLayer_;
  backLayer_ = layer;
  if (sharedWhenAttached_) {
    if (!before && layer)
      shared();
    else if (before && !layer && shareCount() > 1)
      free();
  }
  return this;
}

// ---- tree

Layer* Layer::addFrontLayer(Layer* l) {
  if (!l) {
    contract("nil != aLayer ");
    return this;
  }
  // Either case would close a ring of back layers, and the walks up the tree would not end.
  if (l == this || l == backLayer_) {
    error("Layer recursion");
    return this;
  }
  // A front layer names this one as its back layer: no search of a long list for a new layer.
  if (frontLayers_ && l->backLayer_ == this && frontLayers_->contains(l)) return this;
  // Made with the first front layer, so a null list has to be read as an empty one.
  if (!frontLayers_) frontLayers_ = rt::make<OrdCltn>();
  // Must come before the new link is set: afterwards it would take the layer out of the very list
  // it is joining. It also invalidates the clip lists where the layer was under its old back
  // layer.
  l->removeFromBackLayer();
  // The end of the list is the front, so a newly attached layer lies over its siblings.
  frontLayers_->add(l);
  l->backLayer(this);
  // A visible newcomer covers part of what lies behind it, so clip lists touching its box are out
  // of date. A hidden one covers nothing.
  if (l->visible_) clipListInvalidate(l->displayBox());
  return this;
}

Layer* Layer::addFrontLayer(Layer* l, PT off) {
  addFrontLayer(l);
  if (l) l->offset(off);
  return this;
}

Layer* Layer::attachTo(Layer* back) {
  if (!back) {
    contract("nil != aLayer ");
    return this;
  }
  back->addFrontLayer(this);
  return this;
}

Layer* Layer::attachTo(Layer* back, PT off) {
  attachTo(back);
  // Tested again because the call above returns normally after reporting a null back layer.
  if (back) offset(off);
  return this;
}

Layer* Layer::removeFrontLayer(Layer* l) {
  if (!l) {
    contract("nil != aLayer ");
    return nullptr;
  }
  if (!frontLayers_) return nullptr;
  // The front-most first: emptying a long list from its end stays linear.
  const uint32_t n = frontLayers_->size();
  if (n && frontLayers_->at(int(n - 1)) == l)
    frontLayers_->removeAt(int(n - 1));
  else
    frontLayers_->remove(l);
  // backLayer frees only while more than one share is held, so the layer can still be used in the
  // lines below.
  l->backLayer(nullptr);
  if (l->visible_) clipListInvalidate(l->displayBox());
  return l;
}

Layer* Layer::removeFromBackLayer() {
  if (backLayer_) backLayer_->removeFrontLayer(this);
  return this;
}

Layer* Layer::removeFrontLayers() {
  erase();
  if (frontLayers_) frontLayers_->emptyYourself();
  return this;
}

// Takes over the given list and frees the previous one, unless they are the same. The back links
// of the layers in either list stay as they are.
Layer* Layer::frontLayers(OrdCltn* layers) {
  if (frontLayers_ && frontLayers_ != layers) frontLayers_->free();
  frontLayers_ = layers;
  return this;
}

// Hands the list to the caller, who owns it from here on. The layers in it still name this one as
// their back layer.
OrdCltn* Layer::returnFrontLayers() {
  OrdCltn* c = frontLayers_;
  frontLayers_ = nullptr;
  return c;
}

Layer* Layer::firstFrontLayer() const { return frontLayerAtIndex(0); }

Layer* Layer::lastFrontLayer() const {
  uint32_t n = frontLayerCount();
  return n ? frontLayerAtIndex(n - 1) : nullptr;
}

int Layer::hasFrontLayer(Layer* l) const { return frontLayers_ && frontLayers_->contains(l) ? 1 : 0; }

Layer* Layer::rootLayer() {
  Layer* l = this;
  while (l->backLayer_) l = l->backLayer_;
  return l;
}

int Layer::isBackLayer(Layer* l) const {
  for (Layer* b = backLayer_; b; b = b->backLayer_)
    if (b == l) return 1;
  return 0;
}

// Checks the whole way up: this layer must be last in its back layer's list, and so must each back
// layer in its own. A root layer answers 1.
int Layer::isFrontLayer() {
  if (!backLayer_) return 1;
  if (!backLayer_->frontLayers_) {
    contract("nil != layers ");
    return 0;
  }
  return backLayer_->lastFrontLayer() == this && backLayer_->isFrontLayer() ? 1 : 0;
}

// Finds the nearest layer behind both. The search starts at the back layer, so for a layer and one
// of its own front layers the answer is the layer behind the two, not the first of them.
Layer* Layer::commonBackLayer(Layer* l) {
  if (!l) return nullptr;
  for (Layer* b = backLayer_; b; b = b->backLayer_)
    if (l->isBackLayer(b)) return b;
  return nullptr;
}

// Walks from the last index down, so where siblings overlap the front one is found.
Layer* Layer::frontLayerContaining(PT p) {
  for (uint32_t i = frontLayerCount(); i-- > 0;) {
    Layer* l = frontLayerAtIndex(i);
    if (l->outsideContainsPt(p)) return l;
  }
  return nullptr;
}

// Follows the point forward level by level until no front layer contains it. The answer is this
// layer itself when none does, even for a point outside it.
Layer* Layer::frontLayerAt(PT p) {
  Layer* l = this;
  while (Layer* f = l->frontLayerContaining(p)) l = f;
  return l;
}

Layer* Layer::frontLayerCovering(RectList* area) {
  // This layer has to cover the area itself before any front layer is considered; otherwise the
  // answer is null.
  if (!frontLayerCount() || !coversList(area)) return nullptr;
  for (uint32_t i = frontLayerCount(); i-- > 0;) {
    Layer* l = frontLayerAtIndex(i);
    if (l->coversList(area)) return l;
  }
  return nullptr;
}

// Searches from the rear, so it differs from frontLayerCovering when several front layers cover
// the area.
Layer* Layer::firstFrontLayerCovering(RectList* area) {
  if (!frontLayerCount() || !coversList(area)) return nullptr;
  for (uint32_t i = 0; i < frontLayerCount(); ++i) {
    Layer* l = frontLayerAtIndex(i);
    if (l->coversList(area)) return l;
  }
  return nullptr;
}

// Goes forward as frontLayerAt does, but answers null when not even this layer covers the area.
Layer* Layer::frontmostLayerCovering(RectList* area) {
  if (!coversList(area)) return nullptr;
  Layer* l = this;
  while (Layer* f = l->frontLayerCovering(area)) l = f;
  return l;
}

// ---- geometry

Quad* Layer::origin(PT p) {
  PT delta = pt_sub(p, origin());
  if (pt_isZero(delta)) return this;
  // Both the box being left and the box being entered are invalidated, so the first has to be
  // taken before the origin changes.
  if (visible_) clipListInvalidate(displayBox());
  LayerMedium::origin(p);
  if (visible_) clipListInvalidate(displayBox());
  // Front layers store absolute positions, so they have to be moved by the same delta to keep
  // their offsets.
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->backLayerMovedBy(delta);
  return this;
}

// Invalidates the old and the new box as origin does, but leaves the front layers alone: their
// positions hang on the origin, not on the size.
Quad* Layer::extent(PT e) {
  if (visible_) clipListInvalidate(displayBox());
  LayerMedium::extent(e);
  if (visible_) clipListInvalidate(displayBox());
  return this;
}

PT Layer::offset() {
  // Measured from the back layer's inside origin to this layer's outside corner: (100, 50) and
  // (110, 70) give an offset of (10, 20). A root layer has nothing to measure from and answers its
  // outside origin.
  if (!backLayer_) return outsideOrigin();
  return pt_sub(outsideOrigin(), backLayer_->origin());
}

Layer* Layer::offset(PT off) {
  outsideOrigin(backLayer_ ? pt_add(backLayer_->origin(), off) : off);
  return this;
}

Layer* Layer::backLayerMovedBy(PT delta) {
  moveBy(delta);
  return this;
}

RectList* Layer::displayBox() { return lr::box(outsideOrigin(), outsideExtent()); }

RectList* Layer::insideBox() { return lr::box(origin(), extent()); }

Quad* Layer::asDisplayBox(Quad* q) {
  q->origin(outsideOrigin());
  q->extent(outsideExtent());
  return q;
}

// A hidden layer contains no point.
int Layer::containsPt(PT p) { return visible_ ? LayerMedium::containsPt(p) : 0; }

// Passes the question back until a layer with a colour of its own answers; a root layer without
// one gives null.
Object* Layer::insideColor() { return backLayer_ ? backLayer_->insideColor() : nullptr; }

// Places this layer beside another within the base layer: centred below it, else above, else to
// the right, else to the left. When none of these has room it is centred on the other and set on
// the bottom edge, where it may cover it.
Layer* Layer::hangOff(Layer* other) {
  if (!other || !baseLayer) return this;
  int32_t bl = baseLayer->outsideLeft(), bt = baseLayer->outsideTop();
  int32_t br = baseLayer->outsideRight(), bb = baseLayer->outsideBottom();
  centerX(static_cast<int16_t>(other->centerX()));
  outsideTop(other->adjacentBottom());
  // With a top of 951 and a height of 100 the layer would end at 1050; if bb is 999, the place
  // above is tried.
  if (outsideBottom() > bb) {
    outsideBottom(other->adjacentTop());
    if (outsideTop() < bt) {
      // No room above or below: beside the other layer.
      centerY(static_cast<int16_t>(other->centerY()));
      outsideLeft(other->adjacentRight());
      if (outsideRight() > br) {
        outsideRight(other->adjacentLeft());
        if (outsideLeft() < bl) {
          centerX(static_cast<int16_t>(other->centerX()));
          outsideBottom(static_cast<int16_t>(bb));
          return this;
        }
      }
      // Beside the other layer the sides already fit, so just the vertical centring is corrected.
      // For a layer taller than the base, the top edge wins.
      if (outsideTop() < bt)
        outsideTop(static_cast<int16_t>(bt));
      else if (outsideBottom() > bb)
        outsideBottom(static_cast<int16_t>(bb));
      return this;
    }
  }
  // Above or below, the sideways centring may still overrun. The left edge is tested first, so a
  // layer that is too wide keeps its left side in view.
  if (outsideLeft() < bl)
    outsideLeft(static_cast<int16_t>(bl));
  else if (outsideRight() > br)
    outsideRight(static_cast<int16_t>(br));
  return this;
}

// ---- contents

namespace {
struct Span {
  int32_t l, t, r, b;
  void add(int32_t L, int32_t T, int32_t R, int32_t B) {
    l = std::min(l, L);
    t = std::min(t, T);
    r = std::max(r, R);
    b = std::max(b, B);
  }
};
}  // namespace

// The bounding box of every front layer's outside rectangle added to a start box, relative to the
// inside origin.
static Quad* contents_box(Layer* self, int32_t l, int32_t t, int32_t r, int32_t b) {
  // The start box is part of the result even when there are no front layers. With an inside origin
  // of x = 10, a front layer from 40 to 89 adds 30 to 79.
  Span s{l, t, r, b};
  int32_t ox = self->left(), oy = self->top();
  for (uint32_t i = 0; i < self->frontLayerCount(); ++i) {
    Layer* f = self->frontLayerAtIndex(i);
    s.add(f->outsideLeft() - ox, f->outsideTop() - oy, f->outsideRight() - ox, f->outsideBottom() - oy);
  }
  // A new Quad at each call.
  return Quad::newOriginCorner(Quad::staticClass(), pt_make(s.l, s.t), pt_make(s.r, s.b));
}

// Starts from the inside itself, with an inclusive corner, so the area is not smaller than what
// the layer shows.
Quad* Layer::maxContentsArea() { return contents_box(this, 0, 0, width() - 1, height() - 1); }

// Starts from the single point (0, 0), so the layer's own size does not count and an empty layer
// gives just that point.
Quad* Layer::contentsQuad() { return contents_box(this, 0, 0, 0, 0); }

// Packs a range into a point: x holds the minimum and y the maximum, both relative to the left
// edge. With the inside from 100 to 299 and a front layer from 80 to 350, the answer is (-20,
// 250).
PT Layer::minMaxContentsX() {
  int32_t lo = left(), hi = right();
  for (uint32_t i = 0; i < frontLayerCount(); ++i) {
    Layer* f = frontLayerAtIndex(i);
    lo = std::min<int32_t>(lo, f->outsideLeft());
    hi = std::max<int32_t>(hi, f->outsideRight());
  }
  return pt_make(lo - left(), hi - left());
}

PT Layer::minMaxContentsY() {
  int32_t lo = top(), hi = bottom();
  for (uint32_t i = 0; i < frontLayerCount(); ++i) {
    Layer* f = frontLayerAtIndex(i);
    lo = std::min<int32_t>(lo, f->outsideTop());
    hi = std::max<int32_t>(hi, f->outsideBottom());
  }
  return pt_make(lo - top(), hi - top());
}

Layer* Layer::scrollContents(PT delta) {
  // Moves the front layers while this layer stays, so their offsets change by delta. Dependents
  // are told after the repaint, when the new positions are in place.
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->moveBy(delta);
  repaint();
  changed(rt::sel<"scrollContents:">);
  return this;
}

// ---- notifications

Layer* Layer::notifyHas(Layer* l, int32_t code) {
  // Front layers hear of it before the layer itself. walked_before reproduces this order for
  // announce, so the two have to change together.
  for (uint32_t i = 0; i < frontLayerCount(); ++i) frontLayerAtIndex(i)->notifyHas(l, code);
  processNotifyHas(l, code);
  return this;
}

// Does nothing by default. A class that overrides it also needs a NotifiedLayer, because announce
// normally calls just the layers registered that way.
Layer* Layer::processNotifyHas(Layer*, int32_t) { return this; }

namespace {

// The layers that act on notifications, as their NotifiedLayer made them known. Never freed: a
// layer may end after the program's static objects.
std::vector<const Layer::NotifiedLayer*>& notified_layers() {
  static auto* all = new std::vector<const Layer::NotifiedLayer*>;
  return *all;
}

// The front-layer indexes from the root down to a layer, false when some back layer does not list
// the layer it leads to (the tree's links disagree: only the walk itself then tells who is reached).
// A layer whose chain of back layers ends elsewhere than at the root is not in the tree: path empty,
// reached false.
bool path_from_root(Layer* root, Layer* l, std::vector<uint32_t>* path, bool* reached) {
  path->clear();
  // Collected from the layer upward and then reversed: the first front layer of the root's third
  // one gives {2, 0}, and the root itself an empty path.
  for (; l != root; l = l->backLayer()) {
    Layer* back = l->backLayer();
    if (!back) {
      *reached = false;
      // True because the links do not contradict each other; the layer is merely outside the tree.
      return true;
    }
    rt::OrdCltn* fronts = back->frontLayers();
    const int at = fronts ? fronts->offsetOf(l) : -1;
    if (at < 0) return false;
    path->push_back(uint32_t(at));
  }
  std::reverse(path->begin(), path->end());
  *reached = true;
  return true;
}

// Whether a comes before b in the walk: front layers in their order, each before its back layer.
bool walked_before(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // The first differing index decides, so {1} comes before {2, 0}. When one path begins the other,
  // the longer belongs to a layer further forward and goes first: {2, 0} before {2}. Equal paths
  // give false, as sorting requires.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i];
  return a.size() > b.size();
}

}  // namespace

Layer::NotifiedLayer::NotifiedLayer(Layer* layer) : layer_(layer) { notified_layers().push_back(this); }

// A copy does not take over the original's layer, but is listed all the same, since the destructor
// expects to find it. While its layer is null, announce uses the full walk.
Layer::NotifiedLayer::NotifiedLayer(const NotifiedLayer&) : layer_(nullptr) { notified_layers().push_back(this); }

Layer::NotifiedLayer::~NotifiedLayer() {
  auto& all = notified_layers();
  all.erase(std::find(all.begin(), all.end(), this));
}

// Notifies the registered layers in the order a notifyHas walk from the base layer would reach
// them, without visiting the rest of the tree. All positions are worked out before the first layer
// is told, because an answer may change the tree.
void Layer::announce(int32_t code) {
  if (!baseLayer) return;
  const auto& all = notified_layers();
  if (all.empty()) return;
  struct Reached {
    std::vector<uint32_t> path;
    const NotifiedLayer* token;
  };
  std::vector<Reached> reached;
  std::vector<uint32_t> path;
  for (const NotifiedLayer* t : all) {
    bool in = false;
    // One unusable entry is enough to fall back on the full walk. Nobody has been told yet at this
    // point, so no layer hears the notice twice.
    if (!t->layer() || !path_from_root(baseLayer, t->layer(), &path, &in)) {
      baseLayer->notifyHas(this, code);
      return;
    }
    // Layers outside the tree are left out, as the walk would not meet them either.
    if (in) reached.push_back({path, t});
  }
  if (reached.size() > 1)
    std::stable_sort(reached.begin(), reached.end(),
                     [](const Reached& a, const Reached& b) { return walked_before(a.path, b.path); });
  // The list called all is a live reference, so the search below sees entries removed during this
  // loop. Layers registered in the meantime are not told, since reached is already fixed.
  for (const Reached& r : reached)
    // One that an earlier one's answer ended is not reached any more.
    if (std::find(all.begin(), all.end(), r.token) != all.end()) r.token->layer()->processNotifyHas(this, code);
}
