// Drawing objects: bitmaps, brushes, pens, palettes and regions, and the stock set.
#include <cstring>
#include <new>

#include "core/hooks.h"
#include "platform/gdi/gdi.h"

namespace gdi {

// `entries` comes from `dm_alloc` or `dm_realloc`, so it goes back through `dm_free`. It is null
// when `CreatePalette` deletes a palette whose table could not be allocated, and in a stock
// palette whose table allocation failed.
Palette::~Palette() {
  if (entries) dm_free(entries);
}

namespace {
ScreenFormat g_screen;

// The stock objects are plain members of one static instance, not heap objects of their own. The
// `stock` flag set at the end of the constructor is what keeps `DeleteObject` from calling
// `delete` on them, so a member added here must also go into `all`.
struct StockSet {
  Brush white, black, null_brush;
  Pen white_pen, black_pen, null_pen;
  Palette palette;
  Bitmap mono1x1;
  Font system_font;  // the default face at the default height
  PALETTEENTRY pal_entries[20];
  StockSet() {
    white.color = RGB(255, 255, 255);
    black.color = RGB(0, 0, 0);
    null_brush.style = BS_NULL;
    white_pen.color = RGB(255, 255, 255);
    null_pen.style = PS_NULL;
    // The sixteen basic colours and four greys of the default palette.
    static const uint8_t rgb[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 20; ++i) pal_entries[i] = PALETTEENTRY{rgb[i][0], rgb[i][1], rgb[i][2], 0};
    GdiObject* all[] = {&white, &black, &null_brush, &white_pen, &black_pen, &null_pen, &palette, &mono1x1, &system_font};
    for (GdiObject* o : all) o->stock = true;
  }
};

// The constructor sets plain values; the parts that need an allocation are filled in here on the
// first call. `ready` is set before they are tried, so a failed allocation is not repeated on
// later calls.
StockSet& stock() {
  static StockSet s;
  static bool ready = false;
  if (!ready) {
    ready = true;
    s.palette.count = 20;
    // The table is copied to a `dm_alloc` block because `~Palette` frees `entries` and
    // `ResizePalette` reallocates it; pointing at the `pal_entries` member would break both. If
    // the allocation fails the count drops to 0, which makes the palette calls' range checks turn
    // down every start index.
    s.palette.entries = static_cast<PALETTEENTRY*>(dm_alloc(sizeof(s.pal_entries)));
    if (s.palette.entries) std::memcpy(s.palette.entries, s.pal_entries, sizeof(s.pal_entries));
    else s.palette.count = 0;
    (void)surface_init(&s.mono1x1.s, 1, 1, 1);  // left empty (drawing is clipped away) on failure
  }
  return s;
}
}  // namespace

HBITMAP stock_mono_bitmap() { return &stock().mono1x1; }

void SetScreenFormat(const ScreenFormat& f) { g_screen = f; }
ScreenFormat GetScreenFormat() { return g_screen; }

// Each call for the same index gives the same pointer, so callers share these objects. An index
// not listed gives null.
HGDIOBJ GetStockObject(int which) {
  StockSet& s = stock();
  switch (which) {
    case WHITE_BRUSH:
      return &s.white;
    case BLACK_BRUSH:
      return &s.black;
    case NULL_BRUSH:
      return &s.null_brush;
    case WHITE_PEN:
      return &s.white_pen;
    case BLACK_PEN:
      return &s.black_pen;
    case NULL_PEN:
      return &s.null_pen;
    case DEFAULT_PALETTE:
      return &s.palette;
    case SYSTEM_FONT:
      return &s.system_font;
    default:
      return nullptr;
  }
}

// A stock object reports success but stays alive. An object still selected is refused and remains
// the caller's to delete once the contexts have let go of it. The virtual destructor then releases
// what the concrete type owns.
BOOL DeleteObject(HGDIOBJ obj) {
  if (!obj) return FALSE;
  if (obj->stock) return TRUE;
  if (obj->selected > 0) return FALSE;  // still held by a device context
  delete obj;
  return TRUE;
}

// The depth is the product of planes and bits per pixel, and only 1, 8 and 32 are accepted.
// Without `bits` the pixels are left as `surface_init` made them.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  UINT bpp = planes * bits_per_pixel;
  if (bpp != 1 && bpp != 8 && bpp != 32) return nullptr;
  Bitmap* b = new (std::nothrow) Bitmap;
  if (!b) return nullptr;
  if (surface_init(&b->s, width, height, int32_t(bpp))) {
    delete b;
    return nullptr;
  }
  if (bits) {
    // Initial rows are word (16-bit) aligned, top-down.
    size_t src_stride = ((size_t(width) * bpp + 15) / 16) * 2;
    // Rows are copied one at a time because the source stride is its own: at 1 bit, a width of 17
    // gives (17 + 15) / 16 = 2 words, so 4 bytes a row, whatever stride the surface uses.
    for (int y = 0; y < height; ++y)
      std::memcpy(surface_row8(&b->s, y), static_cast<const uint8_t*>(bits) + src_stride * size_t(y), src_stride);
  }
  return b;
}

// Only a memory context passes on its bitmap's depth, so one holding a 1-bit bitmap yields a 1-bit
// bitmap. Null and every other kind of context give 32 bits.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  int bpp = 32;
  if (hdc && hdc->kind == DcKind::Memory && hdc->st.bitmap) bpp = hdc->st.bitmap->s.bpp;
  HBITMAP b = CreateBitmap(width, height, 1, UINT(bpp), nullptr);
  // 8-bit pixels are indexes, so the colour table has to come along for them to mean the same
  // colours as in the source. `bpp` can be 8 only when it was read from `hdc`, which makes the
  // dereference below valid.
  if (b && bpp == 8) {
    const Surface& from = hdc->st.bitmap->s;
    b->s.ncolors = from.ncolors;
    std::memcpy(b->s.colors, from.colors, sizeof(from.colors));
  }
  return b;
}

int GetObjectBitmap(HBITMAP bm, BITMAP* out) {
  if (!bm || !out) return 0;
  out->bmType = 0;
  out->bmWidth = bm->s.width;
  out->bmHeight = bm->s.height;
  // This is the surface's own stride, which need not equal the word-aligned row size that
  // `CreateBitmap` reads.
  out->bmWidthBytes = bm->s.stride;
  out->bmPlanes = 1;
  out->bmBitsPixel = WORD(bm->s.bpp);
  out->bmBits = nullptr;
  return int(sizeof(BITMAP));
}

HBRUSH CreateSolidBrush(COLORREF c) {
  Brush* b = new (std::nothrow) Brush;
  if (b) b->color = c;
  return b;
}

HBRUSH CreatePatternBrush(HBITMAP bm) {
  if (!bm) return nullptr;
  Brush* b = new (std::nothrow) Brush;
  if (!b) return nullptr;
  b->style = BS_PATTERN;
  if (surface_init(&b->pattern, bm->s.width, bm->s.height, bm->s.bpp)) {
    delete b;
    return nullptr;
  }
  // One copy of the whole buffer relies on both surfaces having the same stride, as they are set
  // up with the same width and depth. The brush keeps no link to `bm`, which may be redrawn or
  // deleted afterwards.
  std::memcpy(b->pattern.bits, bm->s.bits, size_t(bm->s.stride) * size_t(bm->s.height));
  b->pattern.ncolors = bm->s.ncolors;
  std::memcpy(b->pattern.colors, bm->s.colors, sizeof(bm->s.colors));
  return b;
}

HPEN CreatePen(int style, int width, COLORREF c) {
  Pen* p = new (std::nothrow) Pen;
  if (!p) return nullptr;
  p->style = style;
  // Zero and negative widths become 1, so a pen made here is at least one unit wide.
  p->width = width < 1 ? 1 : width;
  p->color = c;
  return p;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
  Palette* p = new (std::nothrow) Palette;
  if (!p) return nullptr;
  p->entries = static_cast<PALETTEENTRY*>(dm_alloc(sizeof(PALETTEENTRY) * lp->palNumEntries));
  if (!p->entries) {
    delete p;
    return nullptr;
  }
  // The count is set only once the table exists, so `count` never promises entries that are not
  // there.
  p->count = lp->palNumEntries;
  std::memcpy(p->entries, lp->palPalEntry, sizeof(PALETTEENTRY) * lp->palNumEntries);
  return p;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT n, PALETTEENTRY* out) {
  if (!pal) return 0;
  // Without an output buffer the call is a size query and ignores `start` and `n`.
  if (!out) return UINT(pal->count);
  if (start >= UINT(pal->count)) return 0;
  // `start` is already known to be below the count, so the unsigned subtraction cannot wrap, and
  // comparing this way avoids overflow in `start + n`. With 20 entries, start 18 and n 5 gives 2.
  if (n > UINT(pal->count) - start) n = UINT(pal->count) - start;
  std::memcpy(out, pal->entries + start, n * sizeof(PALETTEENTRY));
  return n;
}

BOOL ResizePalette(HPALETTE pal, UINT n) {
  if (!pal || n == 0 || n > 0xFFFF) return FALSE;
  if (n == UINT(pal->count)) return TRUE;
  // The result is held in a local so that on failure the palette still has its old pointer and
  // count.
  auto* e = static_cast<PALETTEENTRY*>(dm_realloc(pal->entries, sizeof(PALETTEENTRY) * n));
  if (!e) return FALSE;
  // Growing from 20 to 24 clears entries 20 to 23; when shrinking, the loop does not run.
  for (UINT i = UINT(pal->count); i < n; ++i) e[i] = PALETTEENTRY{0, 0, 0, 0};
  pal->entries = e;
  pal->count = int32_t(n);
  return TRUE;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY* in) {
  if (!pal || !in || start >= UINT(pal->count)) return 0;
  if (n > UINT(pal->count) - start) n = UINT(pal->count) - start;
  // Whole entries are replaced, flags included, whether or not they are marked `PC_RESERVED`. This
  // is how an entry can gain or lose the mark that `AnimatePalette` looks for.
  std::memcpy(pal->entries + start, in, n * sizeof(PALETTEENTRY));
  return n;
}

// Only entries marked for animation change; on a true-colour screen pixels already drawn keep
// their colours and later drawing takes the new ones.
BOOL AnimatePalette(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY* in) {
  if (!pal || !in || start >= UINT(pal->count)) return FALSE;
  if (n > UINT(pal->count) - start) n = UINT(pal->count) - start;
  for (UINT i = 0; i < n; ++i) {
    PALETTEENTRY& e = pal->entries[start + i];
    // Only the three colours are taken and the flags in `in` are ignored, so an animated entry
    // keeps its mark for the next call. Unmarked entries are skipped without affecting the result.
    if (e.peFlags & PC_RESERVED) {
      e.peRed = in[i].peRed;
      e.peGreen = in[i].peGreen;
      e.peBlue = in[i].peBlue;
    }
  }
  return TRUE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Region* r = new (std::nothrow) Region;
  if (!r) return nullptr;
  // Corners may come in either order: (10, 5, 2, 20) becomes left 2, top 5, right 10, bottom 20.
  RECT rc{left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
          top < bottom ? bottom : top};
  if (rl_set_rect(&r->rl, rc)) {
    delete r;
    return nullptr;
  }
  return r;
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  // `b` may be null only for `RGN_COPY`, which does not read it. `dst` must be an existing region,
  // since its list receives the result.
  if (!dst || !a || (mode != RGN_COPY && !b)) return ERROR;
  int err = mode == RGN_COPY ? rl_copy(&dst->rl, &a->rl) : rl_combine(&dst->rl, &a->rl, &b->rl, mode);
  if (err) return ERROR;
  // The answer follows from the number of rectangles left in the list: none, one, or more.
  return dst->rl.n == 0 ? NULLREGION : dst->rl.n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int GetRgnBox(HRGN rgn, RECT* out) {
  if (!rgn || !out) return ERROR;
  *out = rl_bounds(&rgn->rl);
  return rgn->rl.n == 0 ? NULLREGION : rgn->rl.n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL PtInRegion(HRGN rgn, int x, int y) { return rgn && rl_contains(&rgn->rl, x, y) ? TRUE : FALSE; }

}  // namespace gdi
