#include "files/grey_image.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/hooks.h"

namespace {

constexpr uint32_t kHeaders = 14 + 40, kPaletteBytes = 256 * 4, kPixelOffset = kHeaders + kPaletteBytes;
constexpr uint32_t kPixelsPerMetre = 2835;

void put_le(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

greyImage* grey_image_new(int32_t width, int32_t height) {
  greyImage* g = static_cast<greyImage*>(dm_alloc(sizeof(greyImage)));
  if (!g) return nullptr;
  g->width = width, g->height = height, g->pixels = nullptr;
  for (int i = 0; i < 256; ++i) g->palette[i][0] = g->palette[i][1] = g->palette[i][2] = uint8_t(i);
  const int64_t n = int64_t(width) * height;
  if (n > 0 && !(g->pixels = static_cast<uint8_t*>(dm_alloc(size_t(n))))) {
    dm_free(g);
    return nullptr;
  }
  return g;
}

void grey_image_fill(greyImage* image, uint8_t value) {
  if (image && image->pixels) std::memset(image->pixels, value, size_t(image->width) * size_t(image->height));
}

uint8_t* grey_image_pixel(greyImage* image, int32_t x, int32_t y) {
  return image && image->pixels ? image->pixels + x + int64_t(y) * image->width : nullptr;
}

void grey_image_free(greyImage* image) {
  if (!image) return;
  dm_free(image->pixels);
  dm_free(image);
}

int grey_image_write_bmp(const char* path, const greyImage* image) {
  const uint32_t width = image->pixels ? uint32_t(image->width) : 0, height = image->pixels ? uint32_t(image->height) : 0;
  const uint32_t stride = (width + 3) & ~3u, size = stride * height;
  std::vector<uint8_t> b;
  b.reserve(kPixelOffset + size);
  b.push_back('B'), b.push_back('M');
  put_le(b, kPixelOffset + size, 4), put_le(b, 0, 4), put_le(b, kPixelOffset, 4);
  put_le(b, 40, 4), put_le(b, uint32_t(image->width), 4), put_le(b, uint32_t(image->height), 4);
  put_le(b, 1, 2), put_le(b, 8, 2), put_le(b, 0, 4), put_le(b, size, 4);
  put_le(b, kPixelsPerMetre, 4), put_le(b, kPixelsPerMetre, 4), put_le(b, 256, 4), put_le(b, 256, 4);
  for (const uint8_t* entry : image->palette) b.insert(b.end(), entry, entry + 3), b.push_back(0);
  for (uint32_t r = height; r-- > 0;) {
    const uint8_t* row = image->pixels + size_t(r) * width;
    b.insert(b.end(), row, row + width);
    b.insert(b.end(), stride - width, 0);
  }
  // Through the file replacer: a save that fails leaves the old picture whole, and only a regular
  // file the user may write is replaced.
  size_t written = 0;
  const int err = u_replace_file_bytes(path, b.data(), b.size(), nullptr, &written);
  if (err == ERR_CANT_CREATE_FILE) {
    tb_printf("Error opening file %s.\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  if (err) {
    // Nothing of the new picture took the old one's place; a file cut short is no picture, and
    // the caller hears of it. The line tells how far the write got.
    tb_printf("LENGTH DID NOT MATCH %d %d\n", int(image->width), int(written));
    return ERR_CANT_WRITE_FILE;
  }
  return 0;
}
