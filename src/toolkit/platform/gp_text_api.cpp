// The window API front: text on a window and the loading of fonts.
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"

// A null window counts as nothing to do and gives 0, while a null font is reported and gives -1.
int gp_textwrite(windowId* rec, const GpPoint* point, const char* text, int length, GpFontRecord* font, int fg,
                 int bg, const GpRect* clip, int rule) {
  if (!rec) return 0;
  if (!font) {
    gp_error("gp_textwrite: Invalid font (0)");
    return -1;
  }
  // Without a clip rectangle the largest 16-bit extents are clipped, which leaves the window as
  // the limit.
  GpRect whole{0, 0, 0x7FFF, 0x7FFF};
  GpRect c;
  if (gp_clipToWindow(rec, clip ? clip : &whole, &c) != 0) return -1;
  if (!text) return 0;
  GpPoint at = point ? *point : GpPoint{0, 0};
  // Only the low 16 bits count, so a bg of -1 also means no background.
  bool transparent = uint16_t(bg) == kGpTransparent;
  gdi::COLORREF fore = gp_deviceColor(fg), back = transparent ? gdi::RGB(255, 255, 255) : gp_deviceColor(bg);
  if (gp_isWideText(text)) {
    // This object may own the aligned copy, so it must outlive the drawing call.
    GpWideText w(text, length);
    if (w.units())
      gp_windowTextW(rec->handle, w.units(), font->font, fore, back, transparent, at, &c, gp_penRop(rule), length);
  } else {
    gp_windowText(rec->handle, text, font->font, fore, back, transparent, at, &c, gp_penRop(rule), length);
  }
  return 0;
}

GpFontRecord* gp_loadfont(const char* name) {
  if (!gp_isInitialized()) {
    gp_error("gp_loadfont: display not initialized first");
    return nullptr;
  }
  return _mpi_loadfont(name);
}
