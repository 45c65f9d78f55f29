// Device-independent bitmaps: reading and writing bitmap rows at 1, 4, 8, 16 (5-5-5), 24 and 32
// bits per pixel, and drawing DIBs on device contexts.
#include <bit>
#include <cstring>
#include <new>

#include "core/hooks.h"
#include "platform/gdi/dib_util.h"
#include "platform/gdi/gdi.h"

namespace gdi {

// Worked cases: at 8 bits a count of 0 gives 256 and 300 gives -1; at 24 bits 0 gives no table and
// 16 gives 16. Callers must test for -1 before using the result as a size.
int dib_color_entries(int bits, uint32_t colors_used) {
  // The count also places the rows after the table, so it is never cut to fit: a count that
  // cannot be right is refused instead.
  uint32_t most = bits <= 8 ? 1u << bits : 256u;
  if (colors_used > most) return -1;
  if (colors_used) return int(colors_used);
  return bits <= 8 ? int(most) : 0;
}

int dib_color_entries(const BITMAPINFOHEADER* h) {
  // A core header has 16-bit size fields and no colours-used count, so biSize has to pick the
  // layout before any later field is read.
  if (h->biSize == sizeof(BITMAPCOREHEADER)) {
    const BITMAPCOREHEADER* c = reinterpret_cast<const BITMAPCOREHEADER*>(h);
    return dib_color_entries(c->bcBitCount, 0);
  }
  return dib_color_entries(h->biBitCount, h->biClrUsed);
}

// Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, which gives 16
// bytes. The product is taken in 64 bits so that a wide row cannot overflow before the division.
int32_t dib_stride(int32_t width, int32_t bpp) { return int32_t(((int64_t(width) * bpp + 31) / 32) * 4); }

bool dib_supported(const BITMAPINFOHEADER* h) {
  // Longer headers pass because they start with the same fields, while a core header is too short
  // and is refused.
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biCompression != BI_RGB) return false;
  if (dib_color_entries(h) < 0) return false;
  if (h->biWidth <= 0 || h->biWidth > kMaxSurfaceSide || h->biHeight == 0) return false;
  // A negative height means the top row comes first. Limiting both signs here lets the callers
  // negate the height without overflow.
  if (h->biHeight < -kMaxSurfaceSide || h->biHeight > kMaxSurfaceSide) return false;
  switch (h->biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

void dib_table_rgb(const BITMAPINFO* bmi, UINT usage, HDC hdc, uint32_t* out, int n) {
  // The table follows the header, whose real length is biSize, so longer headers are stepped over
  // correctly.
  const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + bmi->bmiHeader.biSize;
  for (int i = 0; i < n; ++i) {
    // In this mode an entry is a 2-byte palette index rather than a 4-byte RGBQUAD, which changes
    // the step through the table. Both are read with memcpy, as the table need not be aligned.
    if (usage == DIB_PAL_COLORS) {
      WORD idx;
      std::memcpy(&idx, table + 2 * i, 2);
      out[i] = dc_color_rgb(hdc, PALETTEINDEX(idx));
    } else {
      RGBQUAD q;
      std::memcpy(&q, table + 4 * i, 4);
      out[i] = rgb_of_quad(q);
    }
  }
}

// Unpacks n pixels to 0x00RRGGBB. Only depths up to 8 look at the table, so direct-colour callers
// may pass an empty one.
void dib_decode_row(const BYTE* row, int32_t bpp, int32_t n, const uint32_t* table, int ntable, uint32_t* out) {
  switch (bpp) {
    case 32:
      for (int32_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, row + 4 * i, 4);
        out[i] = v & 0x00FFFFFFu;
      }
      return;
    case 24:
      for (int32_t i = 0; i < n; ++i)
        out[i] = (uint32_t(row[3 * i + 2]) << 16) | (uint32_t(row[3 * i + 1]) << 8) | row[3 * i];
      return;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        uint32_t v = uint32_t(row[2 * i]) | (uint32_t(row[2 * i + 1]) << 8);
        uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // Each 5-bit field is widened by repeating its top three bits below it, so that 31 becomes
        // 255 rather than 248, 16 becomes 132 and 0 stays 0.
        out[i] = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
      }
      return;
    default:
      for (int32_t i = 0; i < n; ++i) {
        uint32_t idx;
        // The leftmost pixel sits in the highest bits: a 4-bit byte 0xA3 gives 10 and then 3, and
        // pixel 0 of a 1-bit row is bit 7.
        if (bpp == 8) idx = row[i];
        else if (bpp == 4) idx = (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 15u;
        else idx = (row[i >> 3] >> (7 - (i & 7))) & 1u;
        // A short table is legal, so an index past its end decodes as black instead of reading
        // beyond it.
        out[i] = int(idx) < ntable ? table[idx] : 0;
      }
  }
}

// Example: a 16-bit red mask of 0xF800 gives shift 11 and width 5. The fields are stored as they
// pass, so out may be partly filled when the result is false.
bool dib_masks_from(uint32_t red, uint32_t green, uint32_t blue, int32_t bpp, DibMasks* out) {
  if (bpp != 16 && bpp != 32) return false;
  const uint32_t masks[3] = {red, green, blue};
  const uint32_t pixel = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  if ((red & green) | (red & blue) | (green & blue)) return false;
  for (int k = 0; k < 3; ++k) {
    const uint32_t m = masks[k];
    // Zero must be refused before the shift is taken: its count of trailing zeros is 32, and
    // shifting by that is undefined.
    if (m == 0 || (m & ~pixel)) return false;
    const int shift = std::countr_zero(m);
    const uint32_t run = m >> shift;
    // A solid run plus one carries into a clear bit, so 0111 & 1000 is 0, while a gap as in 0101 &
    // 0110 leaves a bit set.
    if (run & (run + 1)) return false;  // not one run of set bits
    out->mask[k] = m;
    out->shift[k] = shift;
    out->width[k] = std::popcount(run);
  }
  return true;
}

namespace {
// Copies the field downwards until 8 bits are full: with width 3, 101 is placed at shifts 5, 2 and
// -1 and gives 10110110. A width of 10 just loses its two low bits. The width must be at least 1
// or the loop would not end; dib_masks_from ensures that by refusing empty masks.
uint32_t widen_to_8(uint32_t c, int width) {
  if (width >= 8) return c >> (width - 8);
  uint32_t v = 0;
  for (int pos = 8 - width; pos > -width; pos -= width) v |= pos >= 0 ? c << pos : c >> -pos;
  return v;
}
}  // namespace

void dib_decode_row_masks(const BYTE* row, int32_t bpp, int32_t n, const DibMasks& m, uint32_t* out) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    if (bpp == 16) v = uint32_t(row[2 * i]) | (uint32_t(row[2 * i + 1]) << 8);
    else std::memcpy(&v, row + 4 * i, 4);
    uint32_t rgb = 0;
    // Fields are taken in the order red, green, blue, each pushing the earlier ones up a byte, so
    // red ends in bits 16 to 23.
    for (int k = 0; k < 3; ++k) rgb = (rgb << 8) | widen_to_8((v & m.mask[k]) >> m.shift[k], m.width[k]);
    out[i] = rgb;
  }
}

// rgb holds 0x00RRGGBB; for depths up to 8 idx holds the colour-table index instead.
void dib_encode_row(BYTE* row, int32_t bpp, int32_t n, const uint32_t* v) {
  // Only the n pixels are written. Row padding, and at 4 and 1 bits the other pixels sharing the
  // last byte, keep what they held, so a caller wanting zeros there clears the row first, as
  // GetDIBits does.
  switch (bpp) {
    case 32:
      std::memcpy(row, v, size_t(n) * 4);
      return;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        row[3 * i] = BYTE(v[i]);
        row[3 * i + 1] = BYTE(v[i] >> 8);
        row[3 * i + 2] = BYTE(v[i] >> 16);
      }
      return;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        // Keeps the top five bits of each channel, undoing the widening in dib_decode_row: 132
        // goes back to 16 and 255 to 31.
        uint32_t r = (v[i] >> 19) & 31, g = (v[i] >> 11) & 31, b = (v[i] >> 3) & 31;
        uint32_t p = (r << 10) | (g << 5) | b;
        row[2 * i] = BYTE(p);
        row[2 * i + 1] = BYTE(p >> 8);
      }
      return;
    case 8:
      for (int32_t i = 0; i < n; ++i) row[i] = BYTE(v[i]);
      return;
    case 4:
      for (int32_t i = 0; i < n; ++i) {
        BYTE& b = row[i >> 1];
        if (i & 1) b = BYTE((b & 0xF0) | (v[i] & 15));
        else b = BYTE((b & 0x0F) | ((v[i] & 15) << 4));
      }
      return;
    default:
      for (int32_t i = 0; i < n; ++i) {
        BYTE bit = BYTE(0x80u >> (i & 7));
        if (v[i] & 1) row[i >> 3] |= bit;
        else row[i >> 3] &= BYTE(~bit);
      }
  }
}

namespace {
// The colour table GetDIBits reports for a depth up to 8.
int fill_out_table(HDC hdc, const Surface* s, int bpp, RGBQUAD* table) {
  // The full 2^bpp entries are cleared and returned even when fewer colours are known, so the
  // table given must have room for them all; the unused ones are black.
  int n = 1 << bpp;
  std::memset(table, 0, sizeof(RGBQUAD) * size_t(n));
  // At equal depth the surface's own table is used, which keeps its indexes meaningful when
  // GetDIBits copies them unchanged.
  if (s->bpp == bpp && s->ncolors > 0) {
    std::memcpy(table, s->colors, sizeof(RGBQUAD) * size_t(s->ncolors < n ? s->ncolors : n));
    return n;
  }
  if (bpp == 1) {
    table[1] = RGBQUAD{255, 255, 255, 0};
    return n;
  }
  // Without a table to copy, the colours come from the context's palette or else the stock one,
  // cut to what the depth can index.
  HPALETTE pal = hdc ? hdc->st.palette : nullptr;
  if (!pal) pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  int m = pal->count < n ? pal->count : n;
  for (int i = 0; i < m; ++i)
    table[i] = RGBQUAD{pal->entries[i].peBlue, pal->entries[i].peGreen, pal->entries[i].peRed, 0};
  return n;
}
}  // namespace

int GetDIBits(HDC hdc, HBITMAP bm, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage) {
  if (!bm || !bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  const Surface* s = &bm->s;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  // A zero bit count is a query: the header is filled from the bitmap and neither table nor pixels
  // are written, so a caller needs room for the header only.
  if (h.biBitCount == 0) {
    h.biWidth = s->width;
    h.biHeight = s->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(s->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(dib_stride(s->width, s->bpp)) * DWORD(s->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
  }
  h.biPlanes = 1;
  if (h.biCompression != BI_RGB) return 0;
  // Missing sizes are taken from the bitmap before dib_supported runs, as it refuses a zero height
  // or a width that is not positive.
  if (h.biWidth <= 0) h.biWidth = s->width;
  if (h.biHeight == 0) h.biHeight = s->height;
  if (!dib_supported(&h)) return 0;
  int bpp = h.biBitCount;
  bool top_down = h.biHeight < 0;
  int32_t height = top_down ? -h.biHeight : h.biHeight;
  int32_t stride = dib_stride(h.biWidth, bpp);
  h.biSizeImage = DWORD(stride) * DWORD(height);
  // Zero stands for a full table, which is what fill_out_table produces for depths up to 8.
  h.biClrUsed = 0;
  RGBQUAD table[256];
  int ntable = 0;
  if (bpp <= 8) {
    ntable = fill_out_table(hdc, s, bpp, table);
    BYTE* out = reinterpret_cast<BYTE*>(bmi) + h.biSize;
    // The caller gets the plain indexes 0, 1, 2 and so on, while the local table keeps the real
    // colours for the nearest-colour search below.
    if (usage == DIB_PAL_COLORS) {
      for (int i = 0; i < ntable; ++i) {
        WORD w = WORD(i);
        std::memcpy(out + 2 * i, &w, 2);
      }
    } else {
      std::memcpy(out, table, sizeof(RGBQUAD) * size_t(ntable));
    }
  }
  // Null bits ask for the header and table alone, so success is 1 here rather than a row count.
  if (!bits) return 1;
  if (start >= UINT(height)) return 0;
  if (lines > UINT(height) - start) lines = UINT(height) - start;
  int32_t n = h.biWidth < s->width ? h.biWidth : s->width;
  uint32_t* vals = static_cast<uint32_t*>(dm_alloc(size_t(h.biWidth) * 4));
  if (!vals) return 0;
  // At equal indexed depths the surface values are already the indexes to store, so no colour
  // search is needed.
  bool same_index = bpp <= 8 && s->bpp == bpp;
  int copied = 0;
  for (UINT k = 0; k < lines; ++k) {
    int32_t scan = int32_t(start + k);
    // Scan lines count from the bottom of a bottom-up DIB; row scan of the DIB maps to the
    // bitmap row at the same distance from the top (top-down) or the bottom (bottom-up).
    int32_t row = top_down ? scan : height - 1 - scan;
    BYTE* dst = static_cast<BYTE*>(bits) + size_t(k) * size_t(stride);
    // Clearing the whole row covers its padding, the columns right of a narrower bitmap and the
    // rows that have no bitmap row. Those last rows are not counted in the result.
    std::memset(dst, 0, size_t(stride));
    if (row < 0 || row >= s->height) continue;
    surface_read_values(s, row, 0, n, vals);
    if (!same_index) {
      for (int32_t i = 0; i < n; ++i) {
        uint32_t rgb = surface_value_rgb(s, vals[i]);
        vals[i] = bpp <= 8 ? uint32_t(nearest_color(table, ntable, rgb)) : rgb;
      }
    }
    dib_encode_row(dst, bpp, n, vals);
    ++copied;
  }
  dm_free(vals);
  return copied;
}

int SetDIBits(HDC hdc, HBITMAP bm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  if (!bm || !bmi || !bits || !dib_supported(&bmi->bmiHeader)) return 0;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  Surface* s = &bm->s;
  int bpp = h.biBitCount;
  bool top_down = h.biHeight < 0;
  int32_t height = top_down ? -h.biHeight : h.biHeight;
  int32_t stride = dib_stride(h.biWidth, bpp);
  uint32_t table[256];
  int ntable = dib_color_entries(&h);
  // 256 entries are enough: dib_supported has refused a bad count, and dib_color_entries never
  // returns more than that.
  dib_table_rgb(bmi, usage, hdc, table, ntable);
  if (start >= UINT(height)) return 0;
  if (lines > UINT(height) - start) lines = UINT(height) - start;
  int32_t n = h.biWidth < s->width ? h.biWidth : s->width;
  uint32_t* vals = static_cast<uint32_t*>(dm_alloc(size_t(h.biWidth) * 4));
  if (!vals) return 0;
  // Indexes stay indexes when the bitmap holds the same colour table.
  bool same_index = bpp == s->bpp && bpp <= 8 && usage == DIB_RGB_COLORS && ntable <= s->ncolors;
  // Stops at the first differing colour. The earlier test that ntable does not exceed ncolors
  // keeps this inside the surface's table.
  for (int i = 0; same_index && i < ntable; ++i) same_index = table[i] == rgb_of_quad(s->colors[i]);
  int copied = 0;
  for (UINT k = 0; k < lines; ++k) {
    int32_t scan = int32_t(start + k);
    int32_t row = top_down ? scan : height - 1 - scan;
    if (row < 0 || row >= s->height) continue;
    // bits begins with the first line asked for, so the offset counts from k and not from start.
    const BYTE* src = static_cast<const BYTE*>(bits) + size_t(k) * size_t(stride);
    if (s->bpp == 32 && (bpp == 24 || bpp == 32)) {
      // Direct colour onto a 32-bit surface: the decoded row is already the surface's row.
      dib_decode_row(src, bpp, n, table, ntable, surface_row32(s, row));
      ++copied;
      continue;
    }
    if (same_index) {
      for (int32_t i = 0; i < n; ++i)
        vals[i] = bpp == 8 ? src[i] : (src[i >> 3] >> (7 - (i & 7))) & 1u;
    } else {
      dib_decode_row(src, bpp, n, table, ntable, vals);
      // A 32-bit surface stores the decoded colour itself; other depths need it turned into the
      // surface's own pixel value.
      if (s->bpp != 32)
        for (int32_t i = 0; i < n; ++i) vals[i] = surface_rgb_value(s, vals[i]);
    }
    surface_write_values(s, row, 0, n, vals);
    ++copied;
  }
  dm_free(vals);
  return copied;
}

// Once surface_init has succeeded, out holds pixels even if -1 is returned later, so the caller
// has to release it in both cases.
int dib_to_surface(const void* bits, const BITMAPINFO* bmi, UINT usage, HDC hdc, Surface* out) {
  if (!bits || !bmi || !dib_supported(&bmi->bmiHeader)) return -1;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (surface_init(out, h.biWidth, height, 32)) return -1;
  Bitmap tmp;
  // SetDIBits works on a bitmap, so a local one borrows the surface's pixels for the call.
  tmp.s = *out;
  int n = SetDIBits(hdc, &tmp, 0, UINT(height), bits, bmi, usage);
  tmp.s = Surface{};  // the pixels stay with out
  return n == height ? 0 : -1;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* hdr, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  if (!hdr || hdr->biWidth <= 0 || hdr->biHeight == 0) return nullptr;
  int32_t height = hdr->biHeight < 0 ? -hdr->biHeight : hdr->biHeight;
  // A memory context is passed on as null, so the bitmap selected into it has no say in the new
  // bitmap's format.
  HBITMAP b = CreateCompatibleBitmap(hdc && hdc->kind == DcKind::Memory ? nullptr : hdc, hdr->biWidth, height);
  if (!b) return nullptr;
  // hdr sets the size while bmi describes the bits, so the two can disagree; fewer rows than the
  // full height count as failure and the new bitmap is dropped.
  if ((init & CBM_INIT) && SetDIBits(hdc, b, 0, UINT(height), bits, bmi, usage) != height) {
    DeleteObject(b);
    return nullptr;
  }
  return b;
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  if (!hdc) return 0;
  // A printer context gets the DIB as given, before any check or conversion.
  if (hdc->kind == DcKind::Printer) return hdc->printer->stretchDIB(x, y, w, h, sx, sy, sw, sh, bits, bmi, usage, rop);
  // With no source the call is a pattern fill under the same raster operation.
  if (!bits || !bmi) return PatBlt(hdc, x, y, w, h, rop) ? h : 0;
  Bitmap* tmp = new (std::nothrow) Bitmap;
  if (!tmp) return 0;
  int res = 0;
  if (dib_to_surface(bits, bmi, usage, hdc, &tmp->s) == 0) {
    HDC mem = CreateCompatibleDC(hdc);
    if (mem) {
      SelectObject(mem, tmp);
      res = StretchBlt(hdc, x, y, w, h, mem, sx, sy, sw, sh, rop) ? (h < 0 ? -h : h) : 0;
      // The temporary bitmap is selected out first, so that it is no longer in use when it is
      // deleted below.
      SelectObject(mem, stock_mono_bitmap());
      DeleteDC(mem);
    }
  }
  DeleteObject(tmp);
  return res;
}

}  // namespace gdi
