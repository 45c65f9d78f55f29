// Internal: paints horizontal spans and single pixels of one surface with a solid value or a
// tiled pattern under a binary rule or a pattern-only ternary operation, limited to a clip list.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster_ops.h"

namespace gdi {

class SpanPainter {
 public:
  // Paints with a pen (solid colour) under the context's binary rule.
  static bool forPen(SpanPainter* p, HDC hdc, COLORREF color);
  // Paints with a brush (solid or pattern) under the binary rule r2, or, when r2 is 0, under
  // the ternary operation rop3 (which must not read a source).
  static bool forBrush(SpanPainter* p, HDC hdc, HBRUSH brush, int r2, int rop3);
  ~SpanPainter();

  // Surface coordinates; x1 exclusive.
  void span(int32_t y, int32_t x0, int32_t x1);
  void pixel(int32_t x, int32_t y);
  // The brush's values along a span (a solid brush gives its one value).
  void patternValues(int32_t y, int32_t x0, int32_t n, uint32_t* out) const;
  RECT bounds() const { return bounds_; }
  Surface* surface() const { return s_; }

 private:
  void paint(int32_t y, int32_t x0, int32_t x1);
  Surface* s_ = nullptr;
  RectList clip_;
  RECT bounds_{0, 0, 0, 0};
  uint32_t mask_ = 0;
  bool pattern_ = false;
  uint32_t value_ = 0;
  int r2_ = R2_COPYPEN;
  uint32_t* pat_ = nullptr;  // the pattern in surface values, pw x ph
  int32_t pw_ = 0, ph_ = 0;
  int32_t phase_x_ = 0, phase_y_ = 0;
  uint32_t* row_ = nullptr;  // scratch row of the surface's width
  uint32_t* prow_ = nullptr;
};

}  // namespace gdi
