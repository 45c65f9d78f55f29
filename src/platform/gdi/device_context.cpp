// Device contexts: creation, selection, saved states, mapping, clipping and device capabilities.
#include <cstring>
#include <new>

#include "core/hooks.h"
#include "platform/gdi/gdi.h"

namespace gdi {

namespace {
// Fills in the defaults but takes no holds on the objects; new_dc does that right afterwards.
void init_state(DcState* st, HBITMAP bitmap) {
  st->bitmap = bitmap;
  st->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  st->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  st->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  st->palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  st->rop2 = R2_COPYPEN;
  st->text_color = RGB(0, 0, 0);
  st->bk_color = RGB(255, 255, 255);
  st->bk_mode = OPAQUE;
  st->text_align = TA_LEFT | TA_TOP;
  st->brush_org = POINT{0, 0};
  st->cur_pos = POINT{0, 0};
  st->map_mode = MM_TEXT;
  st->window_org = POINT{0, 0};
  st->window_ext = POINT{1, 1};
  st->viewport_org = POINT{0, 0};
  st->viewport_ext = POINT{1, 1};
  st->has_clip = false;
}

// The selected count tells how many context states refer to an object. Null is ignored because
// window, screen and printer contexts have no bitmap.
void hold(GdiObject* o, int delta) {
  if (o) o->selected += delta;
}
// Every stored DcState, live or saved, accounts for one hold on each of its five objects. Code
// that copies, overwrites or drops a state must keep this balance.
void hold_state(DcState& st, int delta) {
  hold(st.bitmap, delta);
  hold(st.pen, delta);
  hold(st.brush, delta);
  hold(st.font, delta);
  hold(st.palette, delta);
}

HDC new_dc(DcKind kind, HBITMAP bitmap) {
  DC* dc = new (std::nothrow) DC;
  if (!dc) return nullptr;
  dc->kind = kind;
  init_state(&dc->st, bitmap);
  hold_state(dc->st, 1);
  return dc;
}

// Example: v = 30 with window origin 10 and extent 100, viewport origin 5 and extent 200 gives 20
// * 200 / 100 + 5 = 45. The product is formed in 64 bits and the division truncates towards zero.
// Equal extents or a zero window extent reduce to a plain shift.
LONG map_axis(LONG v, LONG worg, LONG wext, LONG vorg, LONG vext, bool scaled) {
  if (!scaled || wext == vext || wext == 0) return v - worg + vorg;
  return LONG(int64_t(v - worg) * vext / wext + vorg);
}
}  // namespace

// The argument is ignored. The new context draws on the stock monochrome bitmap until another one
// is selected.
HDC CreateCompatibleDC(HDC) { return new_dc(DcKind::Memory, stock_mono_bitmap()); }

// A null window gives a screen context, for which dc_surface answers null, so block transfers to
// it return FALSE.
HDC GetDC(HWND wnd) {
  HDC dc = new_dc(wnd ? DcKind::Window : DcKind::Screen, nullptr);
  if (dc) dc->window = wnd;
  return dc;
}

int ReleaseDC(HWND, HDC hdc) {
  // Memory and printer contexts are refused and stay alive; they are ended with DeleteDC.
  if (!hdc || (hdc->kind != DcKind::Window && hdc->kind != DcKind::Screen)) return 0;
  return DeleteDC(hdc);
}

// The context keeps the pointer but does not delete the sink, so the sink must outlive it;
// GetDeviceCaps and SelectPalette call into it later.
HDC CreatePrinterDC(PrinterSink* sink) {
  if (!sink) return nullptr;
  HDC dc = new_dc(DcKind::Printer, nullptr);
  if (!dc) return nullptr;
  dc->printer = sink;
  LOGFONTA lf{};
  sink->defaultFont(&lf);
  // If the font cannot be created, the stock font from init_state stays selected.
  dc->own_font = CreateFontIndirectA(&lf);
  if (dc->own_font) SelectObject(dc, dc->own_font);
  return dc;
}

// The live state and every level still saved give up their holds and clip lists, so unmatched
// SaveDC calls leak nothing. The context's own font is deleted only after the holds on it are
// gone.
BOOL DeleteDC(HDC hdc) {
  if (!hdc) return FALSE;
  hold_state(hdc->st, -1);
  for (int32_t i = 0; i < hdc->n_saved; ++i) {
    hold_state(hdc->saved[i].st, -1);
    rl_free(&hdc->saved[i].clip);
  }
  if (hdc->saved) dm_free(hdc->saved);
  rl_free(&hdc->clip);
  if (hdc->own_font) DeleteObject(hdc->own_font);
  delete hdc;
  return TRUE;
}

// Answers the object that was selected before, so the caller can put it back; a region has no slot
// and is answered itself.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  if (!hdc || !obj) return nullptr;
  GdiObject** slot = nullptr;
  switch (obj->type) {
    case ObjType::Bitmap:
      // Only memory contexts draw on a selected bitmap; the others take their surface from
      // elsewhere or have none.
      if (hdc->kind != DcKind::Memory) return nullptr;
      slot = reinterpret_cast<GdiObject**>(&hdc->st.bitmap);
      break;
    case ObjType::Pen:
      slot = reinterpret_cast<GdiObject**>(&hdc->st.pen);
      break;
    case ObjType::Brush:
      slot = reinterpret_cast<GdiObject**>(&hdc->st.brush);
      break;
    case ObjType::Font:
      slot = reinterpret_cast<GdiObject**>(&hdc->st.font);
      break;
    case ObjType::Region: {
      // Selecting a region sets the clip to a copy of it.
      SelectClipRgn(hdc, static_cast<HRGN>(obj));
      return reinterpret_cast<HGDIOBJ>(obj);
    }
    // Palettes end up here as well: they go through SelectPalette, which also informs a printer.
    default:
      return nullptr;
  }
  GdiObject* old = *slot;
  *slot = obj;
  // The new object is held before the old one is released, so selecting the same object again
  // never takes its count to zero in between.
  hold(obj, 1);
  hold(old, -1);
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, ObjType type) {
  if (!hdc) return nullptr;
  switch (type) {
    case ObjType::Bitmap:
      return hdc->st.bitmap;
    case ObjType::Pen:
      return hdc->st.pen;
    case ObjType::Brush:
      return hdc->st.brush;
    case ObjType::Font:
      return hdc->st.font;
    case ObjType::Palette:
      return hdc->st.palette;
    default:
      return nullptr;
  }
}

// Answers the new level, counted from 1, or 0 on failure. The level count and the holds change
// only after both allocations succeeded, so a failed call leaves the context as it was.
int SaveDC(HDC hdc) {
  if (!hdc) return 0;
  void* p = dm_realloc(hdc->saved, sizeof(DC::Saved) * size_t(hdc->n_saved + 1));
  if (!p) return 0;
  hdc->saved = static_cast<DC::Saved*>(p);
  DC::Saved& s = hdc->saved[hdc->n_saved];
  s.st = hdc->st;
  // The grown slot holds arbitrary bytes, and rl_copy needs a proper empty list to write into.
  s.clip = RectList{};
  if (rl_copy(&s.clip, &hdc->clip)) return 0;
  hold_state(s.st, 1);
  return ++hdc->n_saved;
}

BOOL RestoreDC(HDC hdc, int level) {
  if (!hdc || hdc->n_saved == 0) return FALSE;
  // Negative levels count back from the newest: with 3 saved, -1 means level 3 and -3 means level
  // 1. Level 0 is refused. Restoring level 2 of 3 discards level 3 and leaves one saved.
  int target = level < 0 ? hdc->n_saved + level + 1 : level;
  if (target < 1 || target > hdc->n_saved) return FALSE;
  while (hdc->n_saved > target) {
    DC::Saved& s = hdc->saved[--hdc->n_saved];
    hold_state(s.st, -1);
    rl_free(&s.clip);
  }
  DC::Saved& s = hdc->saved[--hdc->n_saved];
  hold_state(hdc->st, -1);
  hdc->st = s.st;  // the saved state's holds pass to the live state
  // The live list is freed first, then the saved one is taken over with its storage. The slot is
  // already outside n_saved, so DeleteDC will not free that storage a second time.
  rl_free(&hdc->clip);
  hdc->clip = s.clip;
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!hdc) return 0;
  if (hdc->kind == DcKind::Printer) return hdc->printer->deviceCaps(index);
  ScreenFormat f = GetScreenFormat();
  int bpp = f.bits_per_pixel;
  int w = f.width, h = f.height;
  // A memory context reports the size and depth of its selected bitmap, not those of the screen.
  if (hdc->kind == DcKind::Memory && hdc->st.bitmap) {
    bpp = hdc->st.bitmap->s.bpp;
    w = hdc->st.bitmap->s.width;
    h = hdc->st.bitmap->s.height;
  }
  switch (index) {
    case HORZRES:
      return w;
    case VERTRES:
      return h;
    case BITSPIXEL:
      return bpp;
    case PLANES:
      return 1;
    case NUMCOLORS:
      // 4 bits give 16 colours and 8 bits 256; deeper formats answer -1.
      return bpp <= 8 ? 1 << bpp : -1;
    case RASTERCAPS:
      return bpp <= 8 ? RC_PALETTE : 0;
    case SIZEPALETTE:
      return bpp <= 8 ? 1 << bpp : 0;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

int SetROP2(HDC hdc, int rop2) {
  // Out-of-range operations leave the state unchanged; 0 lies below R2_BLACK, so it cannot be
  // mistaken for a previous operation.
  if (!hdc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  int old = hdc->st.rop2;
  hdc->st.rop2 = rop2;
  return old;
}
int GetROP2(HDC hdc) { return hdc ? hdc->st.rop2 : 0; }

COLORREF SetTextColor(HDC hdc, COLORREF c) {
  if (!hdc) return CLR_INVALID;
  COLORREF old = hdc->st.text_color;
  hdc->st.text_color = c;
  return old;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
  if (!hdc) return CLR_INVALID;
  COLORREF old = hdc->st.bk_color;
  hdc->st.bk_color = c;
  return old;
}
int SetBkMode(HDC hdc, int mode) {
  if (!hdc) return 0;
  int old = hdc->st.bk_mode;
  hdc->st.bk_mode = mode;
  return old;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
  if (!hdc) return FALSE;
  if (old) *old = hdc->st.brush_org;
  hdc->st.brush_org = POINT{x, y};
  return TRUE;
}

// The third argument is ignored. A printer sink is told at once, since it keeps its own idea of
// the palette.
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  if (!hdc || !pal) return nullptr;
  HPALETTE old = hdc->st.palette;
  hdc->st.palette = pal;
  hold(pal, 1);
  hold(old, -1);
  if (hdc->kind == DcKind::Printer) hdc->printer->selectPalette(pal);
  return old;
}

// True colour: nothing is mapped into a system palette, so no entry changes.
UINT RealizePalette(HDC hdc) { return hdc ? 0 : 0xFFFFFFFFu; }

int SetMapMode(HDC hdc, int mode) {
  if (!hdc || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
  int old = hdc->st.map_mode;
  hdc->st.map_mode = mode;
  // Returning to MM_TEXT resets the extents, so a later switch to MM_ANISOTROPIC starts at one to
  // one. The origins are kept in both directions.
  if (mode == MM_TEXT) {
    hdc->st.window_ext = POINT{1, 1};
    hdc->st.viewport_ext = POINT{1, 1};
  }
  return old;
}
int GetMapMode(HDC hdc) { return hdc ? hdc->st.map_mode : 0; }

// Produces the setter and getter of one origin field. The setter copies the old value out before
// overwriting it, and old may be null.
#define TS_GDI_POINT_ACCESSORS(Name, field, Type)                   \
  BOOL Set##Name##Ex(HDC hdc, int x, int y, Type* old) {            \
    if (!hdc) return FALSE;                                         \
    if (old) std::memcpy(old, &hdc->st.field, sizeof(Type));        \
    hdc->st.field = POINT{x, y};                                    \
    return TRUE;                                                    \
  }                                                                 \
  BOOL Get##Name##Ex(HDC hdc, Type* out) {                          \
    if (!hdc || !out) return FALSE;                                 \
    std::memcpy(out, &hdc->st.field, sizeof(Type));                 \
    return TRUE;                                                    \
  }
TS_GDI_POINT_ACCESSORS(WindowOrg, window_org, POINT)
TS_GDI_POINT_ACCESSORS(ViewportOrg, viewport_org, POINT)
#undef TS_GDI_POINT_ACCESSORS

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old) {
  if (!hdc) return FALSE;
  if (old) *old = SIZE{hdc->st.window_ext.x, hdc->st.window_ext.y};
  // Outside MM_ANISOTROPIC the call succeeds without effect, though old has been filled in
  // already.
  if (hdc->st.map_mode != MM_ANISOTROPIC) return TRUE;
  // map_axis divides by the window extent, so zero is not accepted.
  if (x == 0 || y == 0) return FALSE;
  hdc->st.window_ext = POINT{x, y};
  return TRUE;
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old) {
  if (!hdc) return FALSE;
  if (old) *old = SIZE{hdc->st.viewport_ext.x, hdc->st.viewport_ext.y};
  if (hdc->st.map_mode != MM_ANISOTROPIC) return TRUE;
  // A zero viewport extent would map a whole axis onto a single point.
  if (x == 0 || y == 0) return FALSE;
  hdc->st.viewport_ext = POINT{x, y};
  return TRUE;
}
BOOL GetWindowExtEx(HDC hdc, SIZE* out) {
  if (!hdc || !out) return FALSE;
  *out = SIZE{hdc->st.window_ext.x, hdc->st.window_ext.y};
  return TRUE;
}
BOOL GetViewportExtEx(HDC hdc, SIZE* out) {
  if (!hdc || !out) return FALSE;
  *out = SIZE{hdc->st.viewport_ext.x, hdc->st.viewport_ext.y};
  return TRUE;
}

// Converts both coordinates in place. The context must not be null, unlike in the public
// functions, which test it.
bool dc_logical_to_device(HDC hdc, LONG* x, LONG* y) {
  const DcState& st = hdc->st;
  bool scaled = st.map_mode == MM_ANISOTROPIC;
  *x = map_axis(*x, st.window_org.x, st.window_ext.x, st.viewport_org.x, st.viewport_ext.x, scaled);
  *y = map_axis(*y, st.window_org.y, st.window_ext.y, st.viewport_org.y, st.viewport_ext.y, scaled);
  return true;
}

POINT dc_logical_to_surface(HDC hdc, LONG x, LONG y) {
  dc_logical_to_device(hdc, &x, &y);
  POINT o = dc_surface_origin(hdc);
  return POINT{x + o.x, y + o.y};
}

namespace {
// Extents of opposite sign reverse an axis, so the mapped corners are sorted: with window extent 1
// and viewport extent -1, 10 to 20 becomes -10 to -20 and is returned as -20 to -10.
RECT logical_rect_to_device(HDC hdc, int left, int top, int right, int bottom) {
  LONG l = left, t = top, r = right, b = bottom;
  dc_logical_to_device(hdc, &l, &t);
  dc_logical_to_device(hdc, &r, &b);
  return RECT{l < r ? l : r, t < b ? t : b, l < r ? r : l, t < b ? b : t};
}

// The drawable area in device coordinates, which for a window start at its client corner. Screen
// and printer contexts get the size of the screen format.
RECT device_bounds(HDC hdc) {
  if (hdc->kind == DcKind::Memory && hdc->st.bitmap)
    return RECT{0, 0, hdc->st.bitmap->s.width, hdc->st.bitmap->s.height};
  if (hdc->kind == DcKind::Window && hdc->window) {
    RECT c = hdc->window->clientOnSurface();
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
  }
  ScreenFormat f = GetScreenFormat();
  return RECT{0, 0, f.width, f.height};
}

int region_result(const RectList& l) { return l.n == 0 ? NULLREGION : l.n == 1 ? SIMPLEREGION : COMPLEXREGION; }
}  // namespace

// The clip is kept in device coordinates, so later mapping changes do not move it. With no clip
// yet, the device bounds serve as the start.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (!hdc) return ERROR;
  RECT r = logical_rect_to_device(hdc, left, top, right, bottom);
  if (!hdc->st.has_clip) {
    if (rl_set_rect(&hdc->clip, device_bounds(hdc))) return ERROR;
    hdc->st.has_clip = true;
  }
  rl_intersect_rect(&hdc->clip, r);
  return region_result(hdc->clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (!hdc) return ERROR;
  // Without a clip there would be nothing to subtract from, so the device bounds are stored first.
  if (!hdc->st.has_clip) {
    if (rl_set_rect(&hdc->clip, device_bounds(hdc))) return ERROR;
    hdc->st.has_clip = true;
  }
  RectList ex;
  if (rl_set_rect(&ex, logical_rect_to_device(hdc, left, top, right, bottom))) return ERROR;
  int err = rl_combine(&hdc->clip, &hdc->clip, &ex, RGN_DIFF);
  rl_free(&ex);
  return err ? ERROR : region_result(hdc->clip);
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  if (!hdc) return ERROR;
  // A null region removes the clip altogether, which differs from an empty region: that one stays
  // in force and lets nothing through.
  if (!rgn) {
    hdc->st.has_clip = false;
    rl_clear(&hdc->clip);
    return SIMPLEREGION;
  }
  // The region is copied without mapping, so its coordinates count as device coordinates, and the
  // caller may change or delete it afterwards.
  if (rl_copy(&hdc->clip, &rgn->rl)) return ERROR;
  hdc->st.has_clip = true;
  return region_result(hdc->clip);
}

int GetClipBox(HDC hdc, RECT* out) {
  if (!hdc || !out) return ERROR;
  // Works on a separate list, so cutting it to the device bounds leaves the context's own clip
  // untouched.
  RectList l;
  if (hdc->st.has_clip) {
    if (rl_copy(&l, &hdc->clip)) return ERROR;
    rl_intersect_rect(&l, device_bounds(hdc));
  } else if (rl_set_rect(&l, device_bounds(hdc))) {
    return ERROR;
  }
  *out = rl_bounds(&l);
  int res = region_result(l);
  rl_free(&l);
  return res;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH br) {
  if (!hdc || !rgn || !br) return FALSE;
  if (rgn->rl.n == 0) return TRUE;
  // The mapping and clip are changed below; from here on every path has to reach RestoreDC with
  // this level.
  int level = SaveDC(hdc);
  if (level <= 0) return FALSE;
  // Device coordinates throughout: the plain mapping, the clip cut to the region.
  SetMapMode(hdc, MM_TEXT);
  SetWindowOrgEx(hdc, 0, 0, nullptr);
  SetViewportOrgEx(hdc, 0, 0, nullptr);
  int err = 0;
  if (hdc->st.has_clip) {
    // Overwriting the live clip is fine because SaveDC keeps its own copy of the list.
    err = rl_combine(&hdc->clip, &hdc->clip, &rgn->rl, RGN_AND);
  } else {
    err = rl_copy(&hdc->clip, &rgn->rl);
    hdc->st.has_clip = true;
  }
  RECT box = rl_bounds(&rgn->rl);
  // Only the bounding box is filled; the clip confines the paint to the region's actual
  // rectangles.
  BOOL ok = !err && FillRect(hdc, &box, br) != 0;
  RestoreDC(hdc, level);
  return ok;
}

// Answers null for screen and printer contexts and for a window context without a window; callers
// must test for it.
Surface* dc_surface(HDC hdc) {
  if (!hdc) return nullptr;
  if (hdc->kind == DcKind::Memory) return hdc->st.bitmap ? &hdc->st.bitmap->s : nullptr;
  if (hdc->kind == DcKind::Window && hdc->window) return hdc->window->windowSurface();
  return nullptr;
}

POINT dc_surface_origin(HDC hdc) {
  if (hdc && hdc->kind == DcKind::Window && hdc->window) {
    RECT c = hdc->window->clientOnSurface();
    return POINT{c.left, c.top};
  }
  return POINT{0, 0};
}

// Builds the drawable rectangles in surface coordinates. The list must be initialised on entry,
// because it is cleared first, and the caller frees it. A context without a surface yields 0 and
// an empty list, so callers must also look at the count.
int dc_clip_list(HDC hdc, RectList* out) {
  rl_clear(out);
  Surface* s = dc_surface(hdc);
  if (!s) return 0;
  RECT surf{0, 0, s->width, s->height};
  LONG ox = 0, oy = 0;
  RECT base = surf;
  // The window pointer needs no test here: dc_surface has answered null already for a window
  // context without one.
  if (hdc->kind == DcKind::Window) {
    RECT c = hdc->window->clientOnSurface();
    ox = c.left;
    oy = c.top;
    base = rect_intersect(c, surf);
    // A window with a region: drawing reaches only the rectangles of its visible part.
    RectList vis;
    if (int err = hdc->window->visibleOnSurface(&vis)) return err;
    int err = rl_intersect_rect(&vis, base);
    if (!err && hdc->st.has_clip) {
      err = rl_copy(out, &hdc->clip);
      // The stored clip is relative to the client corner: with the client at x = 40, a clip from 0
      // to 10 becomes 40 to 50 before it is combined with the visible part.
      if (!err) err = rl_offset(out, ox, oy);
      if (!err) err = rl_combine(out, out, &vis, RGN_AND);
    } else if (!err) {
      err = rl_copy(out, &vis);
    }
    rl_free(&vis);
    // A failure midway could leave a list not yet cut to the visible part, so it is emptied rather
    // than handed out.
    if (err) rl_clear(out);
    // Every drawing primitive asks for its clip here, so the window learns what may have changed.
    else if (out->n) hdc->window->drawnOnSurface(rl_bounds(out));
    return err;
  }
  if (!hdc->st.has_clip) return rl_push(out, base);
  if (int err = rl_copy(out, &hdc->clip)) return err;
  // Only memory contexts get this far, and their offsets are still 0, so the clip stays where it
  // is.
  rl_offset(out, ox, oy);
  return rl_intersect_rect(out, base);
}

// A top byte of 1 marks a palette index: 0x01000005 selects entry 5 of the context's palette. An
// index past the end uses entry 0, and a missing or empty palette gives black. The result has red
// in the high byte, as 0xRRGGBB.
uint32_t dc_color_rgb(HDC hdc, COLORREF c) {
  if ((c >> 24) == 0x01) {
    HPALETTE pal = hdc ? hdc->st.palette : nullptr;
    uint32_t i = c & 0xFFFF;
    if (!pal || pal->count == 0) return 0;
    if (i >= uint32_t(pal->count)) i = 0;
    const PALETTEENTRY& e = pal->entries[i];
    return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
  }
  return rgb_of_colorref(c);
}

uint32_t dc_color_value(HDC hdc, const Surface* s, COLORREF c) { return surface_rgb_value(s, dc_color_rgb(hdc, c)); }

}  // namespace gdi
