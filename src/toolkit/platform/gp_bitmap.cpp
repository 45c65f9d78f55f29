/*
 * Moves pixels between platform bitmaps, packed DIBs, image rows and colour indexes, and does the
 * blits, tilings and lines built on them. Reads and writes go through GetDIBits and SetDIBits with
 * a header made by header_for, so GDI does the depth conversion. Copies open a memory DC, blit and
 * close it again. Where two bitmaps are needed at once, one takes the first memory slot and the
 * other the second, and an opened slot must be ended before the bitmap in it is deleted. A packed
 * DIB is a header, its colour table and then the bits, and the drawing functions find the bits by
 * that layout.
 */
#include "toolkit/platform/gp_bitmap.h"

#include <cstring>

#include "core/hooks.h"
#include "core/numeric/numeric_util.h"
#include "platform/gdi/dib_util.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_rows.h"

using namespace gdi;

namespace {

// A bit_count of 0 means the bitmap's own depth: 1 plane of 8 bits gives 8. The height is taken
// over positive, which in a DIB means bottom-up rows; callers that want top-down rows negate it
// afterwards.
BITMAPINFOHEADER header_for(HBITMAP bm, int bit_count, uint32_t compression) {
  BITMAP b;
  GetObjectBitmap(bm, &b);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = b.bmWidth;
  h.biHeight = b.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = WORD(bit_count ? bit_count : b.bmPlanes * b.bmBitsPixel);
  h.biCompression = compression;
  return h;
}

// Reads the bitmap's rows at a depth through the first memory slot; the rows follow the colour
// table in one block. Answers null on failure.
struct ReadImage {
  BITMAPINFO256 info{};
  // A dm_alloc block separate from info. It is set only when read_image succeeds, and the caller
  // of read_image then frees it.
  uint8_t* rows = nullptr;
  uint32_t bytes = 0;
};
// Calls GetDIBits twice: without a buffer to have the header completed, then with a buffer of the
// size learnt. The memory DC is closed on both outcomes once it was opened.
bool read_image(HBITMAP bm, int depth, bool mono_table, ReadImage* out) {
  out->info.bmiHeader = header_for(bm, depth, BI_RGB);
  if (mono_table && out->info.bmiHeader.biBitCount == 1) out->info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  HDC dc = gp_beginMemoryDC(bm, nullptr);
  if (!dc) return false;
  bool ok = GetDIBits(dc, bm, 0, UINT(out->info.bmiHeader.biHeight), nullptr, as_info(&out->info), DIB_RGB_COLORS) != 0;
  if (ok) {
    BITMAPINFOHEADER& h = out->info.bmiHeader;
    out->bytes = h.biSizeImage ? h.biSizeImage
                               : uint32_t(gp_dibRowBytes(h.biWidth, h.biBitCount)) * uint32_t(h.biHeight);
    // At least one byte is requested, so a null result can only mean that the allocation failed.
    out->rows = static_cast<uint8_t*>(dm_alloc(out->bytes ? out->bytes : 1));
    // A short read counts as failure, so callers never see partly filled rows.
    ok = out->rows && GetDIBits(dc, bm, 0, UINT(h.biHeight), out->rows, as_info(&out->info), DIB_RGB_COLORS) == h.biHeight;
  }
  gp_endMemoryDC(dc);
  if (!ok && out->rows) {
    dm_free(out->rows);
    out->rows = nullptr;
  }
  return ok;
}

// Shared body of the three image readers. It reads bottom-up DIB rows, optionally renumbers 8-bit
// pixels, and lets gp_dibToImage or gp_dibToRows build the result. The intermediate rows are freed
// whether or not that step succeeds, and out_bytes is written only on success.
uint8_t* image_of(HBITMAP bm, int depth, int top_down, int32_t* out_bytes, bool translate) {
  if (!bm) return nullptr;
  ReadImage img;
  if (!read_image(bm, depth, true, &img)) return nullptr;
  const BITMAPINFOHEADER& h = img.info.bmiHeader;
  int d = h.biBitCount;
  // An 8-bit pixel indexes the bitmap's own colour table. Translation turns it into an index of
  // the display palette: if table entry 5 has the colour of palette entry 12, a pixel of 5 becomes
  // 12. Other depths hold no 8-bit index and are left alone.
  if (d == 8 && translate) {
    uint8_t map[256];
    gp_mapColorTableToPalette(map, img.info.bmiColors, 256);
    for (uint32_t i = 0; i < img.bytes; ++i) img.rows[i] = map[img.rows[i]];
  }
  uint8_t* out = top_down ? gp_dibToImage(img.rows, h.biWidth, h.biHeight, d, nullptr)
                          : gp_dibToRows(img.rows, h.biWidth, h.biHeight, d);
  dm_free(img.rows);
  if (out && out_bytes) *out_bytes = gp_dibRowBytes(h.biWidth, d) * h.biHeight;
  return out;
}

// Writes rows into an existing bitmap and returns 1 only if GDI took every scan line. With
// display_table, pixel values are read as display palette indexes; without it, the table left by
// the GetDIBits query applies.
int store_rows(HBITMAP bm, int depth, const uint8_t* rows, bool display_table) {
  if (!bm || !rows) return 0;
  BITMAPINFO256 info{};
  info.bmiHeader = header_for(bm, depth, BI_RGB);
  HDC dc = gp_beginMemoryDC(bm, nullptr);
  if (!dc) return 0;
  int ok = 0;
  if (GetDIBits(dc, bm, 0, UINT(info.bmiHeader.biHeight), nullptr, as_info(&info), DIB_RGB_COLORS)) {
    if (display_table) {
      // This must come after the query, because GetDIBits may fill the table itself. Clearing
      // first leaves entries beyond the copied palette black, and at 1 bit it makes index 0 black
      // next to the white index 1.
      std::memset(info.bmiColors, 0, sizeof(info.bmiColors));
      if (info.bmiHeader.biBitCount == 1) {
        info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
      } else if (const paletteEntry* t = gp_displayPaletteTable()) {
        int n = gp_numColors() < 256 ? gp_numColors() : 256;
        // A raw copy, so a paletteEntry must stay laid out byte for byte like an RGBQUAD.
        std::memcpy(info.bmiColors, t, sizeof(RGBQUAD) * size_t(n));
      }
    }
    ok = SetDIBits(dc, bm, 0, UINT(info.bmiHeader.biHeight), rows, as_info(&info), DIB_RGB_COLORS) ==
         info.bmiHeader.biHeight;
  }
  gp_endMemoryDC(dc);
  return ok;
}

HDC screen_dc() { return GetDC(nullptr); }

// Rows of a bitmap at 16 or 24 bits for the colour edits.
bool edit_depth(int* depth) {
  // Depths above 24 are edited as 24-bit rows, since GDI converts on the way out and back. At 8
  // bits and other palette depths the answer is false and the colour edits do nothing.
  int bpp = gp_screenBitsPerPixel();
  if (bpp >= 24) *depth = 24;
  else if (bpp == 16) *depth = 16;
  else return false;
  return true;
}

// Packs 8-bit components into the 5-5-5 layout of a 16-bit BI_RGB pixel, rounding to nearest. For
// example 128 scales to about 15.56 and becomes 16, so (255, 128, 0) gives 31, 16, 0 and the value
// 0x7E00.
uint32_t to555(int r, int g, int b) {
  const float k = 0.12156862765550613f;  // 31 / 255
  auto c = [k](int v) { return uint32_t(int(float(v) * k + 0.5f)); };
  return (c(r) << 10) | (c(g) << 5) | c(b);
}

// Hands edit a pointer to each pixel in turn, 3 bytes apart at depth 24 and 2 bytes apart
// otherwise, then stores the rows back. The same header serves both directions, so row order does
// not matter. If the read falls short, nothing is written and the bitmap keeps its pixels. A null
// dc borrows the screen DC for the duration.
template <typename Edit>
void edit_pixels(HDC dc, HBITMAP bm, int depth, Edit edit) {
  if (!bm) return;
  BITMAPINFO256 info{};
  info.bmiHeader = header_for(bm, depth, BI_RGB);
  HDC use = dc ? dc : screen_dc();
  int32_t h = info.bmiHeader.biHeight, w = info.bmiHeader.biWidth;
  int32_t stride = gp_dibRowBytes(w, depth);
  uint8_t* rows = static_cast<uint8_t*>(dm_alloc(size_t(stride) * size_t(h)));
  if (rows && GetDIBits(use, bm, 0, UINT(h), rows, as_info(&info), DIB_RGB_COLORS) == h) {
    for (int32_t y = 0; y < h; ++y) {
      // Rows are addressed by stride and not by width, because DIB rows are padded at the end.
      uint8_t* p = rows + size_t(y) * size_t(stride);
      for (int32_t x = 0; x < w; ++x) edit(depth == 24 ? p + 3 * x : p + 2 * x);
    }
    SetDIBits(use, bm, 0, UINT(h), rows, as_info(&info), DIB_RGB_COLORS);
  }
  if (rows) dm_free(rows);
  if (!dc) ReleaseDC(nullptr, use);
}
}  // namespace

int gp_colorTableSize(const BITMAPINFOHEADER* h) {
  // A broken count (-1) gives no table: the DIBs here come from gp_bitmapToDIB, which writes none.
  int entries = gdi::dib_color_entries(h);
  // The old core header has 3-byte table entries, later headers 4-byte ones: 256 entries take 768
  // or 1024 bytes.
  return (entries > 0 ? entries : 0) * (h->biSize == sizeof(BITMAPCOREHEADER) ? 3 : 4);
}

uint32_t gp_dibImageSize(const BITMAPINFOHEADER* h) {
  if (h->biSizeImage) return h->biSizeImage;
  // A negative height marks a top-down DIB; the byte count needs its magnitude.
  int32_t rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  return uint32_t(gp_dibRowBytes(h->biWidth, h->biBitCount)) * uint32_t(rows);
}

// Builds the DIB in one dm_alloc family block that the caller frees. The header and table space
// come first, so that GetDIBits can report the image size, and then the block grows to hold the
// bits. With a null dc the bitmap is opened in the first memory slot; with a caller's dc the
// palette is selected only for the duration of the call.
uint8_t* gp_bitmapToDIB(HDC dc, HBITMAP bm, uint32_t compression, int bit_count, HPALETTE pal) {
  if (!bm) return nullptr;
  BITMAPINFOHEADER h = header_for(bm, bit_count, compression);
  size_t head = sizeof(BITMAPINFOHEADER) + size_t(gp_colorTableSize(&h));
  uint8_t* block = static_cast<uint8_t*>(dm_calloc(1, head));
  if (!block) return nullptr;
  std::memcpy(block, &h, sizeof h);
  bool own = !dc;
  HDC use = own ? gp_beginMemoryDC(bm, pal) : dc;
  HPALETTE old = (!own && pal) ? SelectPalette(use, pal, FALSE) : nullptr;
  BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(block);
  bool ok = use && GetDIBits(use, bm, 0, UINT(h.biHeight), nullptr, bi, DIB_RGB_COLORS) != 0;
  if (ok) {
    BITMAPINFOHEADER& bh = bi->bmiHeader;
    // GDI may leave the size at 0. Uncompressed data has an exact size; for compressed data half
    // as much again is reserved, so 1000 bytes of rows reserve 1500.
    if (bh.biSizeImage == 0) {
      bh.biSizeImage = uint32_t(gp_dibRowBytes(bh.biWidth, bh.biBitCount)) * uint32_t(bh.biHeight);
      if (compression != BI_RGB) bh.biSizeImage = bh.biSizeImage * 3 / 2;
    }
    // The total has to be taken before the reallocation, since bh refers into the old block.
    size_t total = head + bh.biSizeImage;
    uint8_t* grown = static_cast<uint8_t*>(dm_realloc(block, total));
    if (!grown) {
      ok = false;
    } else {
      // The block may have moved, so bi is derived again. When the reallocation fails, the old
      // block is still owned here and is freed at the end.
      block = grown;
      bi = reinterpret_cast<BITMAPINFO*>(block);
      ok = GetDIBits(use, bm, 0, UINT(bi->bmiHeader.biHeight), block + head, bi, DIB_RGB_COLORS) ==
           bi->bmiHeader.biHeight;
    }
  }
  if (old) SelectPalette(use, old, FALSE);
  if (own && use) gp_endMemoryDC(use);
  if (!ok) {
    dm_free(block);
    return nullptr;
  }
  return block;
}

uint8_t* gp_bitmapToDIBNoPalette(HDC dc, HBITMAP bm, uint32_t compression, int bit_count) {
  return gp_bitmapToDIB(dc, bm, compression, bit_count, nullptr);
}

uint8_t* gp_bitmapToImage(HBITMAP bm, int depth, int top_down, int32_t* out_bytes) {
  return image_of(bm, depth, top_down, out_bytes, true);
}
uint8_t* gp_readBitmapImage(HBITMAP bm, int depth, int32_t* out_bytes) { return image_of(bm, depth, 1, out_bytes, true); }
uint8_t* gp_bitmapToImageRows(HBITMAP bm, int depth, int top_down, int32_t* out_bytes) {
  return image_of(bm, depth, top_down, out_bytes, false);
}

// Matches colours exactly, with no search for the nearest one. The first equal palette entry wins
// among duplicates, and a colour that is not found, or a missing palette table, maps to 0.
void gp_mapColorTableToPalette(uint8_t* map, const RGBQUAD* table, int n) {
  const paletteEntry* t = gp_displayPaletteTable();
  for (int i = 0; i < n; ++i) {
    map[i] = 0;
    for (int j = 0; t && j < definedCount; ++j)
      if (t[j].red == table[i].rgbRed && t[j].green == table[i].rgbGreen && t[j].blue == table[i].rgbBlue) {
        map[i] = uint8_t(j);
        break;
      }
  }
}

// Returns one 32-bit index per pixel, row by row from the top with no padding, in a dm_alloc block
// the caller frees. Bitmaps that are not 8, 16, 24 or 32 bits deep give null.
int32_t* gp_bitmapToColorIndexes(HBITMAP bm) {
  if (!bm) return nullptr;
  BITMAPINFO256 info{};
  info.bmiHeader = header_for(bm, 0, BI_RGB);
  int bpp = info.bmiHeader.biBitCount;
  int bytes = bpp == 8 ? 1 : bpp == 16 ? 2 : bpp == 24 ? 3 : bpp == 32 ? 4 : 0;
  if (!bytes) return nullptr;
  int32_t w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
  // DIB rows are padded to 4 bytes: 5 pixels of 3 bytes are 15 bytes, and the row takes 16.
  int32_t stride = (w * bytes + 3) & ~3;
  // Only the header gets the negative height; h stays positive for the allocation sizes, the line
  // count and the loops.
  info.bmiHeader.biHeight = -h;  // rows top-down
  HWND main = gp_windowHost()->mainWindow();
  HDC dc = GetDC(main);
  uint8_t* rows = static_cast<uint8_t*>(dm_alloc(size_t(stride) * size_t(h)));
  int32_t* out = static_cast<int32_t*>(dm_alloc(size_t(w) * size_t(h) * 4));
  // On failure the loop below is skipped, rows is freed and out is freed and nulled, so the caller
  // gets either a full array or null.
  bool ok = dc && rows && out && GetDIBits(dc, bm, 0, UINT(h), rows, as_info(&info), DIB_RGB_COLORS) == h;
  if (dc) ReleaseDC(main, dc);
  for (int32_t y = 0; ok && y < h; ++y) {
    const uint8_t* p = rows + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < w; ++x) {
      int r, g, b;
      if (bpp == 8) {
        const RGBQUAD& q = info.bmiColors[p[x]];
        r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
      } else if (bpp == 16) {
        unsigned v = unsigned(p[2 * x]) | (unsigned(p[2 * x + 1]) << 8);
        r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      } else {
        // 24-bit and 32-bit DIB pixels both start with blue, green, red; the fourth byte of a
        // 32-bit pixel is skipped by the step.
        const uint8_t* q = p + size_t(x) * size_t(bytes);
        r = q[2], g = q[1], b = q[0];
      }
      out[size_t(y) * size_t(w) + size_t(x)] = gp_findColorIndex(r, g, b);
    }
  }
  if (rows) dm_free(rows);
  if (!ok && out) {
    dm_free(out);
    out = nullptr;
  }
  return out;
}

int gp_setBitmapImage(HBITMAP bm, int depth, const uint8_t* rows) { return store_rows(bm, depth, rows, true); }
int gp_setBitmapRows(HBITMAP bm, int depth, const uint8_t* rows) { return store_rows(bm, depth, rows, false); }

PT gp_bitmapSize(HBITMAP bm) {
  if (!bm) return 0;
  BITMAP b;
  GetObjectBitmap(bm, &b);
  return pt_make(b.bmWidth, b.bmHeight);
}

// Kind 5 makes a monochrome bitmap, and other kinds one that matches the screen. The screen DC
// matters here: a bitmap compatible with a fresh memory DC would be monochrome.
HBITMAP gp_createBitmap(int width, int height, int kind) {
  if (kind == 5) return CreateBitmap(width, height, 1, 1, nullptr);
  HDC dc = screen_dc();
  HBITMAP b = CreateCompatibleBitmap(dc, width, height);
  ReleaseDC(nullptr, dc);
  return b;
}

// Gives the caller a new bitmap to own. Monochrome bits are copied as they are, while colour
// bitmaps go out through GetDIBits and in through SetDIBits, so that GDI converts if the copy has
// the screen's depth and the source another.
HBITMAP gp_copyBitmap(HDC dc, HBITMAP bm) {
  if (!bm) return nullptr;
  BITMAPINFO256 info{};
  info.bmiHeader = header_for(bm, 0, BI_RGB);
  int bpp = info.bmiHeader.biBitCount;
  int32_t w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
  HBITMAP copy = bpp == 1 ? CreateBitmap(w, h, 1, 1, nullptr) : gp_createBitmap(w, h, 8);
  if (!copy) return nullptr;
  if (bpp == 1) {
    // Both bitmaps have the same width and 1 bit per pixel, so the source stride is taken to fit
    // the copy too.
    std::memcpy(copy->s.bits, bm->s.bits, size_t(bm->s.stride) * size_t(h));
    return copy;
  }
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return copy;
  HDC use = dc ? dc : screen_dc();
  info.bmiHeader.biHeight = -h;
  int32_t stride = gp_dibRowBytes(w, bpp);
  uint8_t* rows = static_cast<uint8_t*>(dm_alloc(size_t(stride) * size_t(h)));
  if (rows && GetDIBits(use, bm, 0, UINT(h), rows, as_info(&info), DIB_RGB_COLORS) == h)
    SetDIBits(use, copy, 0, UINT(h), rows, as_info(&info), DIB_RGB_COLORS);
  if (rows) dm_free(rows);
  if (!dc) ReleaseDC(nullptr, use);
  return copy;
}

// Consumes its argument when it converts: bm is deleted and a new bitmap returned. If bm is null,
// already has more than 1 bit per pixel, or no new bitmap can be made, bm itself comes back.
// Callers must therefore go on with the returned handle and drop the old one.
HBITMAP gp_monoToColorBitmap(HBITMAP bm, COLORREF color, COLORREF second) {
  if (!bm || bm->s.bpp > 1) return bm;
  int32_t w = bm->s.width, h = bm->s.height;
  HBITMAP out = gp_createBitmap(w, h, 8);
  if (!out) return bm;
  HDC src = gp_beginMemoryDC(bm, nullptr);
  HDC dst = gp_beginSecondMemoryDC(out, nullptr);
  if (src && dst) {
    // A blit from monochrome to colour paints 1 bits in the destination's background colour and 0
    // bits in its text colour, so 1 becomes color and 0 black.
    SetBkColor(dst, color);
    SetTextColor(dst, RGB(0, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, second);
    HGDIOBJ old_pen = pen ? SelectObject(dst, pen) : nullptr;
    BitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY);
    if (pen) {
      SelectObject(dst, old_pen);
      DeleteObject(pen);
    }
  }
  if (dst) gp_endSecondMemoryDC(dst);
  if (src) gp_endMemoryDC(src);
  // Deleted only after the memory DC is ended, since GDI does not delete a bitmap that is selected
  // into a DC.
  DeleteObject(bm);
  return out;
}

// Clips the copy to the source and to the room right of and below point, then blits without
// scaling. With a destination 100 wide and point at x 90, room_w is 10 and a source 40 wide is cut
// to 10 columns. A null rect stands for the whole source, and an empty result returns before a DC
// is opened.
void gp_copyBitmapRect(HBITMAP dst, HBITMAP src, const GpRect* rect, PT point, DWORD rop) {
  if (!dst || !src) return;
  int32_t px = pt_x(point), py = pt_y(point);
  int32_t room_w = dst->s.width - px, room_h = dst->s.height - py;
  if (room_w < 0 || room_h < 0) return;
  int32_t rx = 0, ry = 0, rw = src->s.width, rh = src->s.height;
  if (rect) {
    rx = rect->x, ry = rect->y, rw = rect->width, rh = rect->height;
    if (rx < 0) {
      rw += rx;
      room_w += rx;
      rx = 0;
    }
    if (ry < 0) {
      rh += ry;
      room_h += ry;
      ry = 0;
    }
    if (rw > src->s.width - rx) rw = src->s.width - rx;
    if (rh > src->s.height - ry) rh = src->s.height - ry;
  }
  int32_t cw = rw < room_w ? rw : room_w, ch = rh < room_h ? rh : room_h;
  if (cw <= 0 || ch <= 0) return;
  HDC sdc = gp_beginMemoryDC(src, nullptr);
  // A bitmap can be selected into one DC at a time, so a copy within one bitmap uses a single DC
  // for both sides. The check further down keeps that DC from being ended twice.
  HDC ddc = dst == src ? sdc : gp_beginSecondMemoryDC(dst, nullptr);
  if (sdc && ddc) BitBlt(ddc, px, py, cw, ch, sdc, rx, ry, rop);
  if (ddc && ddc != sdc) gp_endSecondMemoryDC(ddc);
  if (sdc) gp_endMemoryDC(sdc);
}

// Fills area with copies of tile whose grid is anchored at origin, so that neighbouring areas
// drawn with one origin join without a seam. The first column and row may start inside the tile;
// later ones start at its edge. With left 10, origin x 3 and tile width 4, px is 7 mod 4 = 3: one
// column is drawn at x 10, and whole tiles follow from x 11.
int gp_tileBitmap(HDC dc, HBITMAP tile, const RECT* area, PT origin, DWORD rop) {
  if (!dc || !tile || !area) return 0;
  HDC tdc = gp_beginMemoryDC(tile, nullptr);
  if (!tdc) return 0;
  int32_t tw = tile->s.width, th = tile->s.height;
  // The floored modulo keeps the offset within 0 to th - 1 even when the area begins above the
  // origin.
  int32_t py = u_floor_mod(area->top - pt_y(origin), th);
  for (int32_t y = area->top; y < area->bottom;) {
    int32_t rows = th - py < area->bottom - y ? th - py : area->bottom - y;
    int32_t px = u_floor_mod(area->left - pt_x(origin), tw);
    for (int32_t x = area->left; x < area->right;) {
      int32_t cols = tw - px < area->right - x ? tw - px : area->right - x;
      BitBlt(dc, x, y, cols, rows, tdc, px, py, rop);
      x += cols;
      px = 0;
    }
    y += rows;
    py = 0;
  }
  gp_endMemoryDC(tdc);
  return 1;
}

int gp_tileOntoBitmap(HBITMAP bm, HBITMAP tile, const RECT* area, PT origin, DWORD rop) {
  if (!bm) return 0;
  // The second slot is needed because gp_tileBitmap opens the tile in the first one while this DC
  // is still in use.
  HDC dc = gp_beginSecondMemoryDC(bm, nullptr);
  if (!dc) return 0;
  int r = gp_tileBitmap(dc, tile, area, origin, rop);
  gp_endSecondMemoryDC(dc);
  return r;
}

int gp_tileOntoWindow(HWND w, HBITMAP tile, const RECT* area, PT origin, DWORD rop) {
  HDC dc = gp_beginWindowDC(w);
  if (!dc) return 0;
  int r = gp_tileBitmap(dc, tile, area, origin, rop);
  gp_endWindowDC(w, dc);
  return r;
}

// Source and destination share one DC, and BitBlt copes with overlapping rectangles. The result is
// 1 with or without a DC.
int gp_copyWithinWindow(HWND w, const GpRect* src, PT dst, DWORD rop) {
  HDC dc = gp_beginWindowDC(w);
  if (!dc) return 1;
  BitBlt(dc, pt_x(dst), pt_y(dst), src->width, src->height, dc, src->x, src->y, rop);
  gp_endWindowDC(w, dc);
  return 1;
}

// Returns the bitmap passed in, or a new one of the size of src when bm is null, which the caller
// then owns. If the window gives no DC, the bitmap is returned without a blit.
HBITMAP gp_windowToBitmap(HWND w, const GpRect* src, PT dst, HBITMAP bm, DWORD rop) {
  if (!bm) bm = gp_createBitmap(src->width, src->height, 8);
  if (!bm) return nullptr;
  HDC wdc = gp_beginWindowDC(w);
  if (!wdc) return bm;
  HDC mdc = gp_beginMemoryDC(bm, nullptr);
  if (mdc) {
    BitBlt(mdc, pt_x(dst), pt_y(dst), src->width, src->height, wdc, src->x, src->y, rop);
    gp_endMemoryDC(mdc);
  }
  gp_endWindowDC(w, wdc);
  return bm;
}

HBITMAP gp_windowRectToBitmap(HWND w, int x, int y, int width, int height) {
  // GpRect holds 16-bit fields, so coordinates and sizes have to fit that range.
  GpRect r{int16_t(x), int16_t(y), int16_t(width), int16_t(height)};
  return gp_windowToBitmap(w, &r, 0, nullptr, SRCCOPY);
}

void gp_bitmapToWindow(HWND w, HBITMAP bm, PT dst, int sx, int sy, int width, int height, DWORD rop) {
  if (!bm) return;
  HDC wdc = gp_beginWindowDC(w);
  if (!wdc) return;
  HDC mdc = gp_beginMemoryDC(bm, nullptr);
  if (mdc) {
    BitBlt(wdc, pt_x(dst), pt_y(dst), width, height, mdc, sx, sy, rop);
    gp_endMemoryDC(mdc);
  }
  gp_endWindowDC(w, wdc);
}

// Draws with a one-pixel solid pen and leaves the DC's pen, raster mode and current position as
// they were. A null dc is accepted, which lets the bitmap and window variants pass on theirs
// unchecked.
void gp_lineOnDC(HDC dc, int x0, int y0, int x1, int y1, int index, int pen_rop) {
  if (!dc) return;
  HPEN pen = CreatePen(PS_SOLID, 1, gp_deviceColor(index));
  if (!pen) return;
  HGDIOBJ old_pen = SelectObject(dc, pen);
  int old_rop = SetROP2(dc, pen_rop);
  POINT old;
  MoveToEx(dc, x0, y0, &old);
  LineTo(dc, x1, y1);
  // LineTo stops short of its end point. For a line from (0,0) to (5,0) the first call paints x 0
  // to 4, and this one starts at (5,0), paints it and stops before (6,1).
  LineTo(dc, x1 + 1, y1 + 1);  // the end point itself
  MoveToEx(dc, old.x, old.y, nullptr);
  SetROP2(dc, old_rop);
  SelectObject(dc, old_pen);
  // The pen can be deleted only once the old one is selected back.
  DeleteObject(pen);
}

void gp_lineOnBitmap(HBITMAP bm, int x0, int y0, int x1, int y1, int index, int pen_rop) {
  if (!bm) return;
  HDC dc = gp_beginMemoryDC(bm, nullptr);
  gp_lineOnDC(dc, x0, y0, x1, y1, index, pen_rop);
  if (dc) gp_endMemoryDC(dc);
}

void gp_lineOnWindow(HWND w, int x0, int y0, int x1, int y1, int index, int pen_rop) {
  HDC dc = gp_beginWindowDC(w);
  gp_lineOnDC(dc, x0, y0, x1, y1, index, pen_rop);
  if (dc) gp_endWindowDC(w, dc);
}

// Compares the bytes directly at 24 bits. At 16 bits both colours are reduced to 5 bits a
// component first, so near colours fall together: 252 and 255 both become 31, and looking for one
// also replaces the other.
void gp_replaceColor(HDC dc, HBITMAP bm, const uint8_t find[3], const uint8_t repl[3]) {
  int depth;
  if (!edit_depth(&depth)) return;
  if (depth == 24) {
    edit_pixels(dc, bm, 24, [&](uint8_t* p) {
      if (p[0] == find[0] && p[1] == find[1] && p[2] == find[2]) std::memcpy(p, repl, 3);
    });
    return;
  }
  // The arrays run blue, green, red while to555 takes red first, hence the reversed indexes.
  uint32_t f = to555(find[2], find[1], find[0]), r = to555(repl[2], repl[1], repl[0]);
  edit_pixels(dc, bm, 16, [&](uint8_t* p) {
    if ((uint32_t(p[0]) | (uint32_t(p[1]) << 8)) == f) {
      p[0] = uint8_t(r);
      p[1] = uint8_t(r >> 8);
    }
  });
}

// Exchanges both colours in a single pass. Replacing a by b and then b by a would not do, since
// the second pass would also catch the pixels just changed.
void gp_swapColors(HDC dc, HBITMAP bm, int a, int b) {
  int depth;
  if (!edit_depth(&depth)) return;
  uint8_t ar = 0, ag = 0, ab = 0, br = 0, bg = 0, bb = 0;
  gp_getRGB(a, &ar, &ag, &ab);
  gp_getRGB(b, &br, &bg, &bb);
  if (depth == 24) {
    // Laid out blue, green, red to match the bytes of a 24-bit row.
    const uint8_t ca[3] = {ab, ag, ar}, cb[3] = {bb, bg, br};
    edit_pixels(dc, bm, 24, [&](uint8_t* p) {
      if (std::memcmp(p, ca, 3) == 0) std::memcpy(p, cb, 3);
      else if (std::memcmp(p, cb, 3) == 0) std::memcpy(p, ca, 3);
    });
    return;
  }
  uint32_t va = to555(ar, ag, ab), vb = to555(br, bg, bb);
  edit_pixels(dc, bm, 16, [&](uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    uint32_t n = v == va ? vb : v == vb ? va : v;
    p[0] = uint8_t(n);
    p[1] = uint8_t(n >> 8);
  });
}

void gp_blitBitmap(HDC dc, int x, int y, HBITMAP bm, DWORD rop) {
  if (!dc || !bm) return;
  HDC mdc = gp_beginMemoryDC(bm, nullptr);
  if (!mdc) return;
  BitBlt(dc, x, y, bm->s.width, bm->s.height, mdc, 0, 0, rop);
  gp_endMemoryDC(mdc);
}

namespace {
// The bits start after the header, whose length is read from biSize, and the colour table. DIBs
// handed to the drawing functions must be packed this way, as those from gp_bitmapToDIB are.
const uint8_t* dib_bits(const uint8_t* dib) {
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  return dib + h->biSize + gp_colorTableSize(h);
}
}  // namespace

// Draws part of a DIB at its own size: width and rows serve for both source and target. With a
// null dib the rectangle is filled with the DC's brush through PatBlt, so rop must then be one
// that needs no source.
void gp_dibToDevice(HDC dc, int x, int y, int width, int rows, const uint8_t* dib, int start, int src_y, DWORD rop) {
  if (!dc) return;
  if (!dib) {
    PatBlt(dc, x, y, width, rows, rop);
    return;
  }
  StretchDIBits(dc, x, y, width, rows, start, src_y, width, rows, dib_bits(dib),
                reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, rop);
}

// Like gp_dibToDevice, but with a source size of its own, so the image is scaled when the two
// sizes differ.
void gp_stretchDIB(HDC dc, int x, int y, int width, int height, const uint8_t* dib, int sx, int sy, int sw, int sh,
                   DWORD rop) {
  if (!dc) return;
  if (!dib) {
    PatBlt(dc, x, y, width, height, rop);
    return;
  }
  StretchDIBits(dc, x, y, width, height, sx, sy, sw, sh, dib_bits(dib), reinterpret_cast<const BITMAPINFO*>(dib),
                DIB_RGB_COLORS, rop);
}

HBITMAP gp_dibToBitmap(const uint8_t* dib, HPALETTE pal) {
  if (!dib) return nullptr;
  HDC dc = screen_dc();
  HPALETTE old = pal ? SelectPalette(dc, pal, FALSE) : nullptr;
  // CreateDIBitmap converts the bits to the device's colours, so the palette has to be selected
  // and realized before it runs.
  if (pal) RealizePalette(dc);
  const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(dib);
  HBITMAP b = CreateDIBitmap(dc, &bi->bmiHeader, CBM_INIT, dib_bits(dib), bi, DIB_RGB_COLORS);
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(nullptr, dc);
  return b;
}

// Places the size in a 16-byte prefix and returns the address after it: a request for 100 bytes
// allocates 116. Full 16 bytes are used for a 4-byte size so that the data keeps the allocator's
// alignment up to 16. Such a block must go to gp_freeGlobal, because dm_free would get an address
// it never handed out.
void* gp_globalAlloc(uint32_t bytes) {
  uint8_t* p = static_cast<uint8_t*>(dm_alloc(size_t(bytes) + 16));
  if (!p) return nullptr;
  std::memcpy(p, &bytes, 4);
  return p + 16;
}

// Reads the size from the prefix, so block must come from gp_globalAlloc; a pointer from plain
// dm_alloc has no such prefix.
void* gp_duplicateGlobal(const void* block) {
  if (!block) return nullptr;
  uint32_t bytes;
  std::memcpy(&bytes, static_cast<const uint8_t*>(block) - 16, 4);
  void* copy = gp_globalAlloc(bytes);
  if (copy) std::memcpy(copy, block, bytes);
  return copy;
}

void gp_freeGlobal(void* block) {
  if (block) dm_free(static_cast<uint8_t*>(block) - 16);
}

// Makes the DIB with the screen DC, then copies it into a global block and frees the first one.
// The caller releases the result with gp_freeGlobal. A null pal is replaced by the stock default
// palette.
uint8_t* gp_bitmapToGlobalDIB(HBITMAP bm, uint32_t compression, int bit_count, HPALETTE pal) {
  HDC dc = screen_dc();
  if (!pal) pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  uint8_t* dib = gp_bitmapToDIB(dc, bm, compression, bit_count, pal);
  ReleaseDC(nullptr, dc);
  if (!dib) return nullptr;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  // Read from the finished header, which has a filled-in biSizeImage by now.
  uint32_t bytes = uint32_t(h->biSize) + uint32_t(gp_colorTableSize(h)) + h->biSizeImage;
  uint8_t* g = static_cast<uint8_t*>(gp_globalAlloc(bytes));
  if (g) std::memcpy(g, dib, bytes);
  dm_free(dib);
  return g;
}

// Builds a palette from the DIB's colour table, for the caller to delete. DIBs with a header of
// another size than BITMAPINFOHEADER give null, as do those with no usable table, except at 24
// bits.
HPALETTE gp_dibPalette(const uint8_t* dib) {
  if (!dib) return nullptr;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  if (h->biSize != sizeof(BITMAPINFOHEADER)) return nullptr;
  int n = gdi::dib_color_entries(h);
  bool cube = n == 0 && h->biBitCount == 24;
  if (cube) n = 256;
  if (n <= 0 || n > 256) return nullptr;
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(dm_alloc(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(n)));
  if (!lp) return nullptr;
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  const RGBQUAD* t = reinterpret_cast<const RGBQUAD*>(dib + h->biSize);
  for (int i = 0; i < n; ++i) {
    // A 24-bit DIB without a table gets a fixed spread of 256 colours, with 3 bits of the index
    // for red, 3 for green and 2 for blue. Index 10 gives red 64, green 32, blue 0; index 255
    // gives 224, 224, 192.
    if (cube) lp->palPalEntry[i] = PALETTEENTRY{BYTE((i & 7) * 32), BYTE(((i >> 3) & 7) * 32), BYTE(((i >> 6) & 3) * 64), 0};
    else lp->palPalEntry[i] = PALETTEENTRY{t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue, 0};
  }
  HPALETTE p = CreatePalette(lp);
  dm_free(lp);
  return p;
}

PT gp_dibSize(const BITMAPINFOHEADER* h) { return h ? pt_make(h->biWidth, h->biHeight) : 0; }

// Unlike gp_copyBitmap, this keeps the depth of the source even if the screen has another. A null
// rect copies the whole bitmap.
HBITMAP gp_copyBitmapPart(HBITMAP bm, const GpRect* rect) {
  if (!bm) return nullptr;
  GpRect r = rect ? *rect : GpRect{0, 0, int16_t(bm->s.width), int16_t(bm->s.height)};
  HBITMAP out = CreateBitmap(r.width, r.height, 1, UINT(bm->s.bpp), nullptr);
  if (!out) return nullptr;
  out->s.ncolors = bm->s.ncolors;
  // The colour table is set before the blit so that both bitmaps give an index the same colour.
  std::memcpy(out->s.colors, bm->s.colors, sizeof(bm->s.colors));
  HDC s = gp_beginMemoryDC(bm, nullptr);
  HDC d = gp_beginSecondMemoryDC(out, nullptr);
  if (s && d) BitBlt(d, 0, 0, r.width, r.height, s, r.x, r.y, SRCCOPY);
  if (d) gp_endSecondMemoryDC(d);
  if (s) gp_endMemoryDC(s);
  return out;
}

PT gp_viewportExtent(HDC dc) {
  // Preset to zero, so a failed query yields a zero size; the three functions after this one do
  // the same.
  SIZE s{0, 0};
  GetViewportExtEx(dc, &s);
  return pt_make(s.cx, s.cy);
}
PT gp_viewportOrigin(HDC dc) {
  POINT p{0, 0};
  GetViewportOrgEx(dc, &p);
  return pt_make(p.x, p.y);
}
PT gp_windowExtent(HDC dc) {
  SIZE s{0, 0};
  GetWindowExtEx(dc, &s);
  return pt_make(s.cx, s.cy);
}
PT gp_windowOrigin(HDC dc) {
  POINT p{0, 0};
  GetWindowOrgEx(dc, &p);
  return pt_make(p.x, p.y);
}

// The mode is set before the extents because GDI ignores extent changes in the fixed-scale modes.
// For an anisotropic source, the target's window and viewport both get width by height, which is a
// scale of one to one, and a negative vertical extent in the source stays negative, so the y axis
// keeps its direction.
void gp_copyMappingMode(HDC target, HDC source, int width, int height) {
  if (!target || !source) return;
  int mode = GetMapMode(source);
  SetMapMode(target, mode);
  if (mode == MM_ANISOTROPIC) {
    SIZE v{1, 1};
    GetViewportExtEx(source, &v);
    SetWindowExtEx(target, width, height, nullptr);
    SetViewportExtEx(target, width, v.cy < 0 ? -height : height, nullptr);
    SetViewportOrgEx(target, 0, v.cx < 0 ? height : 0, nullptr);
  }
  SetWindowOrgEx(target, 0, 0, nullptr);
}
