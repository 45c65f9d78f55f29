// What every layer is as a display medium: an outside rectangle (the inside rectangle plus any
// border a subclass draws around it), conversion between layer-relative and absolute points, and
// drawing primitives in layer-relative coordinates that are translated and forwarded to the
// current display medium. Also the plain and the double border of bordered layers.
//
// Bordered subclasses override exactly outsideOrigin, outsideExtent and their two setters; every
// other outside operation goes through those four, so it follows the override.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_medium.h"

class LayerMedium;

class LayerMedium : public DispMedium {
  TS_OBJECT(LayerMedium)
 public:
  LayerMedium() = default;
  using Quad::extent;
  using Quad::origin;

  // ---- the outside rectangle
  virtual PT outsideOrigin() const { return origin(); }
  virtual PT outsideExtent() const { return extent(); }
  virtual LayerMedium* outsideOrigin(PT p);
  virtual LayerMedium* outsideExtent(PT e);

  PT outsideCorner() const;
  PT outsideBottomRight() const { return outsideCorner(); }
  PT outsideTopLeft() const { return outsideOrigin(); }
  PT outsideTopCenter() const;
  PT outsideTopRight() const;
  PT outsideCenterLeft() const;
  PT outsideCenter() const;
  PT outsideCenterRight() const;
  PT outsideBottomLeft() const;
  PT outsideBottomCenter() const;
  int16_t outsideLeft() const { return pt_x(outsideOrigin()); }
  int16_t outsideTop() const { return pt_y(outsideOrigin()); }
  int16_t outsideRight() const { return pt_x(outsideCorner()); }
  int16_t outsideBottom() const { return pt_y(outsideCorner()); }
  int16_t outsideWidth() const { return pt_x(outsideExtent()); }
  int16_t outsideHeight() const { return pt_y(outsideExtent()); }
  // The first column or row outside the outside rectangle.
  int16_t adjacentLeft() const override;
  int16_t adjacentTop() const override;
  int16_t adjacentRight() const override;
  int16_t adjacentBottom() const override;
  int outsideContainsPt(PT p);
  int outsideContainsRect(Quad* q);

  // ---- moving the outside rectangle so that the named point lands on the argument
  LayerMedium* outsideTopLeft(PT p);
  LayerMedium* outsideTopCenter(PT p);
  LayerMedium* outsideTopRight(PT p);
  LayerMedium* outsideCenterLeft(PT p);
  LayerMedium* outsideCenter(PT p);
  LayerMedium* outsideCenterRight(PT p);
  LayerMedium* outsideBottomLeft(PT p);
  LayerMedium* outsideBottomCenter(PT p);
  LayerMedium* outsideBottomRight(PT p);
  LayerMedium* outsideLeft(int16_t x);
  LayerMedium* outsideTop(int16_t y);
  LayerMedium* outsideRight(int16_t x);
  LayerMedium* outsideBottom(int16_t y);
  // ---- resizing it
  LayerMedium* outsideCorner(PT p);
  LayerMedium* outsideWidth(int16_t w);
  LayerMedium* outsideHeight(int16_t h);

  // ---- coordinates (relative to the inside origin)
  PT asRelative(PT p) const;
  PT asAbsolute(PT p) const;
  virtual PT defaultExtent() const { return pt_make(50, 50); }

  // ---- drawing-surface locks on the current medium
  LayerMedium* lock();
  DispMedium* lock(Quad* area) override;
  DispMedium* unlock() override;

  // ---- primitives: layer-relative points, forwarded to the current medium
  DispMedium* drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType,
                                                         int32_t rule, Quad* clip) override;
  DispMedium* drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border,
                                                                      int32_t edgeColor, int32_t insideColor,
                                                                      int32_t rule, Quad* clip) override;
  DispMedium* drawCircleRadiusColorIndexRuleClipBy(PT center, int16_t radius, int32_t color, int32_t rule,
                                                   Quad* clip) override;
  DispMedium* drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule, Quad* clip,
                                                  void* mask) override;
  DispMedium* readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) override;
  DispMedium* copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) override;
  DispMedium* fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) override;
  DispMedium* fillPatternOfSizeAtSizeRuleClipBy(void* pattern, PT patternSize, PT at, PT size, int32_t rule,
                                                Quad* clip) override;
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object* font, int32_t foreground,
                                                                  int32_t background, int32_t rule,
                                                                  Quad* clip) override;
  // A layer cannot be drawn onto another medium: a fatal object error.
  LayerMedium* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                 PT offset) override;

  // ---- borders, painted on the current medium inside the outside rectangle
  // color paints the four bands (displayAt:size:rule:clipBy:on:); nothing for a width of 0 or less.
  LayerMedium* drawBorderColor(int16_t width, DispObject* color);
  // The bands, then from width 3 on an outline of the outside rectangle and one around the inside
  // rectangle in lineColor's colorIndex.
  LayerMedium* drawDoubleBorderColorLineColor(int16_t width, DispObject* color, rt::Object* lineColor);

 private:
  // A layer-relative point in the coordinates of the current medium.
  PT toMedium(PT p) const;
  void outline(PT a, PT b, int32_t color, Quad* clip);
};
