// Small image controls: Fixture, an image gadget that performs its action on its client when a
// mouse button is released over it, and Fixture2, an image button that performs it at once on a
// press of any mouse button (the arrow buttons of the scroll bars, which then run their own
// repeat loops). Both hold a share of their image.
#pragma once
#include "runtime/owners.h"
#include "toolkit/layers/border_layer.h"

class BitMap;

class Fixture : public BorderLayer {
  TS_OBJECT(Fixture)
 public:
  Fixture() = default;
  explicit Fixture(rt::ArchiveInit a) : BorderLayer(a) {}
  static Fixture* create(const rt::Class* cls);
  // A gadget showing a share of the image, sized to it within the border.
  static Fixture* createInterfaceFor(const rt::Class* cls, BitMap* image);
  Fixture* initialize() override;
  rt::Object* client() const { return client_; }
  Fixture* client(rt::Object* c);
  rt::Sel action() const { return action_; }
  Fixture* action(rt::Sel op);
  BitMap* bitMap() const { return image_; }
  // Takes a share of the image and lets go of the one held before.
  Fixture* bitMap(BitMap* image);
  // Performs the action on the client when both are set.
  Fixture* activate();
  Layer* displayLayer() override;
  int leftButtonDown() override { return press(); }
  int middleButtonDown() override { return press(); }
  int rightButtonDown() override { return press(); }
  void terminate() override;

 protected:
  // Follows the press until every button is up; acts when released inside.
  virtual int press();

 private:
  rt::Watch<rt::Object> client_;  // served, not owned (a scroll bar its arrows stand on)
  rt::Sel action_;
  BitMap* image_ = nullptr;
};

class Fixture2 : public Fixture {
  TS_OBJECT(Fixture2)
 public:
  Fixture2() = default;
  explicit Fixture2(rt::ArchiveInit a) : Fixture(a) {}
  static Fixture2* create(const rt::Class* cls);
  Fixture2* initialize() override;

 protected:
  int press() override;
};
