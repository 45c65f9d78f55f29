/*
 * Shows a bitmap in a bordered layer and performs an action on a client when pressed. The two
 * classes share creation, drawing and the image reference, and differ in timing: Fixture acts when
 * the button is released inside it, Fixture2 as soon as it is pressed.
 */
#include "toolkit/controls/fixture.h"

#include "runtime/class_def.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/resources/bit_map.h"

TS_CLASS(Fixture, BorderLayer, TS_BORDER_LAYER_DESC "@*@", rt::Archivable::yes,
         TS_FIELDS(client_, action_, image_), TS_FACTORY("new", create),
         TS_FACTORY("createInterfaceFor:", createInterfaceFor), TS_OP("client", client), TS_OP("client:", client),
         TS_OP("action", action), TS_OP("action:", action), TS_OP("bitMap", bitMap), TS_OP("bitMap:", bitMap),
         TS_OP("activate", activate));
TS_CLASS(Fixture2, Fixture, TS_BORDER_LAYER_DESC "@*@", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("new", create));

Fixture* Fixture::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* f = o && o->is<Fixture>() ? static_cast<Fixture*>(o) : nullptr;
  return f ? f->initialize() : nullptr;
}

Fixture* Fixture::createInterfaceFor(const rt::Class* cls, BitMap* image) {
  Fixture* f = create(cls);
  if (f && image) {
    f->bitMap(image);
    f->extent(image->extent());
  }
  return f;
}

Fixture* Fixture::initialize() {
  BorderLayer::initialize();
  borderWidth(1);
  client_ = nullptr;
  action_ = rt::Sel();
  image_ = nullptr;
  extent(pt_make(16, 16));
  return this;
}

Fixture* Fixture::client(rt::Object* c) {
  client_ = c;
  return this;
}
Fixture* Fixture::action(rt::Sel op) {
  action_ = op;
  return this;
}

Fixture* Fixture::bitMap(BitMap* image) {
  // The new image is retained before the old one is released, so setting the same image again
  // cannot drop its last reference in between.
  if (image) image->shared();
  if (image_) image_->free();
  image_ = image;
  return this;
}

Fixture* Fixture::activate() {
  if (client_ && action_) client_->perform(action_);
  return this;
}

Layer* Fixture::displayLayer() {
  if (image_) displayAt(image_, 0);
  return this;
}

int Fixture::press() {
  // Holds the caller until no mouse button is down, then tests the current event's position; a
  // release outside cancels the action, but the press still counts as handled.
  while (EventQ::anyButtonDown()) {
  }
  if (containsPt(eventq_current()->position)) activate();
  return 1;
}

void Fixture::terminate() {
  if (image_) image_->free();
  image_ = nullptr;
  BorderLayer::terminate();
}

Fixture2* Fixture2::create(const rt::Class* cls) {
  // Its own class is filled in here, because Fixture::create would turn null into a plain Fixture,
  // which the cast does not check.
  return static_cast<Fixture2*>(Fixture::create(cls ? cls : staticClass()));
}

Fixture2* Fixture2::initialize() {
  Fixture::initialize();
  borderWidth(2);
  appearsNear(1);
  extent(pt_make(16, 16));
  return this;
}

int Fixture2::press() {
  activate();
  return 1;
}
