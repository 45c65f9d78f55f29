// View capture and the device contexts all toolkit drawing lands on: while a capture is open
// every window context handed out is the capture's, so a view draws itself unchanged into an
// off-screen image that is then saved, printed or handed out.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

int gp_beginCapture(PT origin, PT extent, int use_print_colors);
int gp_beginPrintCapture(PT origin, PT extent);
void gp_endCapture();
int gp_isCapturing();
int gp_usingPrintColors();
void gp_freeCapture();
void gp_detachCapture(gdi::HBITMAP* out_bitmap, gdi::HPALETTE* out_palette);
int gp_saveCapture(const char* path, int format, int x, int y);
int gp_captureBitmap(gdi::HBITMAP* out, int, int, int);
gdi::HBITMAP gp_copyCaptureBitmap();
gdi::HPALETTE gp_capturePalette();
gdi::HDC gp_captureDC();
gdi::HPALETTE gp_currentPaletteHandle();
gdi::HPALETTE gp_displayPalette();

// Memory device contexts (two slots, strict begin/end pairs) and the cached window context.
gdi::HDC gp_beginMemoryDC(gdi::HBITMAP bm, gdi::HPALETTE pal);
void gp_endMemoryDC(gdi::HDC dc);
gdi::HDC gp_beginSecondMemoryDC(gdi::HBITMAP bm, gdi::HPALETTE pal);
void gp_endSecondMemoryDC(gdi::HDC dc);
gdi::HDC gp_beginWindowDC(gdi::HWND w);
void gp_endWindowDC(gdi::HWND w, gdi::HDC dc);
void gp_releaseWindowDC(gdi::HWND w, gdi::HDC dc);
// A paint is ending: the cache lets go of the paint's own context (drawing during the paint
// cached it), which the end of the paint frees.
void gp_dropPaintDC(gdi::HWND w, gdi::HDC dc);

// Point arithmetic: each component wraps to 16 bits.
PT pt_add(PT a, PT b);
PT pt_sub(PT a, PT b);
PT pt_addScalar(PT a, int n);
PT pt_subScalar(PT a, int n);

int gp_textWidthOnDC(gdi::HDC dc, const char* text, int len);
int gp_textHeightOnDC(gdi::HDC dc, const char* text, int len);
void gp_dumpDisplayPalette();
