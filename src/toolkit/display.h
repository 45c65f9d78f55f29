// The screen as a display medium: the main window's client area, drawn on in client coordinates
// (its origin is (0, 0)) through the platform drawing functions, once per rectangle of the clip
// list. Only what the layers need is kept here: the window record, the geometry and the drawing
// primitives of fills, lines, ellipses and images.
#pragma once
#include "toolkit/disp_medium.h"

struct windowId;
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

  // The display over an existing main window; its geometry is read at once.
  static Display* overWindow(struct windowId* w);

  struct windowId* windowId() const { return window_; }
  PT origin() const override { return 0; }
  // A new list: the display's whole area at (0, 0).
  RectList* screenBounds();
  // Re-reads the main window's size; 1 when it changed (dependents then hear changed).
  int windowChanged();
  DispMedium* lock(Quad* area) override;
  DispMedium* unlock() override;
  int32_t lockDepth() const { return locks_; }

  DispMedium* drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType, int32_t rule,
                                                         Quad* clip) override;
  DispMedium* drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border, int32_t edgeColor,
                                                                      int32_t insideColor, int32_t rule,
                                                                      Quad* clip) override;
  DispMedium* drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule, Quad* clip,
                                                  void* mask) override;
  DispMedium* readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) override;
  DispMedium* copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) override;
  DispMedium* fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) override;

 private:
  struct windowId* window_ = nullptr;
  int32_t locks_ = 0;
};
