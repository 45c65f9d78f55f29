// Fills, pixels, lines, rectangles, ellipses and polygons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/hooks.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/paint_spans.h"

namespace gdi {

namespace {
RECT to_surface_rect(HDC hdc, LONG l, LONG t, LONG r, LONG b) {
  POINT a = dc_logical_to_surface(hdc, l, t), c = dc_logical_to_surface(hdc, r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

void fill_rect(SpanPainter& p, RECT r) {
  r = rect_intersect(r, p.bounds());
  for (LONG y = r.top; y < r.bottom; ++y) p.span(y, r.left, r.right);
}

bool pen_draws(HDC hdc) { return hdc->st.pen && hdc->st.pen->style != PS_NULL; }

// Bresenham from a to b, the end point excluded. Pixel i of the major axis has the minor offset
// round(i * dminor / dmajor), halves rounded toward the start; only the steps whose major
// coordinate lies inside the painter's bounds are walked.
void draw_line(SpanPainter& p, POINT a, POINT b) {
  int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool xmajor = adx >= ady;
  int64_t dmaj = xmajor ? adx : ady, dmin = xmajor ? ady : adx;
  if (dmaj == 0) return;
  int64_t smaj = (xmajor ? dx : dy) < 0 ? -1 : 1, smin = (xmajor ? dy : dx) < 0 ? -1 : 1;
  int64_t maj0 = xmajor ? a.x : a.y, min0 = xmajor ? a.y : a.x;
  RECT bd = p.bounds();
  int64_t lo = xmajor ? bd.left : bd.top, hi = xmajor ? int64_t(bd.right) - 1 : int64_t(bd.bottom) - 1;
  if (lo > hi) return;
  // Steps i in [0, dmaj) with maj0 + smaj * i in [lo, hi].
  int64_t i0, i1;
  if (smaj > 0) {
    i0 = lo - maj0;
    i1 = hi - maj0;
  } else {
    i0 = maj0 - hi;
    i1 = maj0 - lo;
  }
  if (i0 < 0) i0 = 0;
  if (i1 > dmaj - 1) i1 = dmaj - 1;
  if (i0 > i1) return;
  int64_t den = 2 * dmaj;
  int64_t num = 2 * i0 * dmin + dmaj - 1;
  int64_t k = num / den, rem = num % den;
  for (int64_t i = i0; i <= i1; ++i) {
    int64_t mj = maj0 + smaj * i, mn = min0 + smin * k;
    if (xmajor) p.pixel(int32_t(mj), int32_t(mn));
    else p.pixel(int32_t(mn), int32_t(mj));
    rem += 2 * dmin;
    if (rem >= den) {
      rem -= den;
      ++k;
    }
  }
}

// Rows of the ellipse inscribed in [l, r) x [t, b): a pixel belongs when its centre lies inside.
// In doubled coordinates centred on the box: X = 2x + 1 - l - r, Y = 2y + 1 - t - b, and the
// pixel is inside when X^2 H^2 + Y^2 W^2 <= W^2 H^2 with W = r - l, H = b - t.
struct EllipseRows {
  LONG top = 0;
  int32_t n = 0;
  LONG* left = nullptr;  // first pixel of row i; left > right for an empty row
  LONG* right = nullptr;  // last pixel, inclusive
  ~EllipseRows() {
    if (left) dm_free(left);
    if (right) dm_free(right);
  }
  bool build(RECT box) {
    int64_t W = int64_t(box.right) - box.left, H = int64_t(box.bottom) - box.top;
    if (W <= 0 || H <= 0 || H > (int64_t(1) << 20)) return false;
    top = box.top;
    n = int32_t(H);
    left = static_cast<LONG*>(dm_alloc(size_t(n) * sizeof(LONG)));
    right = static_cast<LONG*>(dm_alloc(size_t(n) * sizeof(LONG)));
    if (!left || !right) return false;
    using i128 = __int128;
    i128 W2 = i128(W) * W, H2 = i128(H) * H;
    for (int32_t i = 0; i < n; ++i) {
      int64_t Y = 2 * int64_t(i) + 1 - H;
      i128 q = W2 * (H2 - i128(Y) * Y);  // need X^2 * H2 <= q
      int64_t X = int64_t(std::sqrt(double(q) / double(H2)));
      while (X > 0 && i128(X) * X * H2 > q) --X;
      while (i128(X + 1) * (X + 1) * H2 <= q) ++X;
      // X must share the parity of W - 1 (X = 2x + 1 - l - r).
      if (((X ^ (W - 1)) & 1) != 0) --X;
      if (X < 0) {
        left[i] = 1;
        right[i] = 0;
        continue;
      }
      int64_t sum = int64_t(box.left) + box.right - 1;  // 2x = X + sum
      left[i] = LONG((sum - X) / 2);
      right[i] = LONG((sum + X) / 2);
    }
    return true;
  }
  bool row(LONG y, LONG* a, LONG* b) const {
    int32_t i = int32_t(y - top);
    if (i < 0 || i >= n || left[i] > right[i]) return false;
    *a = left[i];
    *b = right[i];
    return true;
  }
};

void paint_spans_except(SpanPainter* p, LONG y, LONG a, LONG b, LONG ia, LONG ib) {
  // Paints [a, b] without [ia, ib] (inclusive bounds; an empty inner range when ia > ib).
  if (!p) return;
  if (ia > ib) {
    p->span(y, a, b + 1);
    return;
  }
  if (a < ia) p->span(y, a, std::min(b, ia - 1) + 1);
  if (b > ib) p->span(y, std::max(a, ib + 1), b + 1);
}
}  // namespace

int FillRect(HDC hdc, const RECT* r, HBRUSH br) {
  if (!hdc || !r || !br) return 0;
  SpanPainter p;
  if (!SpanPainter::forBrush(&p, hdc, br, 0, rop3_index(PATCOPY))) return 0;
  fill_rect(p, to_surface_rect(hdc, r->left, r->top, r->right, r->bottom));
  return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (!hdc) return FALSE;
  SpanPainter p;
  if (!SpanPainter::forBrush(&p, hdc, hdc->st.brush, 0, rop3_index(rop))) return FALSE;
  fill_rect(p, to_surface_rect(hdc, x, y, LONG(x) + w, LONG(y) + h));
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
  Surface* s = dc_surface(hdc);
  if (!s) return CLR_INVALID;
  POINT q = dc_logical_to_surface(hdc, x, y);
  RectList clip;
  COLORREF res = CLR_INVALID;
  if (!dc_clip_list(hdc, &clip) && rl_contains(&clip, q.x, q.y)) {
    uint32_t v = dc_color_value(hdc, s, c);
    surface_put(s, q.x, q.y, v);
    res = colorref_of_rgb(surface_value_rgb(s, v));
  }
  rl_free(&clip);
  return res;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF c) { return SetPixel(hdc, x, y, c) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  Surface* s = dc_surface(hdc);
  if (!s) return CLR_INVALID;
  POINT q = dc_logical_to_surface(hdc, x, y);
  RectList clip;
  COLORREF res = CLR_INVALID;
  if (!dc_clip_list(hdc, &clip) && rl_contains(&clip, q.x, q.y))
    res = colorref_of_rgb(surface_value_rgb(s, surface_get(s, q.x, q.y)));
  rl_free(&clip);
  return res;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  if (!hdc) return FALSE;
  if (old) *old = hdc->st.cur_pos;
  hdc->st.cur_pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  if (!hdc) return FALSE;
  POINT from = hdc->st.cur_pos;
  hdc->st.cur_pos = POINT{x, y};
  if (!pen_draws(hdc)) return TRUE;
  SpanPainter p;
  if (!SpanPainter::forPen(&p, hdc, hdc->st.pen->color)) return FALSE;
  draw_line(p, dc_logical_to_surface(hdc, from.x, from.y), dc_logical_to_surface(hdc, x, y));
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (!hdc) return FALSE;
  RECT r = to_surface_rect(hdc, left, top, right, bottom);
  if (rect_empty(r)) return TRUE;
  RECT inner = r;
  if (pen_draws(hdc)) {
    LONG w = hdc->st.pen->width;
    inner = RECT{r.left + w, r.top + w, r.right - w, r.bottom - w};
    SpanPainter pen;
    if (!SpanPainter::forPen(&pen, hdc, hdc->st.pen->color)) return FALSE;
    for (LONG y = std::max(r.top, pen.bounds().top); y < std::min(r.bottom, pen.bounds().bottom); ++y) {
      if (y < inner.top || y >= inner.bottom || inner.left >= inner.right) pen.span(y, r.left, r.right);
      else {
        pen.span(y, r.left, inner.left);
        pen.span(y, inner.right, r.right);
      }
    }
  }
  SpanPainter br;
  if (!rect_empty(inner) && SpanPainter::forBrush(&br, hdc, hdc->st.brush, hdc->st.rop2, 0)) fill_rect(br, inner);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (!hdc) return FALSE;
  RECT box = to_surface_rect(hdc, left, top, right, bottom);
  EllipseRows outer;
  if (rect_empty(box)) return TRUE;
  if (!outer.build(box)) return FALSE;
  SpanPainter pen, br;
  bool has_pen = pen_draws(hdc) && SpanPainter::forPen(&pen, hdc, hdc->st.pen->color);
  bool has_brush = SpanPainter::forBrush(&br, hdc, hdc->st.brush, hdc->st.rop2, 0);
  int w = has_pen ? hdc->st.pen->width : 0;
  EllipseRows inner;
  bool ring = w > 1;
  if (ring) {
    RECT ib{box.left + w, box.top + w, box.right - w, box.bottom - w};
    if (rect_empty(ib)) {
      has_brush = false;
      ring = false;
      w = 0;
      // The pen covers the whole ellipse.
    } else if (!inner.build(ib)) {
      return FALSE;
    }
  }
  RECT bd = has_pen ? pen.bounds() : br.bounds();
  LONG y0 = std::max(box.top, bd.top), y1 = std::min(box.bottom, bd.bottom);
  for (LONG y = y0; y < y1; ++y) {
    LONG a, b;
    if (!outer.row(y, &a, &b)) continue;
    // Interior of this row: for a thin pen the pixels whose four neighbours are all inside.
    LONG ia = 1, ib = 0;
    if (!has_pen) {
      ia = a;
      ib = b;
    } else if (ring) {
      if (!inner.row(y, &ia, &ib)) ia = 1, ib = 0;
    } else if (w == 1) {
      LONG ua, ub, da, db;
      if (outer.row(y - 1, &ua, &ub) && outer.row(y + 1, &da, &db)) {
        ia = std::max({a + 1, ua, da});
        ib = std::min({b - 1, ub, db});
      }
    }
    if (has_pen) paint_spans_except(&pen, y, a, b, ia, ib);
    if (has_brush && ia <= ib) br.span(y, ia, ib + 1);
  }
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int n) {
  if (!hdc || !pts || n < 2) return FALSE;
  POINT* q = static_cast<POINT*>(dm_alloc(sizeof(POINT) * size_t(n)));
  double* xs = static_cast<double*>(dm_alloc(sizeof(double) * size_t(n)));
  if (!q || !xs) {
    if (q) dm_free(q);
    if (xs) dm_free(xs);
    return FALSE;
  }
  LONG ymin = INT32_MAX, ymax = INT32_MIN;
  for (int i = 0; i < n; ++i) {
    q[i] = dc_logical_to_surface(hdc, pts[i].x, pts[i].y);
    ymin = std::min(ymin, q[i].y);
    ymax = std::max(ymax, q[i].y);
  }
  SpanPainter br;
  if (SpanPainter::forBrush(&br, hdc, hdc->st.brush, hdc->st.rop2, 0)) {
    // Even-odd rule sampled at pixel centres.
    LONG y0 = std::max(ymin, br.bounds().top), y1 = std::min(ymax, br.bounds().bottom);
    for (LONG y = y0; y < y1; ++y) {
      double yc = y + 0.5;
      int k = 0;
      for (int i = 0; i < n; ++i) {
        POINT a = q[i], b = q[(i + 1) % n];
        if (a.y == b.y) continue;
        if ((yc >= a.y && yc < b.y) || (yc >= b.y && yc < a.y))
          xs[k++] = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
      }
      std::sort(xs, xs + k);
      for (int i = 0; i + 1 < k; i += 2) {
        double xa = std::ceil(xs[i] - 0.5), xb = std::ceil(xs[i + 1] - 0.5);
        double lo = std::max(xa, double(br.bounds().left)), hi = std::min(xb, double(br.bounds().right));
        if (lo < hi) br.span(y, LONG(lo), LONG(hi));
      }
    }
  }
  if (pen_draws(hdc)) {
    SpanPainter pen;
    if (SpanPainter::forPen(&pen, hdc, hdc->st.pen->color))
      for (int i = 0; i < n; ++i) draw_line(pen, q[i], q[(i + 1) % n]);
  }
  dm_free(q);
  dm_free(xs);
  return TRUE;
}

}  // namespace gdi
