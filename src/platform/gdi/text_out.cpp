// Text output and measurement: glyphs laid out at the font's whole-pixel advances, drawn on
// surfaces as one mask of text and background pixels, or handed to a printer as a glyph run.
//
// Text space: u runs along the text, v across it (down for upright text), with the reference
// point at (0, 0). A quarter turn q maps the text-space pixel (u, v) to the device pixel
//   q 0: (x + u, y + v)   q 1: (x + v, y - u - 1)   q 2: (x - u - 1, y - v - 1)   q 3: (x - v - 1, y + u).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/paint_spans.h"
#include "platform/gdi/text_decode.h"

namespace gdi {

namespace {

struct Layout {
  std::vector<uint32_t> cps;
  std::vector<uint32_t> glyphs;
  std::vector<LONG> pen;  // each glyph's start along u, from the start of the text
  LONG width = 0;
};

// The characters of a call as code points; unit[i] is the first 8-bit character or 16-bit unit
// of code point i (for the caller's advances).
struct Decoded {
  std::vector<uint32_t> cps;
  std::vector<int32_t> unit;
};

bool decode_a(const char* text, int32_t n, Decoded* d) {
  if (n < 0 || (n > 0 && !text)) return false;
  d->cps.resize(size_t(n));
  d->unit.resize(size_t(n));
  decode_cp1252(text, n, d->cps.data());
  for (int32_t i = 0; i < n; ++i) d->unit[size_t(i)] = i;
  return true;
}

bool decode_w(const char16_t* text, int32_t n, Decoded* d) {
  if (n < 0 || (n > 0 && !text)) return false;
  d->cps.resize(size_t(n));
  d->unit.resize(size_t(n));
  int32_t k = decode_utf16(text, n, d->cps.data(), d->unit.data());
  d->cps.resize(size_t(k));
  d->unit.resize(size_t(k));
  return true;
}

// Caller's advances are kept within what any surface could show, so positions never overflow.
constexpr int64_t kFar = int64_t(1) << 24;

void lay_out(FontInstance* fi, const Decoded& d, const int* dx, Layout* l) {
  size_t n = d.cps.size();
  l->cps = d.cps;
  l->glyphs.resize(n);
  l->pen.resize(n);
  int64_t u = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t g = font_glyph_index(fi, d.cps[i]);
    l->glyphs[i] = g;
    l->pen[i] = LONG(u);
    u += dx ? int64_t(dx[d.unit[i]]) : int64_t(font_glyph(fi, g)->advance);
    u = std::clamp(u, -kFar, kFar);
  }
  l->width = LONG(u);
}

// The pen after the code points at the font's own advances, from u: the width lay_out finds,
// without its arrays (text is measured far more often than drawn, for every label and entry).
int64_t advance_over(FontInstance* fi, const uint32_t* cps, size_t n, int64_t u) {
  for (size_t i = 0; i < n; ++i) {
    u += int64_t(font_advance(fi, cps[i]));
    u = std::clamp(u, -kFar, kFar);
  }
  return u;
}

// Where the text lies in text space for the context's alignment.
struct Placement {
  int q;
  LONG u0;  // start of the text along u
  LONG top;  // top of the cell across v
  LONG baseline;
};

Placement place(HDC hdc, FontInstance* fi, LONG width) {
  Placement p{fi->quarter_turns, 0, 0, 0};
  UINT a = hdc->st.text_align;
  if ((a & TA_CENTER) == TA_CENTER) p.u0 = -width / 2;
  else if (a & TA_RIGHT) p.u0 = -width;
  if ((a & TA_BASELINE) == TA_BASELINE) p.top = -fi->ascent;
  else if (a & TA_BOTTOM) p.top = -(fi->ascent + fi->descent);
  p.baseline = p.top + fi->ascent;
  return p;
}

RECT map_rect(int q, POINT o, LONG u0, LONG v0, LONG u1, LONG v1) {
  switch (q) {
    case 1:
      return RECT{o.x + v0, o.y - u1, o.x + v1, o.y - u0};
    case 2:
      return RECT{o.x - u1, o.y - v1, o.x - u0, o.y - v0};
    case 3:
      return RECT{o.x - v1, o.y + u0, o.x - v0, o.y + u1};
    default:
      return RECT{o.x + u0, o.y + v0, o.x + u1, o.y + v1};
  }
}

RECT rect_union(RECT a, RECT b) {
  if (rect_empty(a)) return b;
  if (rect_empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Text and background pixels over a device rectangle.
class TextMask {
 public:
  enum : uint8_t { kNone = 0, kBack = 1, kText = 2 };
  explicit TextMask(RECT box) : box_(box), w_(box.right - box.left), cells_(size_t(w_) * size_t(box.bottom - box.top)) {}
  void fill(RECT r, uint8_t v) {
    r = rect_intersect(r, box_);
    for (LONG y = r.top; y < r.bottom; ++y) std::fill_n(at(r.left, y), r.right - r.left, v);
  }
  void set(LONG x, LONG y) {
    if (x >= box_.left && x < box_.right && y >= box_.top && y < box_.bottom) *at(x, y) = kText;
  }
  // An upright glyph with its top-left pixel at (x, y).
  void setRows(LONG x, LONG y, const GlyphImage* g) {
    LONG x0 = std::max(x, box_.left), x1 = std::min<LONG>(x + g->width, box_.right);
    LONG y0 = std::max(y, box_.top), y1 = std::min<LONG>(y + g->rows, box_.bottom);
    for (LONG ty = y0; ty < y1; ++ty) {
      uint8_t* row = at(x0, ty);
      for (LONG tx = x0; tx < x1; ++tx)
        if (g->ink(tx - x, ty - y)) row[tx - x0] = kText;
    }
  }
  const RECT& box() const { return box_; }
  // Runs of each kind, row by row.
  void paint(SpanPainter* text, SpanPainter* back) const {
    for (LONG y = box_.top; y < box_.bottom; ++y) {
      const uint8_t* row = at(box_.left, y);
      for (LONG i = 0; i < w_;) {
        uint8_t v = row[i];
        LONG j = i + 1;
        while (j < w_ && row[j] == v) ++j;
        if (v == kText) text->span(y, box_.left + i, box_.left + j);
        else if (v == kBack && back) back->span(y, box_.left + i, box_.left + j);
        i = j;
      }
    }
  }

 private:
  uint8_t* at(LONG x, LONG y) { return cells_.data() + size_t(y - box_.top) * size_t(w_) + size_t(x - box_.left); }
  const uint8_t* at(LONG x, LONG y) const {
    return cells_.data() + size_t(y - box_.top) * size_t(w_) + size_t(x - box_.left);
  }
  RECT box_;
  LONG w_;
  std::vector<uint8_t> cells_;
};

RECT glyph_rect(const Placement& p, LONG pen, const GlyphImage* g) {
  LONG u = p.u0 + pen + g->left, v = p.baseline - g->top;
  return RECT{u, v, u + g->width, v + g->rows};
}

void put_glyph(TextMask* m, int q, POINT o, LONG u, LONG v, const GlyphImage* g) {
  if (q == 0) {
    m->setRows(o.x + u, o.y + v, g);
    return;
  }
  // Only the glyph pixels that land inside the mask are visited: a glyph of a huge font turned on
  // its side is far larger than any surface, and walking all of it took seconds per character.
  const RECT b = m->box();
  int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // glyph columns [x0, x1) and rows [y0, y1) to visit
  const int64_t ox = o.x, oy = o.y;
  switch (q) {
    case 1:
      x0 = oy - u - b.bottom, x1 = oy - u - b.top, y0 = b.left - ox - v, y1 = b.right - ox - v;
      break;
    case 2:
      x0 = ox - u - b.right, x1 = ox - u - b.left, y0 = oy - v - b.bottom, y1 = oy - v - b.top;
      break;
    case 3:
      x0 = b.top - oy - u, x1 = b.bottom - oy - u, y0 = ox - v - b.right, y1 = ox - v - b.left;
      break;
    default:
      x0 = b.left - ox - u, x1 = b.right - ox - u, y0 = b.top - oy - v, y1 = b.bottom - oy - v;
  }
  x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, g->width);
  y0 = std::max<int64_t>(y0, 0), y1 = std::min<int64_t>(y1, g->rows);
  if (x0 >= x1 || y0 >= y1) return;
  for (int32_t gy = int32_t(y0); gy < y1; ++gy)
    for (int32_t gx = int32_t(x0); gx < x1; ++gx) {
      if (!g->ink(gx, gy)) continue;
      LONG tu = u + gx, tv = v + gy;
      switch (q) {
        case 1:
          m->set(o.x + tv, o.y - tu - 1);
          break;
        case 2:
          m->set(o.x - tu - 1, o.y - tv - 1);
          break;
        case 3:
          m->set(o.x - tv - 1, o.y + tu);
          break;
        default:
          m->set(o.x + tu, o.y + tv);
      }
    }
}

RECT logical_to_surface_rect(HDC hdc, const RECT& r) {
  LONG l = r.left, t = r.top, rr = r.right, b = r.bottom;
  dc_logical_to_device(hdc, &l, &t);
  dc_logical_to_device(hdc, &rr, &b);
  POINT o = dc_surface_origin(hdc);
  return RECT{std::min(l, rr) + o.x, std::min(t, b) + o.y, std::max(l, rr) + o.x, std::max(t, b) + o.y};
}

BOOL draw_on_surface(HDC hdc, FontInstance* fi, const Layout& l, LONG x, LONG y, UINT options, const RECT* rect) {
  Placement p = place(hdc, fi, l.width);
  dc_logical_to_device(hdc, &x, &y);
  POINT so = dc_surface_origin(hdc);
  POINT o{x + so.x, y + so.y};
  LONG cell_h = fi->ascent + fi->descent;
  RECT cell = map_rect(p.q, o, p.u0, p.top, p.u0 + l.width, p.top + cell_h);
  bool opaque = hdc->st.bk_mode == OPAQUE;
  RECT box = opaque ? cell : RECT{0, 0, 0, 0};
  for (size_t i = 0; i < l.glyphs.size(); ++i) {
    const GlyphImage* g = font_glyph(fi, l.glyphs[i]);
    RECT gr = glyph_rect(p, l.pen[i], g);
    box = rect_union(box, map_rect(p.q, o, gr.left, gr.top, gr.right, gr.bottom));
  }
  LONG ul_v = p.baseline + fi->underline_top, so_v = p.baseline + fi->strikeout_top;
  RECT ul = map_rect(p.q, o, p.u0, ul_v, p.u0 + l.width, ul_v + fi->underline_size);
  RECT st = map_rect(p.q, o, p.u0, so_v, p.u0 + l.width, so_v + fi->strikeout_size);
  if (fi->underline) box = rect_union(box, ul);
  if (fi->strikeout) box = rect_union(box, st);
  RECT opaque_rect{0, 0, 0, 0};
  if (rect && (options & ETO_OPAQUE)) {
    opaque_rect = logical_to_surface_rect(hdc, *rect);
    box = rect_union(box, opaque_rect);
  }
  SpanPainter text, back;
  if (!SpanPainter::forPen(&text, hdc, hdc->st.text_color)) return FALSE;
  box = rect_intersect(box, text.bounds());
  if (rect && (options & ETO_CLIPPED)) box = rect_intersect(box, logical_to_surface_rect(hdc, *rect));
  if (rect_empty(box)) return TRUE;
  TextMask m(box);
  bool any_back = opaque || !rect_empty(opaque_rect);
  if (opaque) m.fill(cell, TextMask::kBack);
  if (!rect_empty(opaque_rect)) m.fill(opaque_rect, TextMask::kBack);
  for (size_t i = 0; i < l.glyphs.size(); ++i) {
    const GlyphImage* g = font_glyph(fi, l.glyphs[i]);
    put_glyph(&m, p.q, o, p.u0 + l.pen[i] + g->left, p.baseline - g->top, g);
  }
  if (fi->underline) m.fill(ul, TextMask::kText);
  if (fi->strikeout) m.fill(st, TextMask::kText);
  if (any_back && !SpanPainter::forPen(&back, hdc, hdc->st.bk_color)) return FALSE;
  m.paint(&text, any_back ? &back : nullptr);
  return TRUE;
}

BOOL draw_on_printer(HDC hdc, FontInstance* fi, const Layout& l, LONG x, LONG y) {
  Placement p = place(hdc, fi, l.width);
  dc_logical_to_device(hdc, &x, &y);
  std::vector<char> utf8(l.cps.size() * 4 + 1);
  std::vector<int32_t> bytes(l.cps.size());
  int32_t len = 0;
  for (size_t i = 0; i < l.cps.size(); ++i) {
    bytes[i] = utf8_encode(l.cps[i], utf8.data() + len);
    len += bytes[i];
  }
  utf8[size_t(len)] = 0;
  double ox = x, oy = y;
  double u = p.u0, v = p.baseline;
  switch (p.q) {
    case 1:
      ox += v, oy -= u;
      break;
    case 2:
      ox -= u, oy -= v;
      break;
    case 3:
      ox -= v, oy += u;
      break;
    default:
      ox += u, oy += v;
  }
  PrinterTextRun run{};
  run.x = x;
  run.y = y;
  run.utf8 = utf8.data();
  run.utf8_len = len;
  run.n = int32_t(l.glyphs.size());
  run.glyphs = l.glyphs.data();
  run.utf8_bytes = bytes.data();
  run.pen = l.pen.data();
  run.origin_x = ox;
  run.origin_y = oy;
  run.quarter_turns = p.q;
  run.font_file = fi->file.c_str();
  run.font_index = fi->index;
  run.em_pixels = fi->ppem;
  run.synthetic_bold = fi->synthetic_bold;
  run.synthetic_italic = fi->synthetic_italic;
  run.width = l.width;
  run.ascent = fi->ascent;
  run.descent = fi->descent;
  run.underline = fi->underline;
  run.strikeout = fi->strikeout;
  run.underline_top = fi->underline_top;
  run.underline_size = fi->underline_size;
  run.strikeout_top = fi->strikeout_top;
  run.strikeout_size = fi->strikeout_size;
  run.text_rgb = dc_color_rgb(hdc, hdc->st.text_color);
  run.opaque = hdc->st.bk_mode == OPAQUE;
  run.bk_rgb = dc_color_rgb(hdc, hdc->st.bk_color);
  return hdc->printer->textOut(run) ? TRUE : FALSE;
}

BOOL text_out(HDC hdc, int x, int y, UINT options, const RECT* rect, const Decoded& d, const int* dx) {
  FontInstance* fi = dc_font_instance(hdc);
  if (!fi) return FALSE;
  Layout l;
  lay_out(fi, d, dx, &l);
  if (hdc->kind == DcKind::Printer) return draw_on_printer(hdc, fi, l, x, y);
  if (!dc_surface(hdc)) return FALSE;
  return draw_on_surface(hdc, fi, l, x, y, options, rect);
}

BOOL text_extent(HDC hdc, const Decoded& d, SIZE* out) {
  FontInstance* fi = dc_font_instance(hdc);
  if (!fi) return FALSE;
  *out = SIZE{LONG(advance_over(fi, d.cps.data(), d.cps.size(), 0)), fi->ascent + fi->descent};
  return TRUE;
}

}  // namespace

UINT SetTextAlign(HDC hdc, UINT align) {
  if (!hdc) return GDI_ERROR;
  UINT old = hdc->st.text_align;
  hdc->st.text_align = align;
  return old;
}
UINT GetTextAlign(HDC hdc) { return hdc ? hdc->st.text_align : GDI_ERROR; }

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT len, const int* dx) {
  Decoded d;
  if (!hdc || !decode_a(text, int32_t(len), &d)) return FALSE;
  return text_out(hdc, x, y, options, rect, d, dx);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT len,
                 const int* dx) {
  Decoded d;
  if (!hdc || !decode_w(text, int32_t(len), &d)) return FALSE;
  return text_out(hdc, x, y, options, rect, d, dx);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int len) {
  if (len < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, UINT(len), nullptr);
}

BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int len) {
  if (len < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(len), nullptr);
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int len, SIZE* out) {
  if (!hdc || !out || len < 0 || (len > 0 && !text)) return FALSE;
  FontInstance* fi = dc_font_instance(hdc);
  if (!fi) return FALSE;
  // Decoded a piece at a time on the stack: one character is one code point in this set.
  int64_t u = 0;
  uint32_t cps[64];
  for (int at = 0; at < len; at += 64) {
    const int n = std::min(64, len - at);
    decode_cp1252(text + at, n, cps);
    u = advance_over(fi, cps, size_t(n), u);
  }
  *out = SIZE{LONG(u), fi->ascent + fi->descent};
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int len, SIZE* out) {
  Decoded d;
  if (!hdc || !out || !decode_w(text, len, &d)) return FALSE;
  return text_extent(hdc, d, out);
}

}  // namespace gdi
