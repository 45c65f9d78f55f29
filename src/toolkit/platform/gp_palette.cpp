/*
 * Keeps the indexed colours in two tables, one for the display and one for printing, and mirrors
 * the display table in a platform palette. Setting or allocating a colour goes to the print table
 * while a capture runs and to the display table otherwise; both share definedCount. Changes only
 * mark flags, and gp_updatePalette later carries them to the platform by creating, remaking or
 * animating the palette. gp_initPaletteState must run first, as it allocates the tables and
 * defines black and white as the first two entries.
 */
#include "toolkit/platform/gp_palette.h"

#include <cstdio>
#include <cstring>

#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"

using namespace gdi;

// Number of entries in use, counted from index 0, for both tables.
int32_t definedCount = 0;
uint8_t fiveBitTable[256][4];
// Set when the display colours differ from the platform palette; gp_updatePalette does nothing
// while it is 0.
int32_t paletteDirty = 1;
// Set when the number of entries or their flags changed, which animation cannot carry over, so the
// palette must be remade.
int32_t paletteRebuild = 0;

namespace {
int g_num_colors = 0;
int g_display_depth = 0;
paletteEntry* g_display = nullptr;
paletteEntry* g_print = nullptr;
HPALETTE g_platform = nullptr;
int32_t g_black = 0, g_white = 1;
constexpr uint8_t kWhiteShade = 250;  // display entry 1 is never pure white

paletteEntry* table_or_null(bool display) { return display ? g_display : g_print; }
bool in_range(int index) { return index >= 0 && index < gp_numColors(); }

// Keeps the top five bits of each component, blue first: 250 and 255 both become 31. The table has
// 256 rows, so higher indexes are left out.
void store_five_bit(int index, int r, int g, int b) {
  if (index < 0 || index > 255) return;
  fiveBitTable[index][0] = uint8_t((b >> 3) & 31);
  fiveBitTable[index][1] = uint8_t((g >> 3) & 31);
  fiveBitTable[index][2] = uint8_t((r >> 3) & 31);
}

int rgb_lookup(const paletteEntry* t, int index, uint8_t* r, uint8_t* g, uint8_t* b) {
  // An index above definedCount answers white and success even without a table. Otherwise a
  // missing table or an index out of range answers 0 and leaves the outputs untouched.
  if (index > definedCount) {
    *r = *g = *b = 255;
    return 1;
  }
  if (!t || !in_range(index)) return 0;
  *r = t[index].red;
  *g = t[index].green;
  *b = t[index].blue;
  return 1;
}

// The first of the defined entries nearest to (r, g, b) in squared distance; 0 without a table.
int nearest_entry(const paletteEntry* t, int r, int g, int b) {
  if (!t) return 0;
  int best = 0;
  // -1 marks that nothing has been compared yet, so entry 0 is taken first; later ones must be
  // strictly nearer.
  int64_t best_d = -1;
  for (int i = 0; i < definedCount; ++i) {
    int dr = t[i].red - r, dg = t[i].green - g, db = t[i].blue - b;
    int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// The table's first count entries in platform form; the animated ones keep their mark when asked.
LOGPALETTE* logical_palette(const paletteEntry* table, int count, bool keep_flags) {
  if (!table || count <= 0) return nullptr;
  // The platform's entry count has 16 bits, so the count is cut to that before the size is worked
  // out: 65536 becomes 0 and is refused. The caller frees the result with dm_free.
  count = uint16_t(count);
  if (count == 0) return nullptr;
  size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count);
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(dm_alloc(bytes));
  if (!lp) return nullptr;
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(count);
  for (int i = 0; i < count; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{table[i].red, table[i].green, table[i].blue,
                                      BYTE(keep_flags && table[i].flags ? PC_RESERVED : 0)};
  return lp;
}

HPALETTE make_palette(const paletteEntry* table, int count, bool keep_flags) {
  LOGPALETTE* lp = logical_palette(table, count, keep_flags);
  if (!lp) return nullptr;
  HPALETTE p = CreatePalette(lp);
  dm_free(lp);
  return p;
}

// The platform palette made again in place, its size and every entry from the table.
bool refill_palette(HPALETTE p, const paletteEntry* table, int count) {
  LOGPALETTE* lp = logical_palette(table, count, true);
  if (!lp) return false;
  bool ok = ResizePalette(p, lp->palNumEntries) &&
            SetPaletteEntries(p, 0, lp->palNumEntries, lp->palPalEntry) == lp->palNumEntries;
  dm_free(lp);
  return ok;
}
}  // namespace

int gp_numColors() {
  if (g_num_colors == 0) {
    int depth = gp_displayDepth();
    // The depth is 24 or 8, so a screen that is neither 24 nor 32 bits gets 1 << 8 = 256 indexes.
    // Zero in g_num_colors means not yet worked out.
    g_num_colors = depth >= 13 ? kMaxColorIndexes : 1 << depth;
  }
  return g_num_colors;
}

int gp_displayDepth() {
  if (g_display_depth == 0) {
    int bpp = gp_screenBitsPerPixel();
    g_display_depth = bpp == 24 || bpp == 32 ? 24 : 8;
  }
  return g_display_depth;
}

int gp_initPaletteState() {
  gp_freePaletteState();
  int n = gp_numColors();
  if (n < 256) return -1;
  g_display = static_cast<paletteEntry*>(dm_calloc(size_t(n), sizeof(paletteEntry)));
  g_print = static_cast<paletteEntry*>(dm_calloc(size_t(n), sizeof(paletteEntry)));
  if (!g_display || !g_print) {
    gp_freePaletteState();
    return -1;
  }
  std::memset(fiveBitTable, 0, sizeof(fiveBitTable));
  definedCount = 0;
  paletteDirty = 1;
  paletteRebuild = 0;
  // With definedCount at 0 these two calls take indexes 0 and 1, and the second is stored as 250
  // grey. The order matters, because the special shade is tied to index 1.
  g_black = gp_allocColor(0, 0, 0);
  g_white = gp_allocColor(255, 255, 255);
  return 0;
}

void gp_freePaletteState() {
  if (g_display) dm_free(g_display);
  if (g_print) dm_free(g_print);
  g_display = g_print = nullptr;
  if (g_platform) DeleteObject(g_platform);
  g_platform = nullptr;
  // Zero makes the next call query the screen again.
  g_num_colors = 0;
  g_display_depth = 0;
  definedCount = 0;
  paletteDirty = 1;
  paletteRebuild = 0;
}

int32_t gp_blackIndex() { return g_black; }
int32_t gp_whiteIndex() { return g_white; }

paletteEntry* gp_currentPalette() { return table_or_null(!gp_isCapturing()); }
paletteEntry* gp_displayPaletteTable() { return g_display; }
paletteEntry* gp_printPaletteTable() { return g_print; }

int gp_setcolor(windowId*, int index, int r, int g, int b) {
  if (!in_range(index)) {
    gp_error("invalid color index: %d\n", index);
    return -1;
  }
  // Components are cut to eight bits, so 256 becomes 0.
  gp_setPaletteEntry(index, r & 255, g & 255, b & 255);
  return index;
}

int gp_setPaletteEntry(int index, int r, int g, int b) {
  paletteEntry* t = gp_currentPalette();
  if (!t || !in_range(index)) return 0;
  bool capturing = gp_isCapturing();
  // Defining an index beyond the end defines the gap as well: index 9 with 2 entries in use raises
  // the count to 10, and entries 2 to 8 count with whatever the table holds.
  if (index + 1 > definedCount) {
    definedCount = index + 1;
    paletteRebuild |= 1;
  }
  if (index == 1 && !capturing) r = g = b = kWhiteShade;
  paletteEntry& e = t[index];
  if (e.red == r && e.green == g && e.blue == b) return 1;
  e.red = uint8_t(r);
  e.green = uint8_t(g);
  e.blue = uint8_t(b);
  store_five_bit(index, r, g, b);
  // The platform palette mirrors only the display table, so changes to the print table do not mark
  // it.
  if (!capturing) paletteDirty = 1;
  return 1;
}

int gp_allocColor(int r, int g, int b) {
  paletteEntry* t = gp_currentPalette();
  int n = gp_numColors();
  if (!t) return n - 1;
  int c = definedCount;
  for (int i = 0; i < c; ++i)
    if (t[i].red == r && t[i].green == g && t[i].blue == b) return i;
  // The last index is never handed out but answers for a full table: with 256 colours, 0 to 254
  // can be allocated and each further new colour gets 255.
  if (c >= n - 1) return n - 1;
  if (c == 1) r = g = b = kWhiteShade;
  t[c].red = uint8_t(r);
  t[c].green = uint8_t(g);
  t[c].blue = uint8_t(b);
  store_five_bit(c, r, g, b);
  definedCount = c + 1;
  paletteRebuild |= 1;
  if (!gp_isCapturing()) paletteDirty = 1;
  return c;
}

void gp_setPaletteFlags(int first, int count, int flags) {
  int n = gp_numColors();
  if (!g_display || first < 0 || first >= n) return;
  // Compared by subtraction, so a huge count cannot overflow first + count.
  if (count > n - first) count = n - first;
  for (int i = first; i < first + count; ++i) g_display[i].flags = uint8_t(flags);
  // The flags are read only when the palette is built from the table, so animation alone would not
  // apply them.
  if (count > 0) paletteRebuild |= 1;
}

int gp_getRGB(int index, uint8_t* r, uint8_t* g, uint8_t* b) { return rgb_lookup(gp_currentPalette(), index, r, g, b); }
int gp_getDisplayRGB(int index, uint8_t* r, uint8_t* g, uint8_t* b) { return rgb_lookup(g_display, index, r, g, b); }

// Reads the display table even during a capture, and answers 0 for success and -1 for failure,
// unlike gp_getRGB, where 1 is success.
int gp_getcolor(windowId*, int index, uint16_t* r, uint16_t* g, uint16_t* b) {
  if (!in_range(index) || !g_display) {
    gp_error("invalid color index: %d\n", index);
    return -1;
  }
  *r = g_display[index].red;
  *g = g_display[index].green;
  *b = g_display[index].blue;
  return 0;
}

// No exact entry answers the nearest one rather than black: the plot kernel asks for pure white
// (255, 255, 255) as its text and line colour, and no entry holds it while the screen shows
// index 1 as 250 grey; black there would draw every plot's text and axes black on black.
int gp_findColorIndex(int r, int g, int b) {
  const paletteEntry* t = gp_currentPalette();
  if (!t) return 0;
  // An exact match comes first, then on 16-bit screens a match of the five-bit forms, and last the
  // nearest entry.
  for (int i = 0; i < definedCount; ++i)
    if (t[i].red == r && t[i].green == g && t[i].blue == b) return i;
  if (gp_screenBitsPerPixel() == 16) {
    // The caller already holds 5-bit components here; they are compared as given.
    for (int j = 0; j < definedCount && j < 256; ++j)
      if (fiveBitTable[j][2] == r && fiveBitTable[j][1] == g && fiveBitTable[j][0] == b) return j;
  }
  return nearest_entry(t, r, g, b);
}

int gp_nearestColorIndex(int r, int g, int b) { return nearest_entry(g_display, r, g, b); }

// Each component must lie within its own tolerance, limits included: for 100 with a tolerance of
// 10, 110 passes and 111 does not. The nearest such entry wins, the lowest index on a tie, and -1
// means none. The scan covers the whole display table, not just the defined entries.
int gp_findColorWithin(windowId*, int r, int dr, int g, int dg, int b, int db) {
  if (!g_display) return -1;
  int best = -1;
  int64_t best_d = 195075;  // 3 x 255^2: only nearer entries count
  int n = gp_numColors();
  auto within = [](int v, int want, int delta) { return (v > want ? v - want : want - v) <= delta; };
  for (int i = 0; i < n; ++i) {
    const paletteEntry& e = g_display[i];
    if (!within(e.red, r, dr) || !within(e.green, g, dg) || !within(e.blue, b, db)) continue;
    int64_t d = int64_t(e.red - r) * (e.red - r) + int64_t(e.green - g) * (e.green - g) +
                int64_t(e.blue - b) * (e.blue - b);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

int32_t* gp_getcolorindex(int* n) {
  // At least one element is allocated, so a request for zero still gets an array. The array
  // belongs to the caller.
  int32_t* a = static_cast<int32_t*>(dm_calloc(size_t(*n > 0 ? *n : 1), sizeof(int32_t)));
  if (!a) {
    gp_error("gp_getcolorindex: calloc(%d) failed", *n * 4);
    return nullptr;
  }
  int room = gp_numColors() - definedCount;
  // The count may be lowered to the free room, so the caller must read *n again.
  if (*n > room) *n = room;
  for (int k = 0; k < *n; ++k) a[k] = k;
  return a;
}

int gp_putColorMap(windowId*) { return 0; }

void gp_updatePalette(int animate) {
  if (!paletteDirty || !g_display) return;
  GpWindowHost* host = gp_windowHost();
  // Without the mutex the flags stay set, and a later call does the work.
  if (!host->claimPaletteMutex()) return;
  if (g_platform && paletteRebuild) {
    if (DeleteObject(g_platform)) {
      g_platform = nullptr;
    } else {
      // Still selected into a context (the cached window context keeps it between uses): the
      // platform will not delete it, and a new one in its place would lose this one for good.
      // It is remade in place instead, so that the contexts holding it draw the new colours.
      if (refill_palette(g_platform, g_display, definedCount)) paletteDirty = paletteRebuild = 0;
      host->releasePaletteMutex();
      return;
    }
  }
  if (!g_platform) {
    g_platform = gp_createPalette(g_display, definedCount);
    paletteDirty = 0;
    paletteRebuild = 0;
  } else if (animate) {
    PALETTEENTRY* e = static_cast<PALETTEENTRY*>(dm_alloc(sizeof(PALETTEENTRY) * size_t(definedCount > 0 ? definedCount : 1)));
    if (e) {
      for (int i = 0; i < definedCount; ++i)
        e[i] = PALETTEENTRY{g_display[i].red, g_display[i].green, g_display[i].blue, BYTE(i > 0 ? PC_RESERVED : 0)};
      // AnimatePalette changes only entries that the palette already holds as reserved, and does
      // so without a new realization.
      AnimatePalette(g_platform, 0, UINT(definedCount), e);
      dm_free(e);
    }
    paletteDirty = 0;
  }
  host->releasePaletteMutex();
}

// Sets both flags because the update returns early unless the palette is dirty and remakes it only
// when a rebuild is asked for.
void gp_rebuildPalette() {
  paletteDirty = 1;
  paletteRebuild = 1;
  gp_updatePalette(0);
}

HPALETTE gp_platformPalette() { return g_platform; }
HPALETTE gp_createPalette(const paletteEntry* table, int count) { return make_palette(table, count, true); }
HPALETTE gp_createPlainPalette(const paletteEntry* table, int count) { return make_palette(table, count, false); }

// Answers the palette selected before, so that the caller can select it back; null also means that
// nothing was selected.
HPALETTE gp_realizePalette(HWND, HDC hdc, HPALETTE pal) {
  if (!pal) pal = g_platform;
  if (!hdc || !pal) return nullptr;
  HPALETTE old = SelectPalette(hdc, pal, FALSE);
  RealizePalette(hdc);
  return old;
}

void gp_writePaletteDump(const LOGPALETTE* pal) {
  if (!pal) return;
  // Opened for appending, so successive dumps follow one another in the file.
  FILE* f = u_fopen_writing("debugpal", "a");
  if (!f) return;
  std::fprintf(f, "COLORREF Palette[%d]= {\n", int(pal->palNumEntries));
  for (int i = 0; i < pal->palNumEntries; ++i) {
    const PALETTEENTRY& e = pal->palPalEntry[i];
    std::fprintf(f, "/*%-3d*/ RGB(%03d, %03d, %03d),\n", i, e.peRed, e.peGreen, e.peBlue);
  }
  std::fprintf(f, "};\n");
  std::fprintf(f, "//==============================\n\n");
  std::fclose(f);
}

// GDI bitmaps have no two-bit format, so such pixels are stored in four bits; other depths pass
// unchanged.
int gp_storageDepth(int depth) { return depth == 2 ? 4 : depth; }

// Right and bottom lie one past the last pixel: x = 10 with width 5 gives 15.
void gp_rectToCorners(int32_t out[4], const GpRect* r) {
  out[0] = r->x;
  out[1] = r->y;
  out[2] = int32_t(r->x) + r->width;
  out[3] = int32_t(r->y) + r->height;
}
