/*
 * Redirects drawing into an off-screen bitmap and hands the result out as a bitmap, a palette or
 * an image file. One shared record, g_cap, holds the state, and begin and end calls nest by a
 * count. Ending the outermost capture switches the colour hooks back to display colours but keeps
 * the DC, bitmap and palette, so the image can still be copied or saved. They go when
 * gp_detachCapture or gp_freeCapture is called, or when the next outermost capture begins.
 */
#include "toolkit/platform/gp_capture.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_image_file.h"
#include "toolkit/platform/gp_palette.h"

using namespace gdi;

namespace {
struct Capture {
  int count = 0;
  int print_colors = 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  // What the DC held before; it is selected back before the DC is deleted, which frees the capture
  // bitmap for other use.
  HGDIOBJ old_bitmap = nullptr;
  HPALETTE old_palette = nullptr;
} g_cap;
}  // namespace

// A nested call only raises the count; its origin, extent and colour choice are ignored. The
// result is 1 even when the DC or bitmap could not be made, and the capture still counts then, so
// gp_endCapture is due in either case.
int gp_beginCapture(PT origin, PT extent, int use_print_colors) {
  if (g_cap.count > 0) {
    ++g_cap.count;
    return 1;
  }
  // The image of an earlier capture that nobody freed goes now rather than leaking.
  gp_freeCapture();
  g_cap.count = 1;
  g_cap.print_colors = use_print_colors ? 1 : 0;
  if (g_cap.print_colors) gp_colorMapHooks().setPrintColors();
  else gp_colorMapHooks().setDisplayColors();

  int w = pt_x(extent), h = pt_y(extent);
  g_cap.dc = CreateCompatibleDC(nullptr);
  if (!g_cap.dc) return 1;
  g_cap.bitmap = w > 0 && h > 0 ? gp_createBitmap(w, h, 8) : nullptr;
  g_cap.palette = gp_createPlainPalette(gp_printPaletteTable(), definedCount);
  if (g_cap.bitmap) g_cap.old_bitmap = SelectObject(g_cap.dc, g_cap.bitmap);
  if (g_cap.palette) g_cap.old_palette = SelectPalette(g_cap.dc, g_cap.palette, FALSE);
  SetMapMode(g_cap.dc, MM_ANISOTROPIC);
  // Equal window and viewport extents give one logical unit per pixel. The window origin set below
  // shifts the drawing: with origin (100, 50), the point (110, 60) lands on pixel (10, 10).
  if (w > 0 && h > 0) {
    SetWindowExtEx(g_cap.dc, w, h, nullptr);
    SetViewportExtEx(g_cap.dc, w, h, nullptr);
  }
  SetViewportOrgEx(g_cap.dc, 0, 0, nullptr);
  SetWindowOrgEx(g_cap.dc, pt_x(origin), pt_y(origin), nullptr);
  return 1;
}

int gp_beginPrintCapture(PT origin, PT extent) { return gp_beginCapture(origin, extent, 1); }

// A surplus call does nothing, so the count never drops below zero.
void gp_endCapture() {
  if (g_cap.count == 0) return;
  if (--g_cap.count == 0) {
    g_cap.print_colors = 0;
    gp_colorMapHooks().setDisplayColors();
  }
}

int gp_isCapturing() { return g_cap.count > 0 ? 1 : 0; }
int gp_usingPrintColors() { return g_cap.print_colors; }

// Each object goes to the caller if an out pointer is given, and is deleted otherwise; a caller
// may receive null. Bitmap and palette are deselected first, because GDI does not delete a bitmap
// still selected into a DC. The nesting count is left as it is.
void gp_detachCapture(HBITMAP* out_bitmap, HPALETTE* out_palette) {
  if (g_cap.dc) {
    if (g_cap.old_bitmap) SelectObject(g_cap.dc, g_cap.old_bitmap);
    if (g_cap.old_palette) SelectPalette(g_cap.dc, g_cap.old_palette, FALSE);
    DeleteDC(g_cap.dc);
  }
  if (out_bitmap) *out_bitmap = g_cap.bitmap;
  else if (g_cap.bitmap) DeleteObject(g_cap.bitmap);
  if (out_palette) *out_palette = g_cap.palette;
  else if (g_cap.palette) DeleteObject(g_cap.palette);
  g_cap.dc = nullptr;
  g_cap.bitmap = nullptr;
  g_cap.palette = nullptr;
  g_cap.old_bitmap = nullptr;
  g_cap.old_palette = nullptr;
}

void gp_freeCapture() { gp_detachCapture(nullptr, nullptr); }

HBITMAP gp_copyCaptureBitmap() {
  if (!g_cap.bitmap) return nullptr;
  GpWindowHost* host = gp_windowHost();
  HWND main = host->mainWindow();
  HDC dc = GetDC(main);
  HBITMAP copy = gp_copyBitmap(dc, g_cap.bitmap);
  ReleaseDC(main, dc);
  return copy;
}

// Returns 0 on success and an error code otherwise. Both temporaries, the bitmap copy and the DIB,
// are released here.
int gp_saveCapture(const char* path, int format, int, int) {
  HBITMAP copy = gp_copyCaptureBitmap();
  if (!copy) return ERR_CANT_WRITE_FILE;
  uint8_t* dib = gp_bitmapToDIB(nullptr, copy, BI_RGB, gp_displayDepth(), g_cap.palette);
  DeleteObject(copy);
  if (!dib) return ERR_CANT_WRITE_FILE;
  // gp_writeImageFile takes no format argument, so this global has to be set before the call.
  gp_imageFileFormat = format;
  int ok = gp_writeImageFile(path, dib);
  dm_free(dib);
  return ok ? 0 : ERR_CANT_WRITE_FILE;
}

int gp_captureBitmap(HBITMAP* out, int, int, int) {
  HBITMAP copy = gp_copyCaptureBitmap();
  if (!copy) return ERR_CANT_WRITE_FILE;
  *out = copy;
  return 0;
}

HPALETTE gp_capturePalette() { return g_cap.palette; }
HDC gp_captureDC() { return g_cap.dc; }

// Chooses the capture's palette during a capture and the platform palette otherwise. A pending
// palette update is carried out first, unless the capture's own palette is the one returned.
HPALETTE gp_currentPaletteHandle() {
  bool capture_palette = gp_isCapturing() && g_cap.palette;
  if (paletteDirty && !capture_palette) gp_updatePalette(0);
  return gp_isCapturing() ? g_cap.palette : gp_platformPalette();
}

HPALETTE gp_displayPalette() {
  if (paletteDirty) gp_updatePalette(0);
  return gp_platformPalette();
}

PT pt_add(PT a, PT b) { return pt_make(pt_x(a) + pt_x(b), pt_y(a) + pt_y(b)); }
PT pt_sub(PT a, PT b) { return pt_make(pt_x(a) - pt_x(b), pt_y(a) - pt_y(b)); }
PT pt_addScalar(PT a, int n) { return pt_make(pt_x(a) + n, pt_y(a) + n); }
PT pt_subScalar(PT a, int n) { return pt_make(pt_x(a) - n, pt_y(a) - n); }

// The size starts at zero, so a failed measurement gives 0.
int gp_textWidthOnDC(HDC dc, const char* text, int len) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, text, len, &s);
  return s.cx;
}

int gp_textHeightOnDC(HDC dc, const char* text, int len) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, text, len, &s);
  return s.cy;
}

void gp_dumpDisplayPalette() {
  const paletteEntry* t = gp_displayPaletteTable();
  if (!t) return;
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(dm_alloc(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)));
  if (!lp) return;
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  // The flags are reduced to 0 or 1, whatever bits were set.
  for (int i = 0; i < 256; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{t[i].red, t[i].green, t[i].blue, BYTE(t[i].flags ? 1 : 0)};
  gp_writePaletteDump(lp);
  dm_free(lp);
}
