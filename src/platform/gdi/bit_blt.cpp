// Block transfers between device contexts with the 256 ternary operations, converting pixels
// between surface formats on the way: a monochrome source gives the destination's text colour
// for 0 and its background colour for 1; a colour source gives a monochrome destination 1 where
// it equals the source context's background colour.
#include <algorithm>
#include <cstring>

#include "core/hooks.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/paint_spans.h"

namespace gdi {

namespace {

// Converts source pixel values to destination values.
struct Converter {
  // The source may be null when the raster operation reads no source; init and row both
  // dereference it, so they run only for operations that do.
  const Surface* src;
  const Surface* dst;
  int mode = 0;  // 0 same values, 1 mono to colour, 2 colour to mono, 3 through a table, 4 via RGB
  uint32_t fg = 0, bg = 0, src_bk = 0;
  uint32_t table[256];

  // Must run before the first row call, since it chooses the mode and fills only the fields that
  // mode reads. The order of the tests matters: two 1-bit surfaces with different colour tables
  // fail the first test and are then treated as mono to colour, not as colour to mono.
  void init(HDC sdc, HDC ddc) {
    // Indexed surfaces may exchange raw values only when their colour tables match entry for
    // entry; otherwise the same index could stand for different colours on each side.
    bool same_table = src->bpp == dst->bpp && src->bpp <= 8 && src->ncolors == dst->ncolors &&
                      std::memcmp(src->colors, dst->colors, sizeof(RGBQUAD) * size_t(src->ncolors)) == 0;
    if (src->bpp == dst->bpp && (src->bpp == 32 || same_table)) {
      mode = 0;
    } else if (src->bpp == 1) {
      mode = 1;
      fg = dc_color_value(ddc, dst, ddc->st.text_color);
      bg = dc_color_value(ddc, dst, ddc->st.bk_color);
    } else if (dst->bpp == 1) {
      mode = 2;
      src_bk = dc_color_rgb(sdc, sdc->st.bk_color);
    } else if (src->bpp == 8) {
      mode = 3;
      // The 256 possible source values are resolved once here, so that row needs one lookup per
      // pixel instead of two conversions.
      for (int i = 0; i < 256; ++i) table[i] = surface_rgb_value(dst, surface_value_rgb(src, uint32_t(i)));
    } else {
      mode = 4;
    }
  }
  // Reads n source pixels into out and converts them in place; out needs room for n values, and
  // the caller keeps y, x0 and n inside the source.
  void row(int32_t y, int32_t x0, int32_t n, uint32_t* out) const {
    surface_read_values(src, y, x0, n, out);
    switch (mode) {
      case 0:
        return;
      case 1:
        for (int32_t i = 0; i < n; ++i) out[i] = out[i] ? bg : fg;
        return;
      case 2:
        for (int32_t i = 0; i < n; ++i) out[i] = surface_value_rgb(src, out[i]) == src_bk ? 1u : 0u;
        return;
      case 3:
        for (int32_t i = 0; i < n; ++i) out[i] = table[out[i] & 255u];
        return;
      default:
        for (int32_t i = 0; i < n; ++i) out[i] = surface_rgb_value(dst, surface_value_rgb(src, out[i]));
    }
  }
};

struct Scratch {
  uint32_t* s = nullptr;
  uint32_t* p = nullptr;
  uint32_t* d = nullptr;
  // Each pointer is tested on its own, so an alloc that failed halfway still releases what it
  // obtained.
  ~Scratch() {
    if (s) dm_free(s);
    if (p) dm_free(p);
    if (d) dm_free(d);
  }
  bool alloc(int32_t n) {
    s = static_cast<uint32_t*>(dm_alloc(size_t(n) * 4));
    p = static_cast<uint32_t*>(dm_alloc(size_t(n) * 4));
    d = static_cast<uint32_t*>(dm_alloc(size_t(n) * 4));
    return s && p && d;
  }
};

// Applies rop to one destination row segment, with the source values already converted.
void apply_row(Surface* ds, int32_t y, int32_t x0, int32_t n, const uint32_t* s, SpanPainter* pat, int rop,
               Scratch& t) {
  const uint32_t* p = nullptr;
  // When the operation needs a pattern but no painter was set up, the pattern is taken as all
  // zeros, so rop3_row still gets a valid row.
  if (pat) {
    pat->patternValues(y, x0, n, t.p);
    p = t.p;
  } else if (rop3_uses_pattern(rop)) {
    std::memset(t.p, 0, size_t(n) * 4);
    p = t.p;
  }
  uint32_t mask = surface_value_mask(ds);
  // 32-bit rows are combined in place. Other depths are unpacked into t.d, combined there and
  // packed back, because several pixels may share a byte.
  if (ds->bpp == 32) {
    uint32_t* d = surface_row32(ds, y) + x0;
    // A plain source copy needs no combining. The source values lie in a separate buffer, never in
    // the destination row, as memcpy requires.
    if (rop == 0xCC) {
      std::memcpy(d, s, size_t(n) * 4);
      return;
    }
    rop3_row(rop, p, s, d, n, mask);
    return;
  }
  surface_read_values(ds, y, x0, n, t.d);
  rop3_row(rop, p, s, t.d, n, mask);
  surface_write_values(ds, y, x0, n, t.d);
}
}  // namespace

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop_code) {
  if (!dst) return FALSE;
  int rop = rop3_index(rop_code);
  bool uses_src = rop3_uses_source(rop);
  Surface* ds = dc_surface(dst);
  // The source context is looked at only if the operation reads it, so pattern and solid
  // operations may pass a null src.
  Surface* ss = uses_src ? dc_surface(src) : nullptr;
  if (!ds || (uses_src && !ss)) return FALSE;
  if (w == 0 || h == 0 || (uses_src && (sw == 0 || sh == 0))) return TRUE;
  // Mirroring when the signs of the extents differ.
  bool mirror_x = (w < 0) != (sw < 0), mirror_y = (h < 0) != (sh < 0);
  // A negative extent becomes a positive one starting at the other edge: x = 10, w = -4 turns into
  // x = 6, w = 4. The mirror flags are taken beforehand because the signs are lost here.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  POINT d0 = dc_logical_to_surface(dst, x, y);
  POINT s0 = uses_src ? dc_logical_to_surface(src, sx, sy) : POINT{0, 0};
  bool one_to_one = !uses_src || (w == sw && h == sh && !mirror_x && !mirror_y);

  RectList clip;
  if (dc_clip_list(dst, &clip)) return FALSE;
  RECT area{d0.x, d0.y, d0.x + w, d0.y + h};
  if (uses_src && one_to_one) {
    // Only pixels that exist in the source are transferred.
    RECT sa{s0.x, s0.y, s0.x + w, s0.y + h};
    // Example: a source 100 wide, read from 90 for 20 pixels into x = 5, has only 90 to 100 valid;
    // moved by 5 - 90, the destination area shrinks to 5 to 15.
    RECT sv = rect_intersect(sa, RECT{0, 0, ss->width, ss->height});
    area = rect_intersect(area, rect_offset(sv, d0.x - s0.x, d0.y - s0.y));
  }
  rl_intersect_rect(&clip, area);
  if (clip.n == 0) {
    rl_free(&clip);
    return TRUE;
  }

  SpanPainter pat;
  SpanPainter* patp = nullptr;
  if (rop3_uses_pattern(rop) && SpanPainter::forBrush(&pat, dst, dst->st.brush, R2_COPYPEN, 0)) patp = &pat;
  Converter conv{ss, ds, 0, 0, 0, 0, {}};
  if (uses_src) conv.init(src, dst);

  Scratch t;
  // A source overlapping the destination on the same surface is read in full before writing.
  uint32_t* copy = nullptr;
  // Clip rectangles lie inside the destination surface, so no segment is longer than its width.
  bool ok = t.alloc(ds->width > w ? ds->width : w);
  if (ok && uses_src && ss == ds && one_to_one) {
    // Only the bounds of the clip are copied; both loops index this block by yy - b.top and c.left
    // - b.left.
    RECT b = rl_bounds(&clip);
    copy = static_cast<uint32_t*>(dm_alloc(size_t(b.right - b.left) * size_t(b.bottom - b.top) * 4));
    ok = copy != nullptr;
    if (ok) {
      int32_t bw = b.right - b.left;
      for (LONG yy = b.top; yy < b.bottom; ++yy)
        conv.row(yy - d0.y + s0.y, b.left - d0.x + s0.x, bw, copy + size_t(yy - b.top) * size_t(bw));
      for (int32_t i = 0; i < clip.n; ++i) {
        const RECT& c = clip.r[i];
        for (LONG yy = c.top; yy < c.bottom; ++yy)
          apply_row(ds, yy, c.left, c.right - c.left,
                    copy + size_t(yy - b.top) * size_t(bw) + size_t(c.left - b.left), patp, rop, t);
      }
    }
  } else if (ok) {
    uint32_t* srow = nullptr;
    uint32_t* sfull = nullptr;
    if (uses_src && !one_to_one) {
      // Stretching picks columns in any order, so the whole source row is converted first and then
      // sampled.
      sfull = static_cast<uint32_t*>(dm_alloc(size_t(ss->width) * 4));
      ok = sfull != nullptr;
    }
    for (int32_t i = 0; ok && i < clip.n; ++i) {
      const RECT& c = clip.r[i];
      int32_t n = c.right - c.left;
      for (LONG yy = c.top; yy < c.bottom; ++yy) {
        if (!uses_src) {
          srow = nullptr;
        } else if (one_to_one) {
          conv.row(yy - d0.y + s0.y, c.left - d0.x + s0.x, n, t.s);
          srow = t.s;
        } else {
          // Nearest source pixel for each destination pixel centre.
          int64_t j = yy - d0.y;
          if (mirror_y) j = h - 1 - j;
          // Maps the centre of the destination pixel in whole numbers. Stretching 2 rows to 4
          // gives 2/8, 6/8, 10/8 and 14/8, that is rows 0, 0, 1 and 1. The 64-bit type keeps the
          // products from overflowing.
          int64_t syy = s0.y + (2 * j + 1) * sh / (2 * int64_t(h));
          bool row_ok = syy >= 0 && syy < ss->height;
          if (row_ok) conv.row(int32_t(syy), 0, ss->width, sfull);
          // m counts the converted pixels waiting in t.s; they always end just before column k, so
          // the run starts at c.left + k - m.
          int32_t m = 0;
          for (int32_t k = 0; k < n; ++k) {
            int64_t ii = c.left + k - d0.x;
            if (mirror_x) ii = w - 1 - ii;
            int64_t sxx = s0.x + (2 * ii + 1) * sw / (2 * int64_t(w));
            if (!row_ok || sxx < 0 || sxx >= ss->width) {
              // Outside the source: flush the run so far and skip this pixel.
              if (m) apply_row(ds, yy, c.left + k - m, m, t.s, patp, rop, t);
              m = 0;
              continue;
            }
            t.s[m++] = sfull[sxx];
          }
          // Writes the run that reaches the right edge of the rectangle; nothing is left when the
          // last pixel was skipped.
          if (m) apply_row(ds, yy, c.left + n - m, m, t.s, patp, rop, t);
          continue;
        }
        apply_row(ds, yy, c.left, n, srow, patp, rop, t);
      }
    }
    if (sfull) dm_free(sfull);
  }
  if (copy) dm_free(copy);
  rl_free(&clip);
  return ok ? TRUE : FALSE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  // Negative extents are refused here, so a transfer through BitBlt is never mirrored or scaled.
  if (w < 0 || h < 0) return FALSE;
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

}  // namespace gdi
