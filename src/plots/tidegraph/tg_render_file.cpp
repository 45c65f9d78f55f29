/*
 * Turns a data file into a BMP picture in one pass: read the map, find its valid range, build a
 * colour table over it, paint into a memory device and save that device's bitmap. Errors are
 * carried in err past the remaining steps, so that the device and the map are released at one
 * place.
 */
#include "plots/tidegraph/tg_render_file.h"

#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "platform/gdi/bmp_file.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_buffer.h"

namespace {

// The device's packed DIB behind a file header.
int write_bmp(const gsurface* s, const char* path) {
  const auto* h = reinterpret_cast<const gdi::BITMAPINFOHEADER*>(s->dib);
  // The pixels start after the 14-byte file header plus all that precedes them in the DIB: a
  // 40-byte header without palette gives 54.
  const uint32_t offset = uint32_t(14 + (s->bits - s->dib));
  const uint32_t size = offset + h->biSizeImage;
  const gdi::BITMAPFILEHEADER fh = gdi::bmp_file_header(size, offset);
  // Through the file replacer, as every whole-file save: a failed save keeps the old picture.
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  const bool ok = std::fwrite(&fh, sizeof fh, 1, out.file()) == 1 && std::fwrite(s->dib, size - 14, 1, out.file()) == 1;
  return ok && out.commit() == 0 ? 0 : ERR_CANT_CREATE_FILE;
}

}  // namespace

int tg_render_data_file(const char* data_path, const char* bmp_path, int color_set, const tg_colors* colors) {
  datamat m{};
  if (int err = df_read_data_file(data_path, nullptr, nullptr, nullptr, &m)) return err;
  const windowInfo w = m.window;
  int32_t lo = 0, hi = 0;
  bool any = false;
  for (int64_t k = 0; k < int64_t(w.width) * w.height; ++k) {
    const int32_t v = m.matrix[k];
    if (v >= kTgNone) continue;
    // The first valid value sets both bounds, since any is still false then.
    lo = any && lo < v ? lo : v;
    hi = any && hi > v ? hi : v;
    any = true;
  }
  int err = 0;
  const int dev = any ? gopen("/dev/null", 0, "SMDpixel", 0, 24) : -1;
  if (!any) err = ERR_ALL_BAD_DATA;
  std::vector<int32_t> entries(256);
  tg_smd_buffer b{w.width, w.height, nullptr, 0, 0};
  if (!err && (dev < 0 || tg_smd_alloc(dev, &b) != 0)) err = ERR_NO_MEM;
  if (!err) {
    // A flat map would give an empty range; all values 7 become the range 7 to 8.
    if (hi == lo) ++hi;
    tg_color_table t{hi, lo, kTgNone, kTgNone, 256, 0, entries.data()};
    err = tg_make_simple_color_table(color_set, colors, &t, 0);
    if (!err) {
      tg_smd_fill_color(&b, colors->no_data_color);
      tg_map_to_buffer(&m, &w, 1, colors, &t, &b, 0, 0, 1);
      // Must come before gclose, as it reads the device's own surface.
      err = write_bmp(gdev_surface(dev), bmp_path);
    }
  }
  if (dev >= 0) gclose(dev);
  dm_free_data(&m);
  return err;
}
