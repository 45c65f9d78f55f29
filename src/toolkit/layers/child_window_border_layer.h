// A child-window layer with a border the toolkit draws around its window: plain, double-lined or
// shaded to look raised or sunken. Its inside colour also fills the window's background. Unlike a
// plain child-window layer it covers its outside rectangle, so redrawing within it starts here.
#pragma once
#include "toolkit/layers/child_window_layer.h"

class DispObject;

class MSBorderLayer : public MSWinLayer {
  TS_OBJECT(MSBorderLayer)
 public:
  // Starts with the standard inside and border colours of a framed layer.
  MSBorderLayer();
  explicit MSBorderLayer(rt::ArchiveInit a) : MSWinLayer(a) {}

  PT outsideOrigin() const override;
  PT outsideExtent() const override;
  LayerMedium* outsideOrigin(PT p) override;
  LayerMedium* outsideExtent(PT e) override;
  using MSWinLayer::outsideExtent;
  using MSWinLayer::outsideOrigin;

  int16_t borderWidth() override { return borderWidth_; }
  // The inside rectangle stays; the outside one grows or shrinks.
  MSBorderLayer* borderWidth(int16_t w);
  rt::Object* insideColor() override { return insideColor_; }
  DispObject* borderColor() const { return borderColor_; }
  // Each keeps a copy of the colour; an equal colour keeps the copy already held.
  MSBorderLayer* insideColor(DispObject* c);
  MSBorderLayer* borderColor(DispObject* c);
  int looks3D() const { return looks3D_; }
  MSBorderLayer* looks3D(int flag);
  int appearsNear() const { return appearsNear_; }
  MSBorderLayer* appearsNear(int flag);

  int covers(Quad* r) override;
  int coversList(RectList* list) override;
  int outsideContainsPt(PT p);
  MSBorderLayer* highlight();
  MSBorderLayer* unHighlight();
  Layer* paintBackground() override;
  MSBorderLayer* drawShadow();
  void terminate() override;

 private:
  static void keepCopy(DispObject*& slot, DispObject* c);

  int16_t borderWidth_ = 0;
  DispObject* borderColor_ = nullptr;
  DispObject* insideColor_ = nullptr;
  int32_t looks3D_ = 1;
  int32_t appearsNear_ = 1;
};
