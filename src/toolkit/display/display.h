// The screen as a display medium: the main window's client area, drawn on in client coordinates
// (its origin is (0, 0)) through the window API front, once per rectangle of the clip list, each
// step inside a drawing bracket. The display made by new owns the main window (it starts the
// platform layer and creates the window) and the colour map of the screen; one made over an
// existing window only draws on it.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_medium.h"

struct windowId;
class ColorMap;
class RectList;

class Display;
// The current medium when it is the display, else nil.
Display* current_display();

class Display : public DispMedium {
  TS_OBJECT(Display)
 public:
  Display() = default;
  using DispMedium::extent;
  using DispMedium::origin;

  // Once per process: the platform layer up (a failure is reported as a runtime error).
  static void initializeClass();
  // "new": origin:extent: with the defaults (0 and 600 x 600).
  static Display* create();
  static PT defaultOrigin() { return 0; }
  static PT defaultExtent() { return pt_make(600, 600); }
  // Creates the main window at the origin with the extent, its colour map and the coloured
  // standard patterns.
  static Display* originExtent(PT origin, PT extent);
  // The display over an existing main window; its geometry is read at once. With a colour map it
  // makes one for itself as originExtent does (the program's main display), which it owns and
  // frees when it ends; without one (tests over a scratch window) colorMap answers nil.
  static Display* overWindow(struct windowId* w, bool withColorMap = false);
  // The pixel value of black: 0 on a colour display.
  static int32_t blackPixelValue();

  void terminate() override;
  struct windowId* windowId() const { return window_; }
  struct windowId* windowRecord() const override { return window_; }
  ColorMap* colorMap() const { return colorMap_; }
  PT origin() const override { return 0; }
  // Reads the geometry and keeps the window's position as the stored origin.
  PT displayOrigin();
  PT displayCenter();
  // New rectangles: the platform's display bounds; the display's whole area at (0, 0).
  RectList* displayBounds();
  RectList* screenBounds();
  // One shared rectangle, set to the display bounds on every call.
  Quad* displayArea();
  Quad* origin(PT p) override;
  Quad* extent(PT e) override;
  Display* moveFromUser();
  Display* sizeFromUser();
  Display* toFront();
  Display* toBack();
  // Re-reads the main window's geometry; 1 when it changed (dependents then hear changed).
  int windowChanged();
  DispMedium* lock(Quad* area) override;
  DispMedium* unlock() override;

  DispMedium* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                PT offset) override;
  DispMedium* drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType, int32_t rule,
                                                         Quad* clip) override;
  DispMedium* drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border, int32_t edgeColor,
                                                                      int32_t insideColor, int32_t rule,
                                                                      Quad* clip) override;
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

 private:
  // gp_windowSize into windowRect and numColors.
  void readGeometry();

  int16_t rectX_ = 0, rectY_ = 0, rectWidth_ = 0, rectHeight_ = 0;  // the client area as last read
  int32_t numColors_ = 0;
  ColorMap* colorMap_ = nullptr;
  struct windowId* window_ = nullptr;
  bool ownsWindow_ = false;
};
