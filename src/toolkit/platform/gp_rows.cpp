#include "toolkit/platform/gp_rows.h"

#include <cstring>

#include "core/hooks.h"

namespace {
uint8_t reverse_byte(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void convert_order(uint8_t* buf, int32_t bytes, int depth) {
  if (depth < 4) gp_reverseRowBits(buf, bytes, 1, 0, 0);
  else if (depth == 4) gp_swapNibbles(buf, bytes);
}

bool sizes_ok(int width, int height, int depth) {
  return width > 0 && height > 0 && depth > 0 && depth <= 32 && int64_t(width) * depth <= (int64_t(1) << 24) &&
         height <= 65535;
}
}  // namespace

void gp_reverseRowBits(uint8_t* buf, int32_t bytes, int reverse, int swap, int invert) {
  int32_t i = 0;
  for (; i + 1 < bytes; i += 2) {
    uint8_t a = buf[i], b = buf[i + 1];
    if (reverse) {
      a = reverse_byte(a);
      b = reverse_byte(b);
    }
    if (swap) {
      uint8_t t = a;
      a = b;
      b = t;
    }
    if (invert) {
      a = uint8_t(~a);
      b = uint8_t(~b);
    }
    buf[i] = a;
    buf[i + 1] = b;
  }
  if (i < bytes) {
    uint8_t a = buf[i];
    if (reverse) a = reverse_byte(a);
    if (invert) a = uint8_t(~a);
    buf[i] = a;
  }
}

void gp_swapNibbles(uint8_t* buf, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) buf[i] = uint8_t((buf[i] >> 4) | (buf[i] << 4));
}

uint8_t* gp_imageToDIB(const uint8_t* rows, int width, int height, int depth) {
  if (!rows || !sizes_ok(width, height, depth)) return nullptr;
  int32_t src_len = gp_imageRowBytes(width, depth), dst_len = gp_dibRowBytes(width, depth);
  size_t total = size_t(dst_len) * size_t(height);
  uint8_t* out = static_cast<uint8_t*>(dm_alloc(total));
  if (!out) return nullptr;
  if (depth != 8) std::memset(out, 0, total);
  for (int y = 0; y < height; ++y)
    std::memcpy(out + size_t(y) * size_t(dst_len), rows + size_t(height - 1 - y) * size_t(src_len), size_t(src_len));
  if (depth == 8) {
    // The pad bytes at the end of each row are not part of the image.
    for (int y = 0; y < height && dst_len > src_len; ++y)
      std::memset(out + size_t(y) * size_t(dst_len) + size_t(src_len), 0, size_t(dst_len - src_len));
  }
  convert_order(out, int32_t(total), depth);
  return out;
}

uint8_t* gp_dibToImage(const uint8_t* rows, int width, int height, int depth, uint8_t* dest) {
  if (!rows || !sizes_ok(width, height, depth)) return nullptr;
  int32_t dib_len = gp_dibRowBytes(width, depth);
  int32_t out_len = dest ? gp_imageRowBytes(width, depth) : dib_len;
  size_t total = size_t(out_len) * size_t(height);
  uint8_t* out = dest ? dest : static_cast<uint8_t*>(dm_alloc(total));
  if (!out) return nullptr;
  if (depth != 8) std::memset(out, 0, total);
  for (int y = 0; y < height; ++y)
    std::memcpy(out + size_t(y) * size_t(out_len), rows + size_t(height - 1 - y) * size_t(dib_len), size_t(out_len));
  convert_order(out, int32_t(total), depth);
  return out;
}

uint8_t* gp_dibToRows(const uint8_t* rows, int width, int height, int depth) {
  if (!rows || !sizes_ok(width, height, depth)) return nullptr;
  int32_t len = gp_dibRowBytes(width, depth);
  size_t total = size_t(len) * size_t(height);
  uint8_t* out = static_cast<uint8_t*>(dm_alloc(total));
  if (!out) return nullptr;
  for (int y = 0; y < height; ++y) {
    int from = depth == 1 ? y : height - 1 - y;
    std::memcpy(out + size_t(y) * size_t(len), rows + size_t(from) * size_t(len), size_t(len));
  }
  convert_order(out, int32_t(total), depth);
  return out;
}
