/*
 * Passes drawing, presses and scrolling to an owner by performing operation names that the owner
 * has set, and does nothing for a name that is unset. A display request performs the update
 * operation, and the owner can call redisplay to get the border layer's own drawing. A scroll goes
 * to the owner first and then to at most one companion layer, picked by the direction of the
 * movement. The stored contents area is the one object freed here; owner, cursor and companions
 * are only pointed to, so they must outlive their use.
 */
#include "toolkit/controls/coop_layer.h"

#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/geometry/quad.h"

TS_CLASS(CoopLayer, BorderLayer, TS_BORDER_LAYER_DESC "@****@iii@@@", rt::Archivable::yes,
         TS_FIELDS(owner_, controlSelector_, controlSelector2_, updateSelector_, scrollContentsSelector_, cursor_,
                   increaseUnitSize_, decreaseUnitSize_, contentsStart_, horizontalScrollClient_,
                   verticalScrollClient_, maxContentsArea_),
         TS_FACTORY("newFrom:", newFrom), TS_OP("controlSelector:", controlSelector),
         TS_OP("controlSelector2:", controlSelector2), TS_OP("updateSelector:", updateSelector),
         TS_OP("scrollContentsSelector:", scrollContentsSelector), TS_OP("cursor:", cursor),
         TS_OP("contentsStart", contentsStart), TS_OP("contentsStart:", contentsStart),
         TS_OP("increaseUnitSize", increaseUnitSize), TS_OP("increaseUnitSize:", increaseUnitSize),
         TS_OP("decreaseUnitSize", decreaseUnitSize), TS_OP("decreaseUnitSize:", decreaseUnitSize),
         TS_OP("verticalScrollClient", verticalScrollClient), TS_OP("verticalScrollClient:", verticalScrollClient),
         TS_OP("horizontalScrollClient", horizontalScrollClient),
         TS_OP("horizontalScrollClient:", horizontalScrollClient), TS_OP("maxContentsArea", maxContentsArea),
         TS_OP("maxContentsArea:", maxContentsArea), TS_OP("redisplay", redisplay),
         TS_OP("scrollContents:", scrollContents), TS_OP("clear", clear));

CoopLayer* CoopLayer::newFrom(const rt::Class* cls, rt::Object* owner) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* c = o && o->is<CoopLayer>() ? static_cast<CoopLayer*>(o) : nullptr;
  if (!c) return nullptr;
  c->initialize();
  // Set after initialize, which clears the owner.
  c->owner_ = owner;
  return c;
}

CoopLayer* CoopLayer::initialize() {
  BorderLayer::initialize();
  owner_ = nullptr;
  controlSelector_ = controlSelector2_ = updateSelector_ = scrollContentsSelector_ = rt::Sel();
  cursor_ = nullptr;
  increaseUnitSize_ = decreaseUnitSize_ = pt_make(5, 5);
  contentsStart_ = 0;
  horizontalScrollClient_ = verticalScrollClient_ = nullptr;
  maxContentsArea_ = nullptr;
  return this;
}

CoopLayer* CoopLayer::controlSelector(rt::Sel s) {
  controlSelector_ = s;
  return this;
}
CoopLayer* CoopLayer::controlSelector2(rt::Sel s) {
  controlSelector2_ = s;
  return this;
}
CoopLayer* CoopLayer::updateSelector(rt::Sel s) {
  updateSelector_ = s;
  return this;
}
CoopLayer* CoopLayer::scrollContentsSelector(rt::Sel s) {
  scrollContentsSelector_ = s;
  return this;
}
CoopLayer* CoopLayer::cursor(rt::Object* c) {
  cursor_ = c;
  return this;
}
CoopLayer* CoopLayer::contentsStart(PT p) {
  contentsStart_ = p;
  return this;
}
PT CoopLayer::increaseUnitSize(PT p) {
  const PT old = increaseUnitSize_;
  increaseUnitSize_ = p;
  return old;
}
PT CoopLayer::decreaseUnitSize(PT p) {
  const PT old = decreaseUnitSize_;
  decreaseUnitSize_ = p;
  return old;
}
Layer* CoopLayer::verticalScrollClient(Layer* l) {
  Layer* old = verticalScrollClient_;
  verticalScrollClient_ = l;
  return old;
}
Layer* CoopLayer::horizontalScrollClient(Layer* l) {
  Layer* old = horizontalScrollClient_;
  horizontalScrollClient_ = l;
  return old;
}

Quad* CoopLayer::maxContentsArea() {
  if (!maxContentsArea_) return Layer::maxContentsArea();
  return static_cast<Quad*>(maxContentsArea_->copy());
}

// Null is ignored, so an area once set can be replaced but not removed through this call. Passing
// a second quad with the same origin and extent frees that quad and sends no change notice.
// Otherwise the notice goes out after the field is replaced, so a reader that reacts to it gets
// the new area.
CoopLayer* CoopLayer::maxContentsArea(Quad* q) {
  rt::Owned<Quad> given(q);  // the layer's from here: kept, or freed when it changes nothing
  if (!given) return this;
  if (maxContentsArea_ && maxContentsArea_->origin() == q->origin() && maxContentsArea_->extent() == q->extent())
    return this;
  if (maxContentsArea_) maxContentsArea_->free();
  maxContentsArea_ = given.release();
  changed(rt::sel<"maxContentsArea">);
  return this;
}

Layer* CoopLayer::displayLayer() {
  if (owner_ && updateSelector_) owner_->perform(updateSelector_);
  return this;
}

// Names the base class on purpose: going through this class's displayLayer would perform the
// update operation again, and an owner that calls redisplay from that operation would never
// return.
CoopLayer* CoopLayer::redisplay() {
  BorderLayer::displayLayer();
  return this;
}

// A delta of (0, 5) goes to the vertical companion and (5, 0) to the horizontal one, while (3, 4)
// reaches the owner alone. A zero delta fits both tests; the early return gives it to the vertical
// companion if there is one. A companion of this class forwards in its turn, so companions must
// not be linked in a circle.
CoopLayer* CoopLayer::scrollContents(PT delta) {
  if (owner_ && scrollContentsSelector_) owner_->perform(scrollContentsSelector_, rt::Value::point(uint32_t(delta)));
  if (verticalScrollClient_ && pt_x(delta) == 0) {
    verticalScrollClient_->perform(rt::sel<"scrollContents:">, rt::Value::point(uint32_t(delta)));
    return this;
  }
  if (horizontalScrollClient_ && pt_y(delta) == 0)
    horizontalScrollClient_->perform(rt::sel<"scrollContents:">, rt::Value::point(uint32_t(delta)));
  return this;
}

// Answers 1 only when an operation was performed; 0 tells the caller that the press was not taken.
int CoopLayer::leftButtonDown() {
  if (!owner_ || !controlSelector_) return 0;
  owner_->perform(controlSelector_);
  return 1;
}

int CoopLayer::middleButtonDown() {
  if (!owner_ || !controlSelector2_) return 0;
  owner_->perform(controlSelector2_);
  return 1;
}

int CoopLayer::cursorMove() {
  if (!cursor_) return 0;
  cursor_->perform(rt::sel<"beCursor">);
  return 1;
}

void CoopLayer::terminate() {
  if (maxContentsArea_) maxContentsArea_->free();
  maxContentsArea_ = nullptr;
  BorderLayer::terminate();
}
