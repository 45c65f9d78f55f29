// Painting maps and 8-bit images into plot buffers through a colour-index table. The painters
// clip to the buffer (a window placed partly outside it is painted where it lands inside), and a
// window outside the map is refused, so no caller mistake reaches memory outside either.
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "plots/tidegraph/tg_buffer.h"
#include "toolkit/platform/gp_palette.h"

namespace {

struct Target {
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

int entry_index(const tg_color_table* t, int64_t v, int64_t lo, int64_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  int64_t e = (v - lo) * t->count / (hi - lo + 1);
  return int(e < 0 ? 0 : e >= t->count ? t->count - 1 : e);
}

template <class Value>
void paint(int width, int height, const windowInfo* w, int zoom, const tg_colors* c, const tg_color_table* t,
           tg_smd_buffer* b, int x_off, int y_off, uint8_t origin, int64_t lo, int64_t hi, Value value) {
  if (!b || !b->data || !t || !t->entries || t->count <= 0 || !c || hi < lo) return;
  const Target out{b, tg_smd_row_bytes(b), tg_smd_pixel_bytes(b)};
  if (out.bpp == 0) return;
  const Pens pens(t, c->no_data_color, out.bpp);
  const int step = zoom <= -2 ? -zoom : 1, block = zoom >= 2 ? zoom : 1;
  if (origin != 1) {
    x_off += zoom >= 2 ? w->x * block : w->x / step;
    y_off += zoom >= 2 ? w->y * block : w->y / step;
  }
  for (int y = 0, oy = 0; y < height; y += step, ++oy) {
    for (int by = 0; by < block; ++by) {
      const int row = y_off + oy * block + by;
      if (row < 0 || row >= b->height) continue;
      uint8_t* line = b->data + size_t(b->height - 1 - row) * size_t(out.stride);
      for (int x = 0, ox = 0; x < width; x += step, ++ox) {
        int64_t v;
        const uint8_t* pen = pens.of(value(x, y, &v) ? entry_index(t, v, lo, hi) : t->count);
        for (int bx = 0; bx < block; ++bx) {
          const int col = x_off + ox * block + bx;
          if (col < 0 || col >= b->width) continue;
          uint8_t* p = line + size_t(col) * size_t(out.bpp);
          for (int k = 0; k < out.bpp; ++k) p[k] = pen[k];
        }
      }
    }
  }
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
        [&](int x, int y, int64_t* v) {
          *v = rows[y][x];
          return *v != kTgNone;
        });
  dm_free(rows);
}

void tg_image_to_buffer(const tg_byte_image* img, const windowInfo* w, int zoom, const tg_colors* colors,
                        const tg_color_table* t, tg_smd_buffer* b, int x_off, int y_off, uint8_t origin) {
  if (!img || !img->rows || !w || !t || w->width <= 0 || w->height <= 0) return;
  const uint8_t no_data = img->no_data ? *img->no_data : 248;
  paint(w->width, w->height, w, zoom, colors, t, b, x_off, y_off, origin, t->min_value & 0xFF, t->max_value & 0xFF,
        [&](int x, int y, int64_t* v) {
          const uint8_t p = img->rows[y][x];
          *v = p;
          return !(img->has_no_data && p == no_data);
        });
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
        [&](int x, int y, int64_t* v) {
          *v = rows[size_t(y)][x];
          return *v < kTgNone;
        });
}
