/*
 * Obtains pixel memory from memory devices, then fills, copies, enlarges or thins it. The caller
 * sets width and height, and the device supplies the pixels and the depth that fix the row size.
 * Fills and copies return without effect while the pixel pointer is null. Copies also need equal
 * depths, and carry the 8-bit colour table across before the pixels.
 */
#include "plots/tidegraph/tg_buffer.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "platform/win/sync.h"
#include "plots/gkernel/gdevice.h"
#include "toolkit/platform/gp_palette.h"

// Rows are padded to a multiple of four bytes: 5 pixels take 8 bytes at depth 8, and 16 at depth
// 24 (15 rounded up). Any other depth gives 0.
int tg_smd_row_bytes(const tg_smd_buffer* b) {
  if (!b || b->width < 0) return 0;
  if (b->depth == 8) return (b->width + 3) & ~3;
  if (b->depth == 24) return (3 * b->width + 3) & ~3;
  return 0;
}

int tg_smd_pixel_bytes(const tg_smd_buffer* b) {
  if (!b) return 0;
  return b->depth == 8 ? 1 : b->depth == 24 ? 3 : 0;
}

int tg_smd_alloc(int device, tg_smd_buffer* b) {
  const int w = b->width, h = b->height;
  // The requested size is read before the fields are cleared, so a failed call leaves a buffer
  // without pixels, which the fills and copies skip.
  b->width = b->height = 0;
  b->data = nullptr;
  if (w < 2 || h < 2) return ERR_BAD_PARAM;
  const int32_t size[2] = {w, h};
  gescape_out out{1, nullptr, 0};
  gescape(device, SMD_DEFINE_XY, size, &out);
  if (!out.bits) gescape(device, SMD_DEFINE_XY_ALT, size, &out);
  if (out.status != 0) {
    std::fprintf(stderr, "gescape SMD_DEFINE_XY failed, error %d\n", int(win::GetLastError()));
    std::fprintf(stderr, "Membuf = %#.6" PRIxPTR "\n", reinterpret_cast<uintptr_t>(out.bits));
    std::fprintf(stderr, "Needed    %d\n", w * h);
    std::fprintf(stderr, "Available %d\n", out.depth);
    return ERR_NO_MEM;
  }
  if (!out.bits) return ERR_NO_MEM;
  b->width = int16_t(w);
  b->height = int16_t(h);
  b->data = out.bits;
  // The depth must be stored before the clearing below, because the row size is derived from it.
  b->depth = out.depth;
  b->device = device;
  std::memset(b->data, 0, size_t(tg_smd_row_bytes(b)) * size_t(h));
  return 0;
}

void tg_smd_fill_color(tg_smd_buffer* b, int32_t color) {
  if (!b || !b->data) return;
  const int stride = tg_smd_row_bytes(b);
  if (b->depth < 9) {
    std::memset(b->data, uint8_t(color), size_t(stride) * size_t(b->height));
    return;
  }
  // White stands for whatever the lookup leaves unset; the bytes are stored blue, green, red.
  uint8_t r = 255, g = 255, bl = 255;
  (void)gp_getRGB(color, &r, &g, &bl);
  for (int y = 0; y < b->height; ++y) {
    uint8_t* p = b->data + size_t(y) * size_t(stride);
    for (int x = 0; x < b->width; ++x, p += 3) {
      p[0] = bl;
      p[1] = g;
      p[2] = r;
    }
  }
}

void tg_smd_fill_bytes(tg_smd_buffer* b, uint8_t value) {
  if (!b || !b->data) return;
  std::memset(b->data, value, size_t(tg_smd_row_bytes(b)) * size_t(b->height));
}

namespace {
// An 8-bit pixel is only an index, so its colours have to travel with it. Devices sharing one
// table are skipped, since memcpy must not overlap.
void copy_palette(const tg_smd_buffer* src, tg_smd_buffer* dst) {
  if (src->depth != 8 || dst->depth != 8) return;
  void* from = gdev_dib_colors(src->device);
  void* to = gdev_dib_colors(dst->device);
  if (from && to && from != to) std::memcpy(to, from, 1024);
}
}  // namespace

void tg_smd_copy(const tg_smd_buffer* src, tg_smd_buffer* dst) {
  if (!src || !dst || !src->data || !dst->data || src->depth != dst->depth) return;
  // Widths are compared only through the row size, so 8-bit buffers 5 and 8 pixels wide match:
  // both have 8-byte rows.
  if (tg_smd_row_bytes(src) != tg_smd_row_bytes(dst) || src->height != dst->height) return;
  copy_palette(src, dst);
  std::memmove(dst->data, src->data, size_t(tg_smd_row_bytes(src)) * size_t(src->height));
}

namespace {
// One stored row of a zoomed copy: every pixel fx times (Bpp bytes each).
template <int Bpp>
void zoom_row(const uint8_t* s, uint8_t* d, int width, int fx) {
  for (int x = 0; x < width; ++x, s += Bpp)
    for (int k = 0; k < fx; ++k, d += Bpp) std::memcpy(d, s, Bpp);
}
// One stored row of a subsampled copy: every sx-th pixel.
template <int Bpp>
void subsample_row(const uint8_t* s, uint8_t* d, int width, int sx) {
  for (int i = 0; i < width; ++i, d += Bpp, s += size_t(sx) * Bpp) std::memcpy(d, s, Bpp);
}
}  // namespace

// Every source pixel (one or three bytes) becomes an fx x fy block; also used for 24-bit buffers.
void tg_smd_copy_zoom(const tg_smd_buffer* src, tg_smd_buffer* dst, int fx, int fy) {
  if (!src || !dst || !src->data || !dst->data || src->depth != dst->depth) return;
  if (fx < 1 || fx > 100 || fy < 1 || fy > 100) return;
  if (dst->width != src->width * fx || dst->height != src->height * fy) return;
  copy_palette(src, dst);
  const int bpp = tg_smd_pixel_bytes(src), ss = tg_smd_row_bytes(src), ds = tg_smd_row_bytes(dst);
  for (int y = 0; y < src->height; ++y) {
    const uint8_t* s = src->data + size_t(y) * size_t(ss);
    uint8_t* first = dst->data + size_t(y) * size_t(fy) * size_t(ds);
    if (bpp == 1) zoom_row<1>(s, first, src->width, fx);
    else zoom_row<3>(s, first, src->width, fx);
    // The row widened above is repeated fy - 1 times, padding included, rather than expanded
    // again: with fy 3, source row 2 fills rows 6 to 8.
    for (int r = 1; r < fy; ++r) std::memcpy(first + size_t(r) * size_t(ds), first, size_t(ds));
  }
}

void tg_smd_copy_zoom2(const tg_smd_buffer* src, tg_smd_buffer* dst) { tg_smd_copy_zoom(src, dst, 2, 2); }

// A destination larger than the steps allow is refused (nothing copied) rather than read past the
// source.
void tg_smd_copy_subsample(const tg_smd_buffer* src, tg_smd_buffer* dst, int sx, int sy) {
  if (!src || !dst || !src->data || !dst->data || src->depth != dst->depth || sx < 1 || sy < 1) return;
  // With sx 3, a source 10 pixels wide allows 3 columns (9 <= 10) but not 4 (12 > 10).
  if (int64_t(dst->width) * sx > src->width || int64_t(dst->height) * sy > src->height) return;
  copy_palette(src, dst);
  const int bpp = tg_smd_pixel_bytes(src), ss = tg_smd_row_bytes(src), ds = tg_smd_row_bytes(dst);
  for (int j = 0; j < dst->height; ++j) {
    const uint8_t* s = src->data + size_t(j) * size_t(sy) * size_t(ss);
    uint8_t* d = dst->data + size_t(j) * size_t(ds);
    if (bpp == 1) subsample_row<1>(s, d, dst->width, sx);
    else subsample_row<3>(s, d, dst->width, sx);
  }
}
