/*
 * Turns BMP data from memory or from a file into a new 32-bit bitmap. Loading a file reads it
 * whole into a temporary buffer and hands that to the memory decoder, which checks headers, colour
 * masks, table, pixel offset and decoded size before it allocates the surface. Rows are then
 * unpacked one by one, or a run-length stream is replayed by a helper that checks each step
 * against the image and the stream. The decode limit is the one piece of shared state; it is
 * atomic, so it can be changed while another thread decodes.
 */
#include "platform/gdi/bmp_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/text/byte_order.h"
#include "platform/gdi/dib_util.h"

namespace gdi {

BITMAPFILEHEADER bmp_file_header(uint32_t file_size, uint32_t pixel_offset) {
  BITMAPFILEHEADER f;
  f.bfType = 0x4D42;  // "BM"
  f.bfSize = file_size;
  f.bfReserved1 = 0;
  f.bfReserved2 = 0;
  f.bfOffBits = pixel_offset;
  return f;
}

namespace {
std::atomic<size_t> decodeLimit{kBmpDefaultDecodeLimit};

// Decodes a run-length coded stream (4 or 8 bits per pixel, rows from the bottom) into the
// surface. Every run, delta and literal must stay inside the image and inside the stream; pixels
// the stream skips keep the first palette colour. Answers 0 or ERR_BAD_PARAM.
int decode_rle(const uint8_t* p, const uint8_t* end, int bpp, int32_t width, int32_t rows, const uint32_t* table,
               int ntable, Surface* s) {
  // An index beyond the colour table falls back to the first colour instead of reading past the
  // entries.
  auto colour = [&](unsigned index) { return int(index) < ntable ? table[index] : table[0]; };
  int32_t x = 0, y = 0;
  // Stores one pixel and moves right. It checks nothing itself, so the whole run must be tested
  // against width and rows before the first call. Row 0 of the stream is the bottom row of the
  // surface.
  auto put = [&](unsigned index) { surface_row32(s, rows - 1 - y)[x++] = colour(index); };
  while (end - p >= 2) {
    const unsigned n = p[0], c = p[1];
    p += 2;
    if (n > 0) {
      if (y >= rows || int64_t(x) + n > width) return ERR_BAD_PARAM;
      // With 4 bits the two halves of the byte alternate, high half first: n = 3 and c = 0x25 give
      // the indexes 2, 5, 2.
      for (unsigned k = 0; k < n; ++k) put(bpp == 8 ? c : (k % 2 ? c & 0x0F : c >> 4));
      continue;
    }
    if (c == 0) {  // end of line
      x = 0;
      ++y;
    } else if (c == 1) {  // end of bitmap
      return 0;
    } else if (c == 2) {  // delta
      if (end - p < 2) return ERR_BAD_PARAM;
      x += p[0];
      y += p[1];
      p += 2;
      // Standing exactly at the right edge or just past the last row is allowed, since the stream
      // may still end there; a run that would draw from that place is refused.
      if (x > width || y > rows) return ERR_BAD_PARAM;
    } else {  // a literal run of c pixels, padded to a whole word
      // Here c is at least 3. Three pixels take 3 bytes at 8 bits, padded to 4, and 2 bytes at 4
      // bits, which need no padding.
      const size_t bytes = bpp == 8 ? c : (c + 1) / 2;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (size_t(end - p) < padded || y >= rows || int64_t(x) + c > width) return ERR_BAD_PARAM;
      for (unsigned k = 0; k < c; ++k) put(bpp == 8 ? p[k] : (k % 2 ? p[k / 2] & 0x0F : p[k / 2] >> 4));
      p += padded;
    }
  }
  return 0;  // a stream without its end mark keeps what it decoded
}

}  // namespace

void bmp_set_decode_limit(size_t bytes) { decodeLimit = bytes ? bytes : kBmpDefaultDecodeLimit; }
size_t bmp_decode_limit() { return decodeLimit; }

int bmp_decode(const uint8_t* data, size_t size, HBITMAP* out, BmpInfo* info) {
  *out = nullptr;
  // 26 bytes hold the file header and the shortest info header, so the fields of the 12-byte form
  // can be read without another length check.
  if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return ERR_BAD_PARAM;
  uint32_t off_bits = u_load_le32(data + 10);
  const uint8_t* hp = data + 14;
  size_t avail = size - 14;
  uint32_t hsize = u_load_le32(hp);
  int32_t width, height;
  int bpp, planes;
  uint32_t compression = BI_RGB, clr_used = 0;
  int entry_size;
  if (hsize == 12) {
    width = u_load_le16(hp + 4);
    height = int16_t(u_load_le16(hp + 6));
    planes = u_load_le16(hp + 8);
    bpp = u_load_le16(hp + 10);
    entry_size = 3;
  } else if (hsize >= 40 && hsize <= 124 && avail >= hsize) {
    width = int32_t(u_load_le32(hp + 4));
    height = int32_t(u_load_le32(hp + 8));
    planes = u_load_le16(hp + 12);
    bpp = u_load_le16(hp + 14);
    compression = u_load_le32(hp + 16);
    clr_used = u_load_le32(hp + 32);
    entry_size = 4;
  } else {
    return ERR_BAD_PARAM;
  }
  // These limits come before the height is negated and the stride computed, so neither can
  // overflow; a height of INT32_MIN, for example, has no positive counterpart.
  if (planes != 1 || width <= 0 || width > kMaxSurfaceSide || height == 0 || height < -kMaxSurfaceSide ||
      height > kMaxSurfaceSide)
    return ERR_BAD_PARAM;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return ERR_BAD_PARAM;
  size_t after_header = 14 + size_t(hsize);
  DibMasks masks{};
  if (compression == BI_BITFIELDS) {
    // Any layout of three separate runs of bits (5-6-5, 4-4-4, 8-8-8 in any order, ...).
    size_t mpos = hsize >= 52 ? 14 + 40 : after_header;
    if (mpos + 12 > size) return ERR_BAD_PARAM;
    uint32_t r = u_load_le32(data + mpos), g = u_load_le32(data + mpos + 4), b = u_load_le32(data + mpos + 8);
    if (!dib_masks_from(r, g, b, bpp, &masks)) return ERR_BAD_PARAM;
    // After a 40-byte header the three masks occupy bytes 54 to 65, so the colour table starts at
    // 66. Longer headers do not move it here.
    if (hsize == 40) after_header += 12;
  } else if (compression == BI_RLE8 || compression == BI_RLE4) {
    // Run-length files are bottom-up with the depth their coding names.
    if (bpp != (compression == BI_RLE8 ? 8 : 4) || height < 0 || hsize == 12) return ERR_BAD_PARAM;
  } else if (compression != BI_RGB) {
    return ERR_BAD_PARAM;
  }
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  int entries = dib_color_entries(bpp, clr_used);
  if (entries < 0) return ERR_BAD_PARAM;
  // Deeper rows carry their colours themselves; the pixel offset places them after any table.
  int ntable = bpp <= 8 ? entries : 0;
  if (after_header + size_t(ntable) * size_t(entry_size) > size) return ERR_BAD_PARAM;
  int32_t rows = height < 0 ? -height : height;
  size_t stride = size_t(dib_stride(width, bpp));
  // The offset is tested against size first, so that size - off_bits in the next checks cannot
  // wrap around.
  if (off_bits < after_header || off_bits > size) return ERR_BAD_PARAM;
  if (!rle && size - off_bits < stride * size_t(rows)) return ERR_BAD_PARAM;
  // A few bytes of runs can describe a huge picture; real pictures stay far below this ratio.
  if (rle && uint64_t(width) * uint64_t(rows) > uint64_t(size - off_bits) * kBmpRleMaxPixelsPerByte)
    return ERR_BAD_PARAM;

  // Counted in 64 bits, before anything is allocated. 10000 x 10000 pixels need 400,000,000 bytes,
  // about 381 MiB, and exceed the default limit.
  uint64_t decoded = uint64_t(width) * uint64_t(rows) * 4;
  if (decoded > bmp_decode_limit()) {
    tb_printf("bmp_decode: a %d x %d image needs %llu MiB, more than the limit of %llu MiB\n", width, rows,
              static_cast<unsigned long long>(decoded >> 20), static_cast<unsigned long long>(bmp_decode_limit() >> 20));
    return ERR_NO_MEM;
  }

  uint32_t table[256] = {};
  const uint8_t* tp = data + after_header;
  // Entries are stored blue, green, red: the bytes 10 20 30 (hex) become 0x302010.
  for (int i = 0; i < ntable; ++i)
    table[i] = (uint32_t(tp[i * entry_size + 2]) << 16) | (uint32_t(tp[i * entry_size + 1]) << 8) | tp[i * entry_size];

  Bitmap* bm = new (std::nothrow) Bitmap;
  if (!bm) return ERR_NO_MEM;
  if (int err = surface_init(&bm->s, width, rows, 32)) {
    delete bm;
    return err;
  }
  if (rle) {
    // Deltas and early line ends leave pixels unwritten, so the surface is filled before the
    // stream is replayed.
    for (int32_t y = 0; y < rows; ++y) {
      uint32_t* row = surface_row32(&bm->s, y);
      for (int32_t x = 0; x < width; ++x) row[x] = table[0];
    }
    if (int err = decode_rle(data + off_bits, data + size, bpp, width, rows, table, ntable, &bm->s)) {
      DeleteObject(bm);
      return err;
    }
  } else {
    for (int32_t k = 0; k < rows; ++k) {
      const uint8_t* src = data + off_bits + size_t(k) * stride;
      // A positive height means the first stored row is the bottom one: with 3 rows, k = 0 goes to
      // y = 2.
      int32_t y = height < 0 ? k : rows - 1 - k;
      if (compression == BI_BITFIELDS) dib_decode_row_masks(src, bpp, width, masks, surface_row32(&bm->s, y));
      else dib_decode_row(src, bpp, width, table, ntable, surface_row32(&bm->s, y));
    }
  }
  *out = bm;
  if (info) *info = BmpInfo{width, rows, planes * bpp};
  return 0;
}

int bmp_load_file(const char* path, HBITMAP* out, BmpInfo* info) {
  *out = nullptr;
  FILE* f = path ? u_fopen_reading(path, kDataFileLimit) : nullptr;
  if (!f) return ERR_CANT_OPEN_FILE;
  int err = 0;
  uint8_t* buf = nullptr;
  // Stays negative if the first seek fails, which the next test turns into an error.
  long len = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
  if (len < 0 || size_t(len) > kBmpMaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
    err = ERR_BAD_PARAM;
  } else {
    // The extra byte keeps the request above zero for an empty file, which bmp_decode then rejects
    // as too short.
    buf = static_cast<uint8_t*>(dm_alloc(size_t(len) + 1));
    if (!buf) err = ERR_NO_MEM;
    else if (std::fread(buf, 1, size_t(len), f) != size_t(len)) err = ERR_CANT_READ_FILE;
  }
  std::fclose(f);
  if (!err) err = bmp_decode(buf, size_t(len), out, info);
  if (buf) dm_free(buf);
  return err;
}

}  // namespace gdi
