/*
 * Writes a packed DIB to disk as a BMP or an uncompressed TIFF, chosen by the global
 * gp_imageFileFormat at the time of the write. The wide-path entry converts its path to UTF-8 and
 * passes it to gp_writeImageFile, which checks size and free space, opens a replacing file, writes
 * one format and commits only if the writing succeeded. gp_writeTIFF builds its whole header in
 * memory at fixed offsets, then streams the pixels as one strip.
 */
#include "toolkit/platform/gp_image_file.h"

#include <sys/statvfs.h>

#include <cstring>
#include <string>

#include "core/fs/replacing_file.h"
#include "core/hooks.h"
#include "core/text/byte_order.h"
#include "core/text/wide_text.h"
#include "platform/gdi/bmp_file.h"
#include "platform/gdi/dib_util.h"
#include "toolkit/platform/gp_bitmap.h"

using namespace gdi;

int gp_imageFileFormat = 0;

namespace {
const char kSoftware[] = "Quor's Image Processing Library 1999";
// Offset of the pixel strip, which is also the header size. With a palette, 18 directory entries
// end at 10 + 18 x 12 + 4 = 230, two 8-byte rationals reach 246, the 50-byte text 296 and the
// 1536-byte colour map 1832. For RGB, 17 entries end at 218 and three 16-bit sample sizes come
// before the rationals. One more entry would shift every offset.
constexpr uint32_t kPaletteStrip = 1832, kRgbStrip = 290;

struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

// Free bytes available to the caller where the file goes: the directory part of the path up to
// its last backslash, else its last slash; "." for a bare name.
bool enough_space(const char* path, uint64_t need) {
  std::string p(path);
  size_t cut = p.rfind('\\');
  if (cut == std::string::npos) cut = p.rfind('/');
  std::string dir = cut == std::string::npos ? "." : p.substr(0, cut + 1);
  struct statvfs st;
  // A directory that cannot be queried counts as full, so the write is refused.
  if (statvfs(dir.c_str(), &st) != 0) return false;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize) >= need;
}

int screen_dimension(int index) {
  HDC dc = GetDC(nullptr);
  int v = dc ? GetDeviceCaps(dc, index) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return v;
}
}  // namespace

int gp_writeTIFF(FILE* f, const uint8_t* dib) {
  if (!f || !dib) return 0;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  if (h->biSize != sizeof(BITMAPINFOHEADER) || h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0)
    return 0;
  int entries = gdi::dib_color_entries(h);
  bool palette = entries > 0;
  if (palette ? h->biBitCount != 8 : (h->biBitCount != 24 && h->biBitCount != 32)) return 0;
  uint32_t width = uint32_t(h->biWidth);
  bool top_down = h->biHeight < 0;
  uint32_t height = uint32_t(top_down ? -h->biHeight : h->biHeight);
  uint32_t spp = palette ? 1 : 3;
  uint32_t strip = palette ? kPaletteStrip : kRgbStrip;
  uint32_t xres = palette ? 230 : 224, yres = palette ? 238 : 232, soft = palette ? 246 : 240;

  uint8_t head[kPaletteStrip] = {};
  head[0] = 'I';
  head[1] = 'I';
  u_store_le16(head + 2, 42);
  u_store_le32(head + 4, 8);
  // TIFF wants ascending tags. The colour map has the highest one, so the RGB form drops it by
  // writing 17 entries. A value longer than four bytes is given by its offset, such as 218 for the
  // three sample sizes.
  const Entry list[] = {
      {254, 4, 1, 0},
      {256, 4, 1, width},
      {257, 4, 1, height},
      {258, 3, spp, palette ? 8u : 218u},
      {259, 3, 1, 1},
      {262, 3, 1, palette ? 3u : 2u},
      {273, 4, 1, strip},
      {277, 3, 1, spp},
      {278, 4, 1, height},
      {279, 4, 1, width * height * spp},
      {280, 3, 1, 0},
      {281, 3, 1, 255},
      {282, 5, 1, xres},
      {283, 5, 1, yres},
      {284, 3, 1, 1},
      {296, 3, 1, 2},
      {305, 2, 50, soft},
      {320, 3, 768, 296},
  };
  int n = palette ? 18 : 17;
  u_store_le16(head + 8, uint32_t(n));
  uint8_t* e = head + 10;
  for (int i = 0; i < n; ++i, e += 12) {
    u_store_le16(e, list[i].tag);
    u_store_le16(e + 2, list[i].type);
    u_store_le32(e + 4, list[i].count);
    u_store_le32(e + 8, list[i].value);  // a 16-bit value sits in the low half
  }
  u_store_le32(e, 0);  // no further directory
  if (!palette) {
    u_store_le16(head + 218, 8);
    u_store_le16(head + 220, 8);
    u_store_le16(head + 222, 8);
  }
  u_store_le32(head + xres, uint32_t(screen_dimension(HORZRES)));
  u_store_le32(head + xres + 4, 1);
  u_store_le32(head + yres, uint32_t(screen_dimension(VERTRES)));
  u_store_le32(head + yres + 4, 1);
  std::memcpy(head + soft, kSoftware, sizeof kSoftware);
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(dib + h->biSize);
  if (palette) {
    // The map holds all reds, then all greens, then all blues, 512 bytes each, scaled to 16 bits:
    // 255 becomes 65280. Indexes past the DIB's own table become black.
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD q = i < entries ? table[i] : RGBQUAD{0, 0, 0, 0};
      u_store_le16(head + 296 + 2 * i, uint32_t(q.rgbRed) * 256);
      u_store_le16(head + 296 + 512 + 2 * i, uint32_t(q.rgbGreen) * 256);
      u_store_le16(head + 296 + 1024 + 2 * i, uint32_t(q.rgbBlue) * 256);
    }
  }
  if (std::fwrite(head, 1, strip, f) != strip) return 0;

  const uint8_t* rows = dib + h->biSize + gp_colorTableSize(h);
  // DIB rows are padded to four bytes: 5 pixels at 24 bits take 16 bytes here but 15 in the strip.
  uint32_t stride = ((width * h->biBitCount + 31) / 32) * 4;
  uint32_t out_len = width * spp;
  uint8_t* line = static_cast<uint8_t*>(dm_alloc(out_len));
  if (!line) return 0;
  int ok = 1;
  int step = h->biBitCount / 8;
  for (uint32_t y = 0; ok && y < height; ++y) {
    // The strip runs from the top of the image down.
    const uint8_t* src = rows + size_t(top_down ? y : height - 1 - y) * stride;
    if (palette) {
      std::memcpy(line, src, out_len);
    } else {
      // The DIB stores blue first and TIFF wants red first; a step of 4 skips the fourth byte of
      // 32-bit pixels.
      for (uint32_t x = 0; x < width; ++x) {
        line[3 * x] = src[step * x + 2];
        line[3 * x + 1] = src[step * x + 1];
        line[3 * x + 2] = src[step * x];
      }
    }
    ok = std::fwrite(line, 1, out_len, f) == out_len;
  }
  dm_free(line);
  return ok;
}

int gp_writeImageFile(const char* path, const uint8_t* dib) {
  if (!path || !dib) return 0;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  uint32_t table = uint32_t(gp_colorTableSize(h));
  uint32_t image = gp_dibImageSize(h);
  // Summed in 64 bits so that a size too large for the BMP header's 32-bit field is caught before
  // it is narrowed.
  uint64_t file_size = 14 + uint64_t(h->biSize) + table + image;
  if (file_size > 0xFFFFFFFFu || !enough_space(path, file_size)) return 0;

  // Written over as a plain open would: a replaced file keeps its permissions, a new one gets
  // what fopen would give it.
  ReplacingFile out;
  if (out.open(path) != 0) return 0;
  FILE* f = out.file();
  int ok;
  if (gp_imageFileFormat == 1) {
    ok = gp_writeTIFF(f, dib);
  } else {
    BITMAPFILEHEADER fh = bmp_file_header(uint32_t(file_size), 14 + h->biSize + table);
    size_t body = size_t(h->biSize) + table + image;
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(dib, 1, body, f) == body;
  }
  return ok && out.commit() == 0 ? 1 : 0;
}

int gp_writeImageFileW(const char16_t* path, const uint8_t* dib) {
  if (!path) return 0;
  // UTF-16 to UTF-8, surrogate pairs included.
  std::string out;
  for (size_t i = 0; path[i]; ++i) {
    uint32_t c = path[i];
    // A high and a low surrogate make one code point: D83D DE00 gives 10000 + F400 + 200 = 1F600
    // hex. Reading path[i + 1] at worst meets the terminator.
    if (c >= 0xD800 && c < 0xDC00 && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(path[i + 1]) - 0xDC00);
      ++i;
    }
    char bytes[4];
    out.append(bytes, size_t(u_utf8_encode(c, bytes)));
  }
  return gp_writeImageFile(out.c_str(), dib);
}
