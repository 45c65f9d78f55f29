// Painting maps and 8-bit images into plot buffers through a colour-index table. The painters
// clip to the buffer (a window placed partly outside it is painted where it lands inside), and a
// window outside the map is refused, so no caller mistake reaches memory outside either.
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "plots/tidegraph/tg_buffer.h"
#include "toolkit/platform/gp_palette.h"

namespace {

struct ImageTarget {
  tg_smd_buffer* b;
  int stride, bpp;
};

// Pixel bytes of every colour the painter can write, worked out once per call: the table's entries
// and the no-data colour (index count).
struct Pens {
  std::vector<uint8_t> bytes;  // bpp bytes per pen
  int bpp;
  Pens(const tg_color_table* t, int32_t no_data, int bpp_) : bytes(size_t(t->count + 1) * size_t(bpp_)), bpp(bpp_) {
    for (int e = 0; e <= t->count; ++e) {
      const int32_t color = e < t->count ? t->entries[e] : no_data;
      uint8_t* p = &bytes[size_t(e) * size_t(bpp)];
      if (bpp == 1) {
        *p = uint8_t(color);
        continue;
      }
      uint8_t r = 255, g = 255, bl = 255;
      (void)gp_getRGB(color, &r, &g, &bl);
      p[0] = bl, p[1] = g, p[2] = r;
    }
  }
  const uint8_t* of(int e) const { return &bytes[size_t(e) * size_t(bpp)]; }
};

// Entry of a value: (v - lo) * count / (hi - lo + 1) after the clamp, exact. While the products
// stay below 2^52 the quotient comes from a multiplication by the reciprocal and one correction
// step, which is several times cheaper than a 64-bit division per pixel.
struct Scale {
  int64_t lo, hi, den;
  int count;
  double inv;
  bool fast;
  Scale(const tg_color_table* t, int64_t lo_, int64_t hi_)
      : lo(lo_), hi(hi_), den(hi_ - lo_ + 1), count(t->count), inv(1.0 / double(den)),
        fast(double(den) * double(t->count) < 4503599627370496.0) {}
  int entry(int64_t v) const {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    const int64_t num = (v - lo) * count;
    int64_t e;
    if (fast) {
      e = int64_t(double(num) * inv);
      if (e * den > num)
        --e;
      else if ((e + 1) * den <= num)
        ++e;
    } else {
      e = num / den;
    }
    return int(e < 0 ? 0 : e >= count ? count - 1 : e);
  }
};

// One output row: the pens of the visible image columns written block times each.
template <int Bpp>
void write_row(uint8_t* line, const uint8_t* const* pens, int n, int first_col, int block, int width) {
  if (block == 1) {
    uint8_t* p = line + size_t(first_col) * Bpp;
    for (int k = 0; k < n; ++k, p += Bpp) std::memcpy(p, pens[k], Bpp);
    return;
  }
  int col = first_col;
  for (int k = 0; k < n; ++k)
    for (int bx = 0; bx < block; ++bx, ++col)
      if (col >= 0 && col < width) std::memcpy(line + size_t(col) * Bpp, pens[k], Bpp);
}

// The most levels a painter looks up by table rather than working each pixel's entry out.
constexpr int64_t kLevelTable = 65536;
// Output rows of one band when a large picture is painted on the shared workers.
constexpr int32_t kPaintBandRows = 16;

// pixel_row(y) gives the reader of image row y: a call (x, &v) answers whether image pixel x of
// that row has data and sets v to its value. The reader is taken once per row and held by value,
// so the pixel loop keeps the row in a register whatever the byte stores might alias.
template <class PixelRow>
void paint(int width, int height, const windowInfo* w, int zoom, const tg_colors* c, const tg_color_table* t,
           tg_smd_buffer* b, int x_off, int y_off, uint8_t origin, int64_t lo, int64_t hi, PixelRow pixel_row) {
  if (!b || !b->data || !t || !t->entries || t->count <= 0 || !c || hi < lo) return;
  const ImageTarget out{b, tg_smd_row_bytes(b), tg_smd_pixel_bytes(b)};
  if (out.bpp == 0) return;
  const Pens pens(t, c->no_data_color, out.bpp);
  const Scale scale(t, lo, hi);
  const int step = zoom <= -2 ? -zoom : 1, block = zoom >= 2 ? zoom : 1;
  if (origin != 1) {
    x_off += zoom >= 2 ? w->x * block : w->x / step;
    y_off += zoom >= 2 ? w->y * block : w->y / step;
  }
  // Image columns (output index ox, image column ox * step) whose block lands inside the buffer.
  const int n_out = (width + step - 1) / step, rows_out = (height + step - 1) / step;
  int ox0 = 0, ox1 = n_out;
  while (ox0 < ox1 && x_off + (ox0 + 1) * block <= 0) ++ox0;
  while (ox1 > ox0 && x_off + (ox1 - 1) * block >= b->width) --ox1;
  if (ox0 >= ox1) return;
  // A camera frame has a few thousand levels at most and far more pixels: each level's pen is
  // worked out once, and a pixel only looks its level up (a one-byte pen straight from a byte
  // table).
  std::vector<const uint8_t*> level_pens;
  std::vector<uint8_t> level_bytes;
  if (const int64_t levels = hi - lo + 1; levels <= kLevelTable && levels * 4 <= int64_t(n_out) * rows_out) {
    level_pens.resize(size_t(levels));
    for (int64_t i = 0; i < levels; ++i) level_pens[size_t(i)] = pens.of(scale.entry(lo + i));
    if (out.bpp == 1) {
      level_bytes.resize(size_t(levels));
      for (int64_t i = 0; i < levels; ++i) level_bytes[size_t(i)] = *level_pens[size_t(i)];
    }
  }
  const uint8_t* const* by_level = level_pens.empty() ? nullptr : level_pens.data();
  const uint8_t* const byte_of_level = level_bytes.empty() ? nullptr : level_bytes.data();
  const uint8_t no_data_byte = *pens.of(t->count);
  const int64_t top_level = hi - lo;
  // Output rows [first, end): each writes only its own buffer rows, so bands never share output.
  auto band = [&](int32_t first, int32_t end) {
    std::vector<const uint8_t*> row_pens(size_t(ox1 - ox0));
    for (int oy = first; oy < end; ++oy) {
      const int y = oy * step, row0 = y_off + oy * block;
      if (row0 + block <= 0 || row0 >= b->height) continue;
      const auto px = pixel_row(y);
      if (block == 1 && byte_of_level) {
        // One byte per pixel, one output row per image row: the level's byte goes straight in.
        // The unzoomed picture of a frame is the hot path. Everything the pixel loop reads is
        // copied into locals first: a byte store may alias anything held by reference, which
        // would make the compiler load it again for every pixel.
        uint8_t* const p = b->data + size_t(b->height - 1 - row0) * size_t(out.stride) + size_t(x_off + ox0);
        const int64_t first_level = lo, last_level = hi, top = top_level;
        const uint8_t* const lvl = byte_of_level;
        const uint8_t nd = no_data_byte;
        const int x0 = ox0, n = ox1 - ox0, k_step = step;
        auto byte_at = [px, first_level, last_level, top, lvl, nd](int x) {
          int64_t v = 0;
          const bool has = px(x, &v);
          const int64_t k = v < first_level ? 0 : v > last_level ? top : v - first_level;
          return has ? lvl[k] : nd;
        };
        if (k_step == 1)
          for (int i = 0; i < n; ++i) p[i] = byte_at(x0 + i);
        else
          for (int i = 0; i < n; ++i) p[i] = byte_at((x0 + i) * k_step);
        continue;
      }
      auto pen_at = [&](int ox) {
        int64_t v;
        if (!px(ox * step, &v)) return pens.of(t->count);
        if (by_level) return by_level[v < lo ? 0 : v > hi ? top_level : v - lo];
        return pens.of(scale.entry(v));
      };
      if (block == 1 && out.bpp == 3) {
        // One output row per image row: the pens go straight into it.
        uint8_t* p = b->data + size_t(b->height - 1 - row0) * size_t(out.stride) + size_t(x_off + ox0) * 3;
        for (int ox = ox0; ox < ox1; ++ox, p += 3) std::memcpy(p, pen_at(ox), 3);
        continue;
      }
      for (int ox = ox0; ox < ox1; ++ox) row_pens[size_t(ox - ox0)] = pen_at(ox);
      for (int by = 0; by < block; ++by) {
        const int row = row0 + by;
        if (row < 0 || row >= b->height) continue;
        uint8_t* line = b->data + size_t(b->height - 1 - row) * size_t(out.stride);
        if (out.bpp == 3)
          write_row<3>(line, row_pens.data(), ox1 - ox0, x_off + ox0 * block, block, b->width);
        else
          write_row<1>(line, row_pens.data(), ox1 - ox0, x_off + ox0 * block, block, b->width);
      }
    }
  };
  // A live camera frame is painted in bands on the shared workers; the picture is the same for
  // any number of them.
  if (int64_t(ox1 - ox0) * block * int64_t(rows_out) * block >= kParallelSpreadPoints)
    u_parallel_bands(rows_out, kPaintBandRows, band);
  else
    band(0, rows_out);
}

bool window_inside(const datamat* m, const windowInfo* w) {
  return m && w && m->matrix && w->width > 0 && w->height > 0 && w->x >= m->window.x && w->y >= m->window.y &&
         w->x + w->width <= m->window.x + m->window.width && w->y + w->height <= m->window.y + m->window.height;
}

}  // namespace

void tg_map_to_buffer(const datamat* m, const windowInfo* w, int zoom, const tg_colors* colors,
                      const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off, uint8_t origin) {
  if (!gp_currentPalette() || !window_inside(m, w) || !t) return;
  auto** rows = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(w->height)));
  if (!rows) {
    tb_print_err(ERR_NO_MEM);
    return;
  }
  mt_get_data_rows(m, w, rows);
  paint(w->width, w->height, w, zoom, colors, t, b, x_off, y_off, origin, t->min_value, t->max_value,
        [&](int y) {
          return [row = rows[y]](int x, int64_t* v) {
            *v = row[x];
            return dm_valid(row[x]);
          };
        });
  dm_free(rows);
}

void tg_image_to_buffer(const tg_byte_image* img, const windowInfo* w, int zoom, const tg_colors* colors,
                        const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off, uint8_t origin) {
  if (!img || !img->rows || !w || !t || w->width <= 0 || w->height <= 0) return;
  const uint8_t no_data = img->no_data ? *img->no_data : 248;
  paint(w->width, w->height, w, zoom, colors, t, b, x_off, y_off, origin, t->min_value & 0xFF, t->max_value & 0xFF,
        [&](int y) {
          return [row = img->rows[y], flagged = img->has_no_data != 0, no_data](int x, int64_t* v) {
            const uint8_t p = row[x];
            *v = p;
            return !(flagged && p == no_data);
          };
        });
}

void tg_image_to_buffer(const tg_data_image* img, int zoom, const tg_colors* colors, const tg_color_table* t,
                        tg_smd_buffer* b) {
  if (!img || !img->rows || img->width <= 0 || img->height <= 0 || !t) return;
  const windowInfo w{0, 0, int16_t(img->width), int16_t(img->height)};
  auto level = [&](auto pixel) {
    paint(img->width, img->height, &w, zoom, colors, t, b, 0, 0, 1, t->min_value, t->max_value,
          [&](int y) {
            return [row = img->rows[y], pixel](int x, int64_t* v) {
              *v = pixel(row, x);
              return true;
            };
          });
  };
  if (img->elem_size == 2)
    level([](const uint8_t* row, int x) { return reinterpret_cast<const uint16_t*>(row)[x]; });
  else
    level([](const uint8_t* row, int x) { return row[x]; });
}

void tg_map_to_buffer_unzoomed(const datamat* m, const windowInfo* w, const tg_colors* colors,
                               const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off) {
  if (!m || !t) return;
  const windowInfo own = m->window;
  if (!window_inside(m, &own)) return;
  std::vector<int32_t*> rows(size_t(own.height));
  mt_get_data_rows(m, &own, rows.data());
  (void)w;
  paint(own.width, own.height, &own, 1, colors, t, b, x_off, y_off, 1, t->min_value, t->max_value,
        [&](int y) {
          return [row = rows[size_t(y)]](int x, int64_t* v) {
            *v = row[x];
            return *v < kTgNone;
          };
        });
}
