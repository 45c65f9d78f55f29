// A displayable object: a rectangle that can draw itself into a rectangle of a display medium.
// Only what the layer geometry needs so far: the highlight flag, the display rule and the drawing
// entry that concrete classes (colours, patterns, bitmaps) supply.
#pragma once
#include <cstdint>

#include "toolkit/quad.h"

class DispMedium;

class DispObject : public Quad {
  TS_OBJECT(DispObject)
 public:
  DispObject() = default;

  // "new": an instance of the receiving class, then initialize.
  static DispObject* create(const rt::Class* cls);

  virtual DispObject* initialize();
  DispObject* highlight();
  DispObject* unHighlight();
  int32_t isHighlighted() const { return highlighted_; }
  // The raster rule the object draws with: 3, plain copy, on this colour display.
  virtual int32_t rule() const { return 3; }

  // Draws the receiver into the rectangle (at, size) of a medium, limited by the clip list. Every
  // concrete display object supplies it.
  virtual DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on);

 private:
  int32_t highlighted_ = 0;
};
