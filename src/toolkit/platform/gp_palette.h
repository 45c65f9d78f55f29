// The platform palette: the display and print tables of colour indexes, their allocation and
// lookup, and the one platform palette object kept in step with the display table.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

struct windowId;  // the window layer's window record; the palette calls do not use it

// The layout of a DIB colour-table entry, so that a table serves as one.
struct paletteEntry {
  uint8_t blue, green, red;
  uint8_t flags;  // nonzero: the entry may change by palette animation
};
static_assert(sizeof(paletteEntry) == 4);

extern int32_t definedCount;
extern uint8_t fiveBitTable[256][4];
extern int32_t paletteDirty;
extern int32_t paletteRebuild;
constexpr int kMaxColorIndexes = 5153;

int gp_numColors();
int gp_displayDepth();

// The palette part of the layer's start-up and shut-down: tables allocated zeroed, black and
// white allocated (0 and 1). Answers 0, or -1 with fewer than 256 colours or without memory.
// Shut-down frees everything and lets the counts be computed again.
int gp_initPaletteState();
void gp_freePaletteState();
int32_t gp_blackIndex();
int32_t gp_whiteIndex();

paletteEntry* gp_currentPalette();
paletteEntry* gp_displayPaletteTable();
paletteEntry* gp_printPaletteTable();
int gp_setcolor(windowId* w, int index, int r, int g, int b);
int gp_setPaletteEntry(int index, int r, int g, int b);
int gp_allocColor(int r, int g, int b);
void gp_setPaletteFlags(int first, int count, int flags);
int gp_getRGB(int index, uint8_t* r, uint8_t* g, uint8_t* b);
int gp_getDisplayRGB(int index, uint8_t* r, uint8_t* g, uint8_t* b);
int gp_getcolor(windowId* w, int index, uint16_t* r, uint16_t* g, uint16_t* b);
int gp_findColorIndex(int r, int g, int b);
// The built-in table of 256 colours, red, green, blue each.
const uint8_t (*gp_defaultColors())[3];
int gp_nearestColorIndex(int r, int g, int b);
int gp_findColorWithin(windowId* w, int r, int dr, int g, int dg, int b, int db);
// A new array (freed by the caller with dm_free) of n := min(n, colours - definedCount)
// integers 0, 1, ..., n - 1.
int32_t* gp_getcolorindex(int* n);
int gp_putColorMap(windowId* w);

void gp_updatePalette(int animate);
void gp_rebuildPalette();
gdi::HPALETTE gp_platformPalette();
gdi::HPALETTE gp_createPalette(const paletteEntry* table, int count);
gdi::HPALETTE gp_createPlainPalette(const paletteEntry* table, int count);
gdi::HPALETTE gp_realizePalette(gdi::HWND w, gdi::HDC hdc, gdi::HPALETTE pal);
void gp_writePaletteDump(const gdi::LOGPALETTE* pal);

int gp_storageDepth(int depth);
void gp_rectToCorners(int32_t out[4], const GpRect* r);
