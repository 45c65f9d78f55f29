/*
 * Paints runs of pixels and single pixels onto a surface through a clip list, combining a solid
 * value or a tiled pattern with what is already there. forPen or forBrush must return true first:
 * it takes surface, clip list, rule and colours from the context, so later colour or rule changes
 * there do not reach the painter. span and pixel then clip in surface coordinates and hand what
 * survives to paint, which checks no limits itself.
 */
#include "platform/gdi/paint_spans.h"

#include <cstring>

#include "core/hooks.h"
#include "core/numeric/numeric_util.h"

namespace gdi {

namespace {

// n pixels of one value: a few stored one by one, then the written part copied onto the rest,
// doubling. Windows repaint their backgrounds a screen at a time, and a copy is one checked call
// in a sanitizer build where a loop checks every store.
void fill_value32(uint32_t* d, int32_t n, uint32_t v) {
  constexpr int32_t kFirst = 16;
  int32_t done = n < kFirst ? n : kFirst;
  for (int32_t i = 0; i < done; ++i) d[i] = v;
  while (done < n) {
    // The copy is never longer than the part already written, so source and target cannot overlap,
    // as memcpy requires. For n = 100 the written part grows 16, 32, 64, 100.
    const int32_t k = done < n - done ? done : n - done;
    std::memcpy(d + done, d, size_t(k) * sizeof *d);
    done += k;
  }
}

}  // namespace

// Also cleans up after a forPen or forBrush that gave up halfway, which is why those return false
// without freeing anything.
SpanPainter::~SpanPainter() {
  rl_free(&clip_);
  if (pat_) dm_free(pat_);
  if (row_) dm_free(row_);
  if (prow_) dm_free(prow_);
}

bool SpanPainter::forPen(SpanPainter* p, HDC hdc, COLORREF color) {
  p->s_ = dc_surface(hdc);
  if (!p->s_ || dc_clip_list(hdc, &p->clip_)) return false;
  p->bounds_ = rl_bounds(&p->clip_);
  p->mask_ = surface_value_mask(p->s_);
  p->value_ = dc_color_value(hdc, p->s_, color);
  p->r2_ = hdc->st.rop2;
  p->row_ = static_cast<uint32_t*>(dm_alloc(size_t(p->s_->width) * 4));
  return p->row_ != nullptr;
}

bool SpanPainter::forBrush(SpanPainter* p, HDC hdc, HBRUSH brush, int r2, int rop3) {
  if (!brush || brush->style == BS_NULL) return false;
  p->s_ = dc_surface(hdc);
  if (!p->s_ || dc_clip_list(hdc, &p->clip_)) return false;
  p->bounds_ = rl_bounds(&p->clip_);
  p->mask_ = surface_value_mask(p->s_);
  if (r2 == 0) {
    // Without a source a ternary operation is a binary one of pattern and destination.
    int t = 0;
    // The source bit is taken as 0, so pd (pattern * 2 + destination) selects bits 0, 1, 4 and 5
    // of rop3. PATCOPY, 0xF0, has bits 4 and 5 set: t = 12 and r2 = 13, R2_COPYPEN.
    for (int pd = 0; pd < 4; ++pd)
      if ((rop3 >> (((pd >> 1) << 2) | (pd & 1))) & 1) t |= 1 << pd;
    r2 = t + 1;
  }
  p->r2_ = r2;
  p->row_ = static_cast<uint32_t*>(dm_alloc(size_t(p->s_->width) * 4));
  if (!p->row_) return false;
  if (brush->style != BS_PATTERN) {
    p->value_ = dc_color_value(hdc, p->s_, brush->color);
    return true;
  }
  const Surface& pt = brush->pattern;
  p->pattern_ = true;
  p->pw_ = pt.width;
  p->ph_ = pt.height;
  // The tile is converted to the surface's own values once here, so painting needs no colour
  // conversion per pixel.
  p->pat_ = static_cast<uint32_t*>(dm_alloc(size_t(pt.width) * size_t(pt.height) * 4));
  p->prow_ = static_cast<uint32_t*>(dm_alloc(size_t(p->s_->width) * 4));
  if (!p->pat_ || !p->prow_) return false;
  // A monochrome pattern takes the text colour for 0 bits and the background colour for 1 bits.
  uint32_t fg = dc_color_value(hdc, p->s_, hdc->st.text_color);
  uint32_t bg = dc_color_value(hdc, p->s_, hdc->st.bk_color);
  for (int32_t y = 0; y < pt.height; ++y)
    for (int32_t x = 0; x < pt.width; ++x) {
      uint32_t v = surface_get(&pt, x, y);
      uint32_t out;
      if (pt.bpp == 1) out = v ? bg : fg;
      else out = surface_rgb_value(p->s_, surface_value_rgb(&pt, v));
      p->pat_[size_t(y) * size_t(pt.width) + size_t(x)] = out;
    }
  POINT o = dc_surface_origin(hdc);
  p->phase_x_ = o.x + hdc->st.brush_org.x;
  p->phase_y_ = o.y + hdc->st.brush_org.y;
  return true;
}

void SpanPainter::patternValues(int32_t y, int32_t x0, int32_t n, uint32_t* out) const {
  // A solid brush leaves pat_ null and pw_ and ph_ 0, so it must not reach the tile arithmetic
  // below.
  if (!pattern_) {
    for (int32_t i = 0; i < n; ++i) out[i] = value_;
    return;
  }
  const uint32_t* prow = pat_ + size_t(u_floor_mod(y - phase_y_, ph_)) * size_t(pw_);
  // Left of the tile origin the difference is negative and must still land inside the tile: with
  // phase_x_ 3 and pw_ 8, x0 = 1 gives -2, column 6.
  int32_t px = u_floor_mod(x0 - phase_x_, pw_);
  for (int32_t i = 0; i < n; ++i) {
    out[i] = prow[px];
    if (++px == pw_) px = 0;
  }
}

void SpanPainter::span(int32_t y, int32_t x0, int32_t x1) {
  if (y < bounds_.top || y >= bounds_.bottom) return;
  // The rectangles are disjoint, so no pixel is painted twice; under R2_XORPEN a second pass would
  // undo the first.
  for (int32_t i = 0; i < clip_.n; ++i) {
    const RECT& c = clip_.r[i];
    if (y < c.top || y >= c.bottom) continue;
    int32_t a = x0 > c.left ? x0 : c.left;
    int32_t b = x1 < c.right ? x1 : c.right;
    if (a < b) paint(y, a, b);
  }
}

void SpanPainter::pixel(int32_t x, int32_t y) {
  if (x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom) return;
  if (clip_.n == 1 || rl_contains(&clip_, x, y)) paint(y, x, x + 1);
}

void SpanPainter::paint(int32_t y, int32_t x0, int32_t x1) {
  int32_t n = x1 - x0;
  if (!pattern_) {
    PenRule r = pen_rule(r2_, value_);
    if (s_->bpp == 32) {
      uint32_t* d = surface_row32(s_, y) + x0;
      // a is 0 when the destination does not affect the result, as with R2_COPYPEN, where b is the
      // pen value; the row is then filled without being read.
      if (r.a == 0) {
        fill_value32(d, n, r.b & mask_);
      } else {
        for (int32_t i = 0; i < n; ++i) d[i] = ((d[i] & r.a) ^ r.b) & mask_;
      }
      return;
    }
    surface_read_values(s_, y, x0, n, row_);
    for (int32_t i = 0; i < n; ++i) row_[i] = apply_pen(r, row_[i]) & mask_;
    surface_write_values(s_, y, x0, n, row_);
    return;
  }
  // The pattern along the span.
  const uint32_t* p = prow_;
  patternValues(y, x0, n, prow_);
  uint32_t* d = s_->bpp == 32 ? surface_row32(s_, y) + x0 : row_;
  if (s_->bpp != 32) surface_read_values(s_, y, x0, n, row_);
  // The pattern value acts as the pen and changes along the span, so the rule is worked out per
  // pixel.
  for (int32_t i = 0; i < n; ++i) d[i] = apply_pen(pen_rule(r2_, p[i]), d[i]) & mask_;
  if (s_->bpp != 32) surface_write_values(s_, y, x0, n, row_);
}

}  // namespace gdi
