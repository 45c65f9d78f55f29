#include "platform/gdi/bmp_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/errors.h"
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
}  // namespace

void bmp_set_decode_limit(size_t bytes) { decodeLimit = bytes ? bytes : kBmpDefaultDecodeLimit; }
size_t bmp_decode_limit() { return decodeLimit; }

int bmp_decode(const uint8_t* data, size_t size, HBITMAP* out, BmpInfo* info) {
  *out = nullptr;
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
  if (planes != 1 || width <= 0 || width > kMaxSurfaceSide || height == 0 || height < -kMaxSurfaceSide ||
      height > kMaxSurfaceSide)
    return ERR_BAD_PARAM;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return ERR_BAD_PARAM;
  size_t after_header = 14 + size_t(hsize);
  if (compression == BI_BITFIELDS) {
    // Only the masks our rows decode: 5-5-5 for 16 bits, 8-8-8 for 32 bits.
    if (bpp != 16 && bpp != 32) return ERR_BAD_PARAM;
    size_t mpos = hsize >= 52 ? 14 + 40 : after_header;
    if (mpos + 12 > size) return ERR_BAD_PARAM;
    uint32_t r = u_load_le32(data + mpos), g = u_load_le32(data + mpos + 4), b = u_load_le32(data + mpos + 8);
    bool ok = bpp == 16 ? (r == 0x7C00 && g == 0x03E0 && b == 0x001F) : (r == 0xFF0000 && g == 0xFF00 && b == 0xFF);
    if (!ok) return ERR_BAD_PARAM;
    if (hsize == 40) after_header += 12;
  } else if (compression != BI_RGB) {
    return ERR_BAD_PARAM;
  }
  int ntable = 0;
  if (bpp <= 8) {
    ntable = clr_used ? int(clr_used) : 1 << bpp;
    if (clr_used > uint32_t(1 << bpp)) return ERR_BAD_PARAM;
  }
  if (after_header + size_t(ntable) * size_t(entry_size) > size) return ERR_BAD_PARAM;
  int32_t rows = height < 0 ? -height : height;
  size_t stride = size_t(dib_stride(width, bpp));
  if (off_bits < after_header || off_bits > size || size - off_bits < stride * size_t(rows)) return ERR_BAD_PARAM;

  uint64_t decoded = uint64_t(width) * uint64_t(rows) * 4;
  if (decoded > bmp_decode_limit()) {
    tb_printf("bmp_decode: a %d x %d image needs %llu MiB, more than the limit of %llu MiB\n", width, rows,
              static_cast<unsigned long long>(decoded >> 20), static_cast<unsigned long long>(bmp_decode_limit() >> 20));
    return ERR_NO_MEM;
  }

  uint32_t table[256] = {};
  const uint8_t* tp = data + after_header;
  for (int i = 0; i < ntable; ++i)
    table[i] = (uint32_t(tp[i * entry_size + 2]) << 16) | (uint32_t(tp[i * entry_size + 1]) << 8) | tp[i * entry_size];

  Bitmap* bm = new (std::nothrow) Bitmap;
  if (!bm) return ERR_NO_MEM;
  if (int err = surface_init(&bm->s, width, rows, 32)) {
    delete bm;
    return err;
  }
  for (int32_t k = 0; k < rows; ++k) {
    const uint8_t* src = data + off_bits + size_t(k) * stride;
    int32_t y = height < 0 ? k : rows - 1 - k;
    dib_decode_row(src, bpp, width, table, ntable, surface_row32(&bm->s, y));
  }
  *out = bm;
  if (info) *info = BmpInfo{width, rows, planes * bpp};
  return 0;
}

int bmp_load_file(const char* path, HBITMAP* out, BmpInfo* info) {
  *out = nullptr;
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return ERR_CANT_OPEN_FILE;
  int err = 0;
  uint8_t* buf = nullptr;
  long len = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
  if (len < 0 || size_t(len) > kBmpMaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
    err = ERR_BAD_PARAM;
  } else {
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
