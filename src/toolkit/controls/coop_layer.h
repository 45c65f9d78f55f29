// A layer that hands its drawing, clicks, cursor and scrolling to an owner through operation
// names, and answers the contents protocol (contents area, start, unit sizes) from what the owner
// set. Each scroll also goes on to a vertical or a horizontal companion layer (a ruler beside a
// view scrolls with it).
#pragma once
#include "toolkit/layers/border_layer.h"

class Cursor;

class CoopLayer : public BorderLayer {
  TS_OBJECT(CoopLayer)
 public:
  CoopLayer() = default;
  explicit CoopLayer(rt::ArchiveInit a) : BorderLayer(a) {}
  static CoopLayer* newFrom(const rt::Class* cls, rt::Object* owner);
  CoopLayer* initialize() override;

  rt::Object* owner() const { return owner_; }
  CoopLayer* controlSelector(rt::Sel s);
  CoopLayer* controlSelector2(rt::Sel s);
  CoopLayer* updateSelector(rt::Sel s);
  CoopLayer* scrollContentsSelector(rt::Sel s);
  CoopLayer* cursor(rt::Object* c);
  PT contentsStart() const { return contentsStart_; }
  CoopLayer* contentsStart(PT p);
  PT increaseUnitSize() const { return increaseUnitSize_; }
  PT decreaseUnitSize() const { return decreaseUnitSize_; }
  // These two answer the value held before.
  PT increaseUnitSize(PT p);
  PT decreaseUnitSize(PT p);
  Layer* verticalScrollClient() const { return verticalScrollClient_; }
  Layer* horizontalScrollClient() const { return horizontalScrollClient_; }
  Layer* verticalScrollClient(Layer* l);
  Layer* horizontalScrollClient(Layer* l);
  // A copy of the stored area (the caller frees it), or the plain layer's answer.
  Quad* maxContentsArea();
  // Takes ownership of the quad; a quad of the same bounds as the stored one changes nothing.
  CoopLayer* maxContentsArea(Quad* q);
  Layer* displayLayer() override;
  CoopLayer* redisplay();
  CoopLayer* scrollContents(PT delta);
  int leftButtonDown() override;
  int middleButtonDown() override;
  int cursorMove() override;
  CoopLayer* clear() { return this; }
  void terminate() override;

 private:
  rt::Object* owner_ = nullptr;
  rt::Sel controlSelector_;
  rt::Sel controlSelector2_;
  rt::Sel updateSelector_;
  rt::Sel scrollContentsSelector_;
  rt::Object* cursor_ = nullptr;
  PT increaseUnitSize_ = 0;
  PT decreaseUnitSize_ = 0;
  PT contentsStart_ = 0;
  Layer* horizontalScrollClient_ = nullptr;
  Layer* verticalScrollClient_ = nullptr;
  Quad* maxContentsArea_ = nullptr;
};
