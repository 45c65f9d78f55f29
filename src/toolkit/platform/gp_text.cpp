// Writing lines of text on windows and bitmaps.
#include "toolkit/platform/gp_text.h"

#include "toolkit/platform/gp_capture.h"

using namespace gdi;

namespace {

BOOL write(HDC dc, int x, int y, const char* t, int n) { return TextOutA(dc, x, y, t, n); }
BOOL write(HDC dc, int x, int y, const char16_t* t, int n) { return TextOutW(dc, x, y, t, n); }

// Line by line from the point: a line ends at a newline, a zero character or the length; an
// empty line ends the output, and so does a line that did not end at a newline. The line step is
// the font's height plus its external leading.
template <class Ch>
void write_lines(HDC dc, const Ch* text, int x, int y, int n) {
  int step = 0;
  bool stepped = false;
  while (n > 0) {
    int k = 0;
    while (k < n && text[k] != Ch(10) && text[k] != Ch(0)) ++k;
    if (k == 0) return;
    write(dc, x, y, text, k);
    if (k == n || text[k] == Ch(0)) return;
    if (!stepped) {
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      step = tm.tmHeight + tm.tmExternalLeading;
      stepped = true;
    }
    y += step;
    text += k + 1;
    n -= k + 1;
  }
}

struct Saved {
  HGDIOBJ font;
  int rop;
  COLORREF bk;
  int mode;
  UINT align;
};

template <class Ch>
Saved write_text(HDC dc, const Ch* text, HFONT font, COLORREF fg, COLORREF bg, int transparent, GpPoint point,
                 const GpRect* clip, int pen_rop, int len) {
  Saved s;
  s.font = SelectObject(dc, font);
  s.rop = SetROP2(dc, pen_rop);
  s.mode = SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
  s.bk = SetBkColor(dc, bg);
  SetTextColor(dc, fg);
  s.align = SetTextAlign(dc, TA_LEFT | TA_TOP);
  if (clip) {
    int level = SaveDC(dc);
    IntersectClipRect(dc, clip->x, clip->y, clip->x + clip->width, clip->y + clip->height);
    write_lines(dc, text, point.x, point.y, len);
    RestoreDC(dc, level);
  } else {
    write_lines(dc, text, point.x, point.y, len);
  }
  return s;
}

template <class Ch>
void on_window(HWND w, const Ch* text, HFONT font, COLORREF fg, COLORREF bg, int transparent, GpPoint point,
               const GpRect* clip, int pen_rop, int len) {
  if (!font || !text) return;
  HDC dc = gp_beginWindowDC(w);
  if (!dc) return;
  Saved s = write_text(dc, text, font, fg, bg, transparent, point, clip, pen_rop, len);
  if (s.font) SelectObject(dc, s.font);
  SetROP2(dc, s.rop);
  SetBkColor(dc, s.bk);
  SetBkMode(dc, s.mode);
  SetTextAlign(dc, s.align);
  gp_endWindowDC(w, dc);
}

template <class Ch>
void on_bitmap(HBITMAP bm, const Ch* text, HFONT font, COLORREF fg, COLORREF bg, int transparent, GpPoint point,
               const GpRect* clip, int pen_rop, int len) {
  if (!font || !text || !bm) return;
  HDC dc = gp_beginMemoryDC(bm, nullptr);
  if (!dc) return;
  Saved s = write_text(dc, text, font, fg, bg, transparent, point, clip, pen_rop, len);
  if (s.font) SelectObject(dc, s.font);
  SetROP2(dc, s.rop);
  gp_endMemoryDC(dc);
}

}  // namespace

void gp_windowText(HWND w, const char* text, HFONT font, COLORREF fg, COLORREF bg, int transparent, GpPoint point,
                   const GpRect* clip, int pen_rop, int len) {
  on_window(w, text, font, fg, bg, transparent, point, clip, pen_rop, len);
}

void gp_windowTextW(HWND w, const char16_t* text, HFONT font, COLORREF fg, COLORREF bg, int transparent,
                    GpPoint point, const GpRect* clip, int pen_rop, int len) {
  on_window(w, text, font, fg, bg, transparent, point, clip, pen_rop, len);
}

void gp_bitmapText(HBITMAP bm, const char* text, HFONT font, COLORREF fg, COLORREF bg, int transparent,
                   GpPoint point, const GpRect* clip, int pen_rop, int len) {
  on_bitmap(bm, text, font, fg, bg, transparent, point, clip, pen_rop, len);
}

void gp_bitmapTextW(HBITMAP bm, const char16_t* text, HFONT font, COLORREF fg, COLORREF bg, int transparent,
                    GpPoint point, const GpRect* clip, int pen_rop, int len) {
  on_bitmap(bm, text, font, fg, bg, transparent, point, clip, pen_rop, len);
}
