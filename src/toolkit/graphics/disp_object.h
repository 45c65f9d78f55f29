// A displayable object: a rectangle that can draw itself into a rectangle of a display medium.
// Concrete classes (colours, patterns, text, cursors, media) supply the one drawing primitive;
// the convenience forms fill in the object's own origin, extent and rule and draw on the current
// medium (the screen, or the image a pop-up renders into) through that medium's clip list.
#pragma once
#include <cstdint>

#include "toolkit/geometry/quad.h"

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

  // On the current medium with its clip list unless one is given; nil without a current medium.
  DispObject* display();
  DispObject* displayAt(PT at);
  DispObject* displayAtRule(PT at, int32_t rule);
  DispObject* displayAtSize(PT at, PT size);
  DispObject* displayAtClipBy(PT at, Quad* clip);
  DispObject* displayAtSizeRule(PT at, PT size, int32_t rule);
  DispObject* displayAtSizeClipBy(PT at, PT size, Quad* clip);
  DispObject* displayAtRuleClipBy(PT at, int32_t rule, Quad* clip);

 private:
  int32_t highlighted_ = 0;
};
