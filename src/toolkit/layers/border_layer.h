// The opaque layer with a frame: a border of a given width around its inside rectangle (plain,
// double-lined or shaded to look raised or sunken), an optional one-pixel selection ring, and the
// inside filled with a colour. The border lies outside the inside rectangle, so the outside
// geometry (origin less the border, extent plus twice the border) is what layout code places.
#pragma once
#include "toolkit/layers/layer.h"

class DispObject;

class BorderLayer : public Layer {
  TS_OBJECT(BorderLayer)
 public:
  // The initial values: a one-pixel raised border and the shared frame colours.
  BorderLayer();
  explicit BorderLayer(rt::ArchiveInit a) : Layer(a) {}

  BorderLayer* initialize() override;
  void terminate() override;
  const char* checkArchived() override;

  int16_t borderWidth() override { return borderWidth_; }
  // Invalidates the clip lists over the display box when the layer is visible.
  virtual BorderLayer* borderWidth(int16_t w);
  // Each colour setter keeps its own copy; a colour equal to the one held keeps the held copy.
  rt::Object* insideColor() override;
  BorderLayer* insideColor(DispObject* c);
  DispObject* borderColor() const { return borderColor_; }
  BorderLayer* borderColor(DispObject* c);
  DispObject* selectionColor() const { return selectionColor_; }
  BorderLayer* selectionColor(DispObject* c);
  // Plain colour indexes in place of colour objects (a solid colour of that index).
  int32_t insideColorIndex() const;
  BorderLayer* insideColorIndex(int32_t index);
  int32_t borderColorIndex() const;
  BorderLayer* borderColorIndex(int32_t index);

  int looks3D() const { return looks3D_; }
  BorderLayer* looks3D(int flag);
  int appearsNear() const { return appearsNear_; }
  BorderLayer* appearsNear(int flag);
  int selected() const { return selected_; }
  BorderLayer* selected(int flag);

  PT outsideOrigin() const override;
  PT outsideExtent() const override;
  LayerMedium* outsideOrigin(PT p) override;
  LayerMedium* outsideExtent(PT e) override;
  using Layer::outsideExtent;
  using Layer::outsideOrigin;
  int outsideContainsPt(PT p);

  int covers(Quad* r) override;
  int coversList(RectList* list) override;
  BorderLayer* highlight();
  BorderLayer* unHighlight();
  Layer* paintBackground() override;
  BorderLayer* drawShadow();

 private:
  void setInitialValues();
  static void keepCopy(DispObject*& slot, DispObject* c);

  int16_t borderWidth_ = 1;
  DispObject* borderColor_ = nullptr;
  DispObject* insideColor_ = nullptr;
  DispObject* selectionColor_ = nullptr;
  int32_t looks3D_ = 1;
  int32_t appearsNear_ = 1;
  int32_t selected_ = 0;
};

// The archive description of BorderLayer, which every subclass's description starts with.
#define TS_BORDER_LAYER_DESC "#SSiii@@i@@@@iis@@@iii"
