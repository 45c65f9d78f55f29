/*
 * Draws shapes into a window through its device context, and text onto memory surfaces from a
 * glyph atlas. A shape call selects its pen and brush through a WindowFrame, which restores the
 * context when it goes out of scope. For text, gsurf_set_font has to run first: it creates the
 * font and gives the surface its own copy of the atlas, from the shared cache or from
 * gglyphs_build. gsurf_draw_text then has gglyphs_compose lay the string out as a byte mask and
 * paints the ink pixels.
 */
#include "plots/raster/gwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/system/message_box.h"
#include "toolkit/platform/gp_palette.h"

int gdev_gdi_mix(int raster_op) {
  switch (raster_op) {
    case kModeOr: return gdi::R2_MERGEPEN;
    case kModeXor: return gdi::R2_XORPEN;
    case kModeAnd: return gdi::R2_MASKPEN;
    default: return gdi::R2_COPYPEN;
  }
}

// ---- window drawing -------------------------------------------------------------------------

void gwin_set_pen(gsurface* s, int style, int width, gdi::COLORREF color) {
  if (!s) return;
  if (width <= 0) width = 1;
  // CreatePen draws dashed and dotted styles only at width 1.
  if (style != gdi::PS_SOLID) width = 1;
  gdi::HPEN pen = gdi::CreatePen(style, width, color);
  if (!pen) return;
  // The old pen goes only after the new one exists, so a failed CreatePen leaves the surface with
  // the pen it had.
  if (s->pen) DeleteObject(s->pen);
  s->pen = pen;
}

void gwin_set_brush(gsurface* s, int style, gdi::COLORREF color, int) {
  if (!s) return;
  gdi::HBRUSH brush = style == gdi::BS_NULL ? static_cast<gdi::HBRUSH>(GetStockObject(gdi::NULL_BRUSH)) : gdi::CreateSolidBrush(color);
  if (!brush) return;
  if (s->brush) DeleteObject(s->brush);
  s->brush = brush;
}

namespace {

// Saves the context's state, clips it to the viewport when asked, sets the mix and selects the
// pen and brush; the destructor puts everything back.
class WindowFrame {
 public:
  WindowFrame(gsurface* s, int rop, gdi::HPEN pen, gdi::HBRUSH brush, bool clip) : dc_(gsurf_get_dc(s)) {
    if (!dc_) return;
    saved_ = SaveDC(dc_);
    if (clip) IntersectClipRect(dc_, s->view_x, s->view_y, s->view_x + s->view_width, s->view_y + s->view_height);
    old_rop_ = SetROP2(dc_, rop);
    if (brush) old_brush_ = SelectObject(dc_, brush);
    if (pen) old_pen_ = SelectObject(dc_, pen);
    if (brush) SetBrushOrgEx(dc_, 0, 0, nullptr);
  }
  // Deselecting here lets Tools delete its objects afterwards: GDI does not delete a pen or brush
  // that is still selected. A Tools must therefore be declared before its WindowFrame, as locals
  // are destroyed in reverse order. The context itself stays held by the surface.
  ~WindowFrame() {
    if (!dc_) return;
    if (old_pen_) SelectObject(dc_, old_pen_);
    if (old_brush_) SelectObject(dc_, old_brush_);
    SetROP2(dc_, old_rop_);
    RestoreDC(dc_, saved_);
  }
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;
  gdi::HDC dc() const { return dc_; }

 private:
  gdi::HDC dc_;
  int saved_ = 0, old_rop_ = gdi::R2_COPYPEN;
  gdi::HGDIOBJ old_pen_ = nullptr, old_brush_ = nullptr;
};

// Pens and brushes made for one drawing and deleted after it (stock objects ignore deletion).
struct Tools {
  gdi::HPEN pen;
  gdi::HBRUSH brush;
  // A missing bit selects the null object, so kInteriorFill alone paints the inside with no
  // outline.
  Tools(uint32_t interior, int32_t fill, int32_t edge)
      : pen((interior & kInteriorEdge) ? CreatePen(gdi::PS_SOLID, 1, gdi::PALETTEINDEX(edge))
                                        : static_cast<gdi::HPEN>(GetStockObject(gdi::NULL_PEN))),
        brush((interior & kInteriorFill) ? gdi::CreateSolidBrush(gdi::PALETTEINDEX(fill))
                                          : static_cast<gdi::HBRUSH>(GetStockObject(gdi::NULL_BRUSH))) {}
  ~Tools() {
    DeleteObject(pen);
    DeleteObject(brush);
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;
};

}  // namespace

// Uses the surface's own pen and brush and does not clip to the viewport; the last two arguments
// are unused.
void gwin_rectangle(gsurface* s, int rop, int left, int top, int right, int bottom, int, int) {
  if (!s) return;
  WindowFrame f(s, rop, s->pen, s->brush, false);
  if (f.dc()) Rectangle(f.dc(), left, top, right, bottom);
}

void gwin_clear(gsurface* s, int32_t color) {
  if (!s) return;
  gwin_set_brush(s, gdi::BS_SOLID, gdi::PALETTEINDEX(color), 0);
  // The pen is swapped in the field directly, because gwin_set_pen would delete the one to be
  // kept. The brush set above remains the surface's brush after the clear.
  gdi::HPEN keep = s->pen;
  s->pen = static_cast<gdi::HPEN>(GetStockObject(gdi::NULL_PEN));
  // A null pen leaves Rectangle's interior one pixel short on the right and bottom: widen it.
  gwin_rectangle(s, gdi::R2_COPYPEN, s->view_x, s->view_y, s->view_x + s->view_width + 1, s->view_y + s->view_height + 1,
                 0, 0);
  s->pen = keep;
}

void gwin_ellipse(gsurface* s, int rop, int left, int top, int right, int bottom, int32_t fill, int32_t edge,
                  uint32_t interior) {
  if (!s) return;
  Tools t(interior, fill & 0xFF, edge & 0xFF);
  WindowFrame f(s, rop, t.pen, t.brush, true);
  if (f.dc()) Ellipse(f.dc(), left, top, right, bottom);
}

void gwin_line(gsurface* s, int rop, int x0, int y0, int x1, int y1, int32_t color) {
  if (!s) return;
  Tools t(kInteriorEdge, 0, color & 0xFFFF);
  WindowFrame f(s, rop, t.pen, nullptr, true);
  if (!f.dc()) return;
  MoveToEx(f.dc(), x0, y0, nullptr);
  LineTo(f.dc(), x1, y1);
}

constexpr int kWindowPolygonMax = 800;

void gwin_polygon2d(gsurface* s, int count, const gvertex2* v, int rop, int32_t fill, int32_t edge,
                    uint32_t interior) {
  if (!s || !v || count < 1 || count > kWindowPolygonMax) return;
  gdi::POINT pts[kWindowPolygonMax];
  // The negated test also sends NaN to -32768. 40000 becomes 32767, and 3.9 is cut to 3.
  auto c = [](float f) { return !(f >= -32768.0f) ? -32768 : f > 32767.0f ? 32767 : int(f); };
  for (int k = 0; k < count; ++k) pts[k] = gdi::POINT{c(v[k].x), c(v[k].y)};
  Tools t(interior, fill & 0xFFFF, edge & 0xFFFF);
  WindowFrame f(s, rop, t.pen, t.brush, true);
  if (f.dc()) Polygon(f.dc(), pts, count);
}

void gwin_polygon3d(gsurface* s, const gpoly3d* p, int rop, int32_t edge, uint32_t interior) {
  if (!s || !p || p->count < 1 || p->count > kMaxPoly3dVertices) return;
  gdi::POINT pts[kMaxPoly3dVertices];
  for (int k = 0; k < p->count; ++k) pts[k] = gdi::POINT{p->v[k].x, p->v[k].y};
  Tools t(interior, p->v[0].color[0], edge);
  WindowFrame f(s, rop, t.pen, t.brush, false);
  if (f.dc()) Polygon(f.dc(), pts, p->count);
}

// ---- fonts and the glyph atlas --------------------------------------------------------------

gdi::HFONT gfont_create(const char* face, int height, int italic, int bold, int underline, int strike_out,
                   int escapement) {
  gdi::LOGFONTA lf{};
  // A negative lfHeight asks for a character height, not a cell height.
  lf.lfHeight = -height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = bold ? gdi::FW_BOLD : gdi::FW_NORMAL;
  lf.lfItalic = gdi::BYTE(italic != 0);
  lf.lfUnderline = gdi::BYTE(underline != 0);
  lf.lfStrikeOut = gdi::BYTE(strike_out != 0);
  lf.lfCharSet = gdi::ANSI_CHARSET;
  lf.lfQuality = 1;
  // lf starts zeroed and the copy stops one short, so the name is terminated even when cut.
  std::strncpy(lf.lfFaceName, face ? face : "", gdi::LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

namespace {

// Atlases already built, by font. Building one draws all 256 characters through the GDI layer,
// while a plot switches between a few fonts (title, turned labels, numbers) on every redraw.
struct AtlasKey {
  std::string face;
  // Height, italic, bold, underline, strike-out and escapement, in the order gsurf_set_font fills
  // them. The orientation follows from the escapement and needs no place here.
  int values[6];
  bool operator==(const AtlasKey& o) const {
    return face == o.face && std::equal(values, values + 6, o.values);
  }
};

struct CachedAtlas {
  AtlasKey key;
  gglyphs glyphs;  // its bits owned by `bits`
  std::unique_ptr<uint8_t, decltype(&std::free)> bits{nullptr, &std::free};
};

// When the cache is full, the entry stored longest ago goes, however recently it was used.
constexpr size_t kCachedAtlases = 8;
// Held for each use of g_atlases, and also while a missing atlas is being built.
std::mutex g_atlas_mutex;
std::deque<CachedAtlas> g_atlases;

// One bit per pixel: a 64 by 16 atlas takes 8 * 16 = 128 bytes.
size_t atlas_bytes(const gglyphs& g) { return size_t(g.atlas_width / 8) * size_t(g.atlas_height); }

// A copy of an atlas with bits of its own (the surface frees them); false when memory is short.
bool copy_atlas(const gglyphs& from, gglyphs* to) {
  *to = from;
  // Cleared before the allocation, so a failure cannot leave two owners of the same bits.
  to->bits = nullptr;
  to->alloc = nullptr;
  if (!from.bits) return true;
  auto* bits = static_cast<uint8_t*>(std::malloc(atlas_bytes(from)));
  if (!bits) return false;
  std::memcpy(bits, from.bits, atlas_bytes(from));
  to->bits = bits;
  to->alloc = bits;
  return true;
}

}  // namespace

void gsurf_set_font(gsurface* s, const char* face, int height, int italic, int bold, int underline, int strike_out,
                    int escapement) {
  if (!s) return;
  gdi::HFONT font = gfont_create(face, height, italic, bold, underline, strike_out, escapement);
  // On failure the previous font and its atlas stay in place.
  if (!font) return;
  if (s->font) DeleteObject(s->font);
  s->font = font;
  std::free(s->glyphs.alloc);
  s->glyphs = gglyphs{};
  // 900 gives 1, -900 gives 2 and 0 gives 0; a slant such as 300 uses the horizontal layout.
  const int orientation = escapement > 450 ? 1 : escapement <= -450 ? 2 : 0;
  const AtlasKey key{face ? face : "", {height, italic, bold, underline, strike_out, escapement}};
  std::lock_guard<std::mutex> lock(g_atlas_mutex);
  for (const CachedAtlas& c : g_atlases)
    if (c.key == key && copy_atlas(c.glyphs, &s->glyphs)) return;
  gglyphs_build(&s->glyphs, font, orientation);
  // A failed build is not cached, so the next call tries again.
  if (!s->glyphs.bits) return;
  CachedAtlas entry;
  entry.key = key;
  if (!copy_atlas(s->glyphs, &entry.glyphs)) return;
  entry.bits.reset(entry.glyphs.bits);
  // entry.bits is now the one owner of the cached copy; the surface keeps and frees its own.
  entry.glyphs.alloc = nullptr;
  if (g_atlases.size() == kCachedAtlases) g_atlases.pop_front();
  g_atlases.push_back(std::move(entry));
}

// The characters are drawn once, black on white, into a screen-compatible bitmap; it is read
// back as 24-bit rows and every dark pixel becomes an ink bit (0) of the atlas.
void gglyphs_build(gglyphs* g, gdi::HFONT font, int orientation) {
  *g = gglyphs{};
  g->orientation = int16_t(orientation);
  gdi::HDC screen = gdi::GetDC(nullptr);
  gdi::HDC mem = CreateCompatibleDC(screen);
  if (!mem) {
    if (screen) ReleaseDC(nullptr, screen);
    return;
  }
  gdi::HGDIOBJ old_font = SelectObject(mem, font);
  gdi::TEXTMETRICA tm{};
  GetTextMetricsA(mem, &tm);
  g->descent = int16_t(tm.tmDescent);
  g->height = int16_t(tm.tmAscent + tm.tmDescent);
  int right = 0, rows = 0;
  for (int c = 0; c < 256; ++c) {
    const char ch = char(c);
    gdi::SIZE sz{0, 0};
    GetTextExtentPoint32A(mem, &ch, 1, &sz);
    gglyph& e = g->glyph[c];
    e.code = c;
    // Turned text swaps the extents, so width and height always mean atlas columns and rows.
    e.glyph_width = orientation == 0 ? sz.cx : sz.cy;
    e.glyph_height = orientation == 0 ? sz.cy : sz.cx;
    // At least one column more than the glyph, in steps of 32: width 31 takes a cell of 32, width
    // 32 one of 64. Each cell thus starts on a byte boundary, which gglyphs_compose relies on.
    e.cell_width = (e.glyph_width + 1 + 31) / 32 * 32;
    right += e.cell_width;
    e.cell_right = right;
    rows = std::max(rows, int(e.glyph_height));
  }
  gdi::HBITMAP bm = rows > 0 ? CreateCompatibleBitmap(screen, right, rows) : nullptr;
  std::vector<uint8_t> rgb;
  bool read = false;
  if (bm) {
    gdi::HGDIOBJ old_bm = SelectObject(mem, bm);
    gdi::RECT all{0, 0, right, rows};
    FillRect(mem, &all, static_cast<gdi::HBRUSH>(GetStockObject(gdi::WHITE_BRUSH)));
    SetTextColor(mem, gdi::RGB(0, 0, 0));
    SetBkMode(mem, gdi::TRANSPARENT);
    for (int c = 0; c < 256; ++c) {
      const char ch = char(c);
      const int prev = c == 0 ? 0 : g->glyph[c - 1].cell_right;
      const gglyph& e = g->glyph[c];
      int x = c == 0 ? 0 : prev + 1, y = 0;
      // Upward text starts at the bottom row. Downward text lies to the left of its reference
      // point, so it starts glyph_width + 1 columns into the cell.
      if (orientation == 1) y = rows;
      if (orientation == 2) x = (c == 0 ? 0 : prev) + e.glyph_width + 1, y = e.glyph_width - e.glyph_height;
      TextOutA(mem, x, y, &ch, 1);
    }
    // GetDIBits needs a bitmap that is not selected into a context.
    SelectObject(mem, old_bm);
    gdi::BITMAPINFO info{};
    info.bmiHeader = gdi::BITMAPINFOHEADER{40, right, rows, 1, 24, gdi::BI_RGB, 0, 0, 0, 0, 0};
    const size_t stride = size_t((3 * right + 3) & ~3);
    try {
      rgb.resize(stride * size_t(rows));
      read = GetDIBits(mem, bm, 0, gdi::UINT(rows), rgb.data(), &info, gdi::DIB_RGB_COLORS) > 0;
    } catch (const std::bad_alloc&) {
      // Treated as a failed read: the metrics are kept and bits stays null.
      read = false;
    }
    if (read) {
      const size_t atlas_row = size_t(right / 8);
      auto* bits = static_cast<uint8_t*>(std::malloc(atlas_row * size_t(rows)));
      if (!bits) {
        (void)u_warning_box("GlobalAlloc failed");
      } else {
        std::memset(bits, 0xFF, atlas_row * size_t(rows));
        for (int r = 0; r < rows; ++r) {
          const uint8_t* src = rgb.data() + size_t(r) * stride;
          uint8_t* dst = bits + size_t(r) * atlas_row;
          // Dark means the three bytes average below 128. Column 10 clears bit 0x20 of byte 1.
          for (int x = 0; x < right; ++x)
            if (src[3 * x] + src[3 * x + 1] + src[3 * x + 2] < 384) dst[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        }
        g->bits = bits;
        g->alloc = bits;
        g->atlas_height = int16_t(rows);
        g->atlas_width = right;
      }
    }
    DeleteObject(bm);
  }
  SelectObject(mem, old_font);
  DeleteDC(mem);
  if (screen) ReleaseDC(nullptr, screen);
}

// Expands the string to one byte per pixel, 0 for ink and 1 for blank, rows bottom-up. out->bytes
// stays null for an empty string, a missing atlas or a failed allocation; otherwise the caller
// frees it.
void gglyphs_compose(gtext_mask* out, const char* text, const gglyphs* g) {
  *out = gtext_mask{nullptr, 0, 0};
  if (!text || !g || !g->bits) return;
  const int n = int(std::strlen(text));
  const bool across = g->orientation == 0;
  int64_t width = 0, rows = 0;
  if (across) {
    // The extra column matches the one-column offset at which gglyphs_build drew each glyph.
    for (int k = 0; k < n; ++k) width += g->glyph[uint8_t(text[k])].glyph_width + 1;
    rows = g->atlas_height;
  } else {
    width = g->glyph[0].glyph_width;
    for (int k = 0; k < n; ++k) rows += g->glyph[uint8_t(text[k])].glyph_height;
  }
  width = (width + 3) & ~int64_t(3);
  if (width <= 0 || rows <= 0) return;
  auto* bytes = static_cast<uint8_t*>(std::malloc(size_t(width * rows)));
  if (!bytes) {
    (void)u_warning_box("Alloc failed");
    return;
  }
  std::memset(bytes, 1, size_t(width * rows));
  const size_t atlas_row = size_t(g->atlas_width / 8);
  int64_t at = 0;  // the next character's first column (across) or row (turned)
  for (int k = 0; k < n; ++k) {
    // Row 0 is the lowest, so downward text is laid out from its last character and upward text
    // from its first.
    const uint8_t c = uint8_t(text[g->orientation == 2 ? n - 1 - k : k]);
    const gglyph& e = g->glyph[c];
    const int start = e.cell_right - e.cell_width;
    const int cols = std::min(across ? e.glyph_width + 1 : e.glyph_width, e.cell_width);
    const int copy_rows = across ? g->atlas_height : std::min<int>(e.glyph_height, g->atlas_height);
    for (int r = 0; r < copy_rows; ++r) {
      const uint8_t* src = g->bits + size_t(r) * atlas_row + size_t(start / 8);
      const int64_t mrow = across ? r : at + r;
      if (mrow >= rows) break;
      uint8_t* dst = bytes + mrow * width + (across ? at : 0);
      for (int x = 0; x < cols && (across ? at : 0) + x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
    at += across ? e.glyph_width + 1 : e.glyph_height;
  }
  out->bytes = bytes;
  out->row_length = int(width);
  out->rows = int(rows);
}

// h and v are the fractions of the text's extent to shift by: with W = 40 and h = 0.5, horizontal
// text moves 20 columns left. The answer is 0 only without a surface or atlas; an empty string
// still gives 1.
int gsurf_draw_text(const char* text, int x, int y, gsurface* s, const gglyphs* g, int32_t color, float h, float v) {
  if (!s || !s->bits || !g || !g->bits) return 0;
  gtext_mask m;
  gglyphs_compose(&m, text, g);
  if (!m.bytes) return 1;
  const int W = m.row_length, R = m.rows;
  switch (g->orientation) {
    case 0:
      x -= int(float(W) * h);
      y -= int(float(R) * v);
      break;
    case 1:
      x -= int(float(W) * (1 - v));
      y -= int(float(R) * (1 - h));
      break;
    default:
      x -= int(float(W) * (1 - v));
      y -= int(float(R) * h);
      break;
  }
  // Text starting left of the surface is cropped: at x = -5 the first five mask columns are passed
  // over. A negative y is not cropped but raised to 0, which moves the whole text.
  int skip = 0;
  if (x < 0) {
    skip = -x;
    x = 0;
  }
  if (y < 0) y = 0;
  uint8_t c[3];
  gsurf_color_bytes(s, color, c);
  const int bpp = s->bytes_per_pixel;
  for (int j = 0; j < R; ++j) {
    const int row = y + j;
    if (row >= s->height) break;
    const uint8_t* src = m.bytes + size_t(j) * size_t(W);
    uint8_t* dst = gsurf_pixel(s, x, row);
    // Only ink is written, so the background shows between strokes. The limit is the surface's own
    // edge; gclip_box is not consulted.
    for (int col = skip, px = x; col < W && px < s->width; ++col, ++px, dst += bpp)
      if (src[col] == 0)
        for (int k = 0; k < bpp; ++k) dst[k] = c[k];
  }
  std::free(m.bytes);
  return 1;
}
