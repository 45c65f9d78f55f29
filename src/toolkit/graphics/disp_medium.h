// A display object that can itself be drawn on: the screen, off-screen images and the layers.
// The drawing primitives take medium coordinates and a clip list (a chain of rectangles walked
// through next); a medium draws once per rectangle of the list, and a nil list draws nothing.
// Every concrete medium supplies the primitives; the convenience forms here fill in the defaults
// (the medium's own extent, rule and clip list, the text and background colours of the colour
// map at the time of the call, the default font) and call them.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_object.h"

struct windowId;

class DispMedium : public DispObject {
  TS_OBJECT(DispMedium)
 public:
  DispMedium() = default;

  // The platform window the medium draws on: none but the screen's.
  virtual struct windowId* windowRecord() const { return nullptr; }
  // A plain medium clips to its whole rectangle.
  virtual Quad* clipList() { return this; }
  // Drawing-surface brackets; a plain medium only accepts them.
  virtual DispMedium* lock(Quad* area);
  virtual DispMedium* unlock();
  DispMedium* lock() { return lock(this); }

  // ---- primitives
  // A medium shown on another medium copies its own pixels, from the offset on.
  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) override;
  virtual DispMedium* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                        PT offset);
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

  // ---- showing an object on this medium (its own origin, extent and rule unless given)
  DispMedium* display(DispObject* o);
  DispMedium* displayClipBy(DispObject* o, Quad* clip);
  DispMedium* displayAt(DispObject* o, PT at);
  DispMedium* displayAtRule(DispObject* o, PT at, int32_t rule);
  DispMedium* displayAtSize(DispObject* o, PT at, PT size);
  DispMedium* displayAtSizeRule(DispObject* o, PT at, PT size, int32_t rule);
  DispMedium* displayAtSizeRuleClipBy(DispObject* o, PT at, PT size, int32_t rule, Quad* clip);

  // ---- filling with an object: tiled in the object's extent, column by column; an object
  // without a natural size gets the whole rectangle at once. Nil (and draws nothing) for a nil
  // object or an object of no area.
  DispMedium* fillWith(DispObject* o);
  DispMedium* fillWithRule(DispObject* o, int32_t rule);
  DispMedium* fillWithAtSize(DispObject* o, PT at, PT size);
  DispMedium* fillWithAtSizeRule(DispObject* o, PT at, PT size, int32_t rule);
  DispMedium* fillWithAtSizeRuleClipBy(DispObject* o, PT at, PT size, int32_t rule, Quad* clip);

  DispMedium* fillColorIndex(int16_t color);
  DispMedium* fillColorIndexAtSize(int16_t color, PT at, PT size);
  DispMedium* fillColorIndexAtSizeRule(int16_t color, PT at, PT size, int32_t rule);
  DispMedium* fillPatternOfSize(void* pattern, PT patternSize);
  DispMedium* fillPatternOfSizeAtSize(void* pattern, PT patternSize, PT at, PT size);

  // Lines default to the text colour, line type 1 (solid), the own rule and clip list.
  DispMedium* drawLineFromTo(PT from, PT to);
  DispMedium* drawLineFromToRule(PT from, PT to, int32_t rule);
  DispMedium* drawLineFromToColorIndex(PT from, PT to, int32_t color);
  DispMedium* drawLineFromToLineType(PT from, PT to, int32_t lineType);
  // A circle's bounding box around its centre, border 1.
  DispMedium* drawEllipseRadiusEdgeColorIndexInsideColorIndex(PT center, int16_t radius, int32_t edgeColor,
                                                              int32_t insideColor);
  DispMedium* drawEllipsePoint2BorderEdgeColorIndexInsideColorIndex(PT p1, PT p2, int32_t border, int32_t edgeColor,
                                                                    int32_t insideColor);
  DispMedium* drawCircleRadiusColorIndex(PT center, int16_t radius, int32_t color);

  DispMedium* readImageAtSizeInto(PT at, PT size, void* image);
  DispMedium* readImageAtInto(PT at, void* image);
  DispMedium* readImageAtIntoAt(PT at, void* image, PT into);
  DispMedium* copyImageAtSizeTo(PT from, PT size, PT to);

  // Text up to its first zero byte (cut to 16 bits), in the default font, the text colour on the
  // background colour, the own rule and clip list unless given.
  DispMedium* textWrite(const char* text);
  DispMedium* textWriteAt(const char* text, PT at);
  DispMedium* textWriteFont(const char* text, rt::Object* font);
  DispMedium* textWriteAtFont(const char* text, PT at, rt::Object* font);
  DispMedium* textWriteAtFontForeground(const char* text, PT at, rt::Object* font, int32_t foreground);
  DispMedium* textWriteAtFontForegroundBackground(const char* text, PT at, rt::Object* font, int32_t foreground,
                                                  int32_t background);

  // Shows part of this medium, from the offset on, on the current medium or another one.
  DispMedium* displayAtSizeOffsetBy(PT at, PT size, PT offset);
  DispMedium* displayAtSizeOnOffsetBy(PT at, PT size, DispMedium* on, PT offset);
};

// The colour indexes the defaults read at the time of each call: the text and background colours
// of the colour map (black on white before a colour map exists).
int32_t default_text_index();
int32_t default_background_index();

// The medium all layers draw on: normally the screen (whose origin is (0, 0)); a pop-up menu
// points it at an off-screen image while it renders itself.
extern DispMedium* currentMedium;
