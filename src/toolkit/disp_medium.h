// A display object that can itself be drawn on: the screen, off-screen images and the layers.
// The drawing primitives take medium coordinates and a clip list (a chain of rectangles walked
// through next); a medium draws once per rectangle of the list. This base draws nothing: each
// concrete medium supplies the primitives.
#pragma once
#include <cstdint>

#include "toolkit/disp_object.h"

class DispMedium : public DispObject {
  TS_OBJECT(DispMedium)
 public:
  DispMedium() = default;

  // A plain medium clips to its whole rectangle.
  virtual Quad* clipList() { return this; }
  // Drawing-surface locks; a plain medium only accepts them.
  virtual DispMedium* lock(Quad* area);
  virtual DispMedium* unlock();

  // "drawLineFrom:to:colorIndex:": line type 1 with the medium's own rule and clip list.
  DispMedium* drawLineFromToColorIndex(PT from, PT to, int32_t color);

  virtual DispMedium* drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType,
                                                                 int32_t rule, Quad* clip);
  virtual DispMedium* drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border,
                                                                              int32_t edgeColor, int32_t insideColor,
                                                                              int32_t rule, Quad* clip);
  virtual DispMedium* drawCircleRadiusColorIndexRuleClipBy(PT center, int16_t radius, int32_t color, int32_t rule,
                                                           Quad* clip);
  // image and mask are the medium's image records; from is the point inside the image.
  virtual DispMedium* drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule,
                                                          Quad* clip, void* mask);
  virtual DispMedium* readImageAtSizeIntoAt(PT at, PT size, void* image, PT into);
  virtual DispMedium* copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule);
  virtual DispMedium* fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip);
  virtual DispMedium* fillPatternOfSizeAtSizeRuleClipBy(void* pattern, PT patternSize, PT at, PT size, int32_t rule,
                                                        Quad* clip);
  virtual DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                          rt::Object* font, int32_t foreground,
                                                                          int32_t background, int32_t rule,
                                                                          Quad* clip);
};
