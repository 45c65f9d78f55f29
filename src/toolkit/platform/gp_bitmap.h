// Bitmap services of the platform layer: conversions between platform bitmaps, packed DIBs,
// toolkit image rows and colour indexes, and the raster copies, tilings and lines that pixmaps
// and window copies are built from. Packed DIBs and row buffers are allocated with dm_alloc.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

// Bytes of the colour table (entries as gdi::dib_color_entries counts them).
int gp_colorTableSize(const gdi::BITMAPINFOHEADER* h);
uint32_t gp_dibImageSize(const gdi::BITMAPINFOHEADER* h);

uint8_t* gp_bitmapToDIB(gdi::HDC dc, gdi::HBITMAP bm, uint32_t compression, int bit_count, gdi::HPALETTE pal);
uint8_t* gp_bitmapToDIBNoPalette(gdi::HDC dc, gdi::HBITMAP bm, uint32_t compression, int bit_count);
uint8_t* gp_bitmapToImage(gdi::HBITMAP bm, int depth, int top_down, int32_t* out_bytes);
uint8_t* gp_readBitmapImage(gdi::HBITMAP bm, int depth, int32_t* out_bytes);
uint8_t* gp_bitmapToImageRows(gdi::HBITMAP bm, int depth, int top_down, int32_t* out_bytes);
void gp_mapColorTableToPalette(uint8_t* map, const gdi::RGBQUAD* table, int n);
int32_t* gp_bitmapToColorIndexes(gdi::HBITMAP bm);
int gp_setBitmapImage(gdi::HBITMAP bm, int depth, const uint8_t* dib_rows);
int gp_setBitmapRows(gdi::HBITMAP bm, int depth, const uint8_t* dib_rows);
PT gp_bitmapSize(gdi::HBITMAP bm);
gdi::HBITMAP gp_createBitmap(int width, int height, int kind);
gdi::HBITMAP gp_copyBitmap(gdi::HDC dc, gdi::HBITMAP bm);
gdi::HBITMAP gp_monoToColorBitmap(gdi::HBITMAP bm, gdi::COLORREF color, gdi::COLORREF second);

void gp_copyBitmapRect(gdi::HBITMAP dst, gdi::HBITMAP src, const GpRect* rect, PT point, gdi::DWORD rop);
// area: left, top, right, bottom (right and bottom exclusive).
int gp_tileBitmap(gdi::HDC dc, gdi::HBITMAP tile, const gdi::RECT* area, PT origin, gdi::DWORD rop);
int gp_tileOntoBitmap(gdi::HBITMAP bm, gdi::HBITMAP tile, const gdi::RECT* area, PT origin, gdi::DWORD rop);
int gp_tileOntoWindow(gdi::HWND w, gdi::HBITMAP tile, const gdi::RECT* area, PT origin, gdi::DWORD rop);
int gp_copyWithinWindow(gdi::HWND w, const GpRect* src, PT dst, gdi::DWORD rop);
gdi::HBITMAP gp_windowToBitmap(gdi::HWND w, const GpRect* src, PT dst, gdi::HBITMAP bm, gdi::DWORD rop);
gdi::HBITMAP gp_windowRectToBitmap(gdi::HWND w, int x, int y, int width, int height);
void gp_bitmapToWindow(gdi::HWND w, gdi::HBITMAP bm, PT dst, int sx, int sy, int width, int height, gdi::DWORD rop);
void gp_lineOnDC(gdi::HDC dc, int x0, int y0, int x1, int y1, int index, int pen_rop);
void gp_lineOnBitmap(gdi::HBITMAP bm, int x0, int y0, int x1, int y1, int index, int pen_rop);
void gp_lineOnWindow(gdi::HWND w, int x0, int y0, int x1, int y1, int index, int pen_rop);
// Colours as blue, green, red bytes.
void gp_replaceColor(gdi::HDC dc, gdi::HBITMAP bm, const uint8_t find[3], const uint8_t replacement[3]);
void gp_swapColors(gdi::HDC dc, gdi::HBITMAP bm, int index_a, int index_b);

void gp_blitBitmap(gdi::HDC dc, int x, int y, gdi::HBITMAP bm, gdi::DWORD rop);
void gp_dibToDevice(gdi::HDC dc, int x, int y, int width, int rows, const uint8_t* dib, int start, int src_y,
                    gdi::DWORD rop);
void gp_stretchDIB(gdi::HDC dc, int x, int y, int width, int height, const uint8_t* dib, int sx, int sy, int sw,
                   int sh, gdi::DWORD rop);
gdi::HBITMAP gp_dibToBitmap(const uint8_t* dib, gdi::HPALETTE pal);
uint8_t* gp_bitmapToGlobalDIB(gdi::HBITMAP bm, uint32_t compression, int bit_count, gdi::HPALETTE pal);
gdi::HPALETTE gp_dibPalette(const uint8_t* dib);
PT gp_dibSize(const gdi::BITMAPINFOHEADER* h);
gdi::HBITMAP gp_copyBitmapPart(gdi::HBITMAP bm, const GpRect* rect);
// Global blocks remember their size, so that they can be duplicated.
void* gp_globalAlloc(uint32_t bytes);
void* gp_duplicateGlobal(const void* block);
void gp_freeGlobal(void* block);
PT gp_viewportExtent(gdi::HDC dc);
PT gp_viewportOrigin(gdi::HDC dc);
PT gp_windowExtent(gdi::HDC dc);
PT gp_windowOrigin(gdi::HDC dc);
void gp_copyMappingMode(gdi::HDC target, gdi::HDC source, int width, int height);
