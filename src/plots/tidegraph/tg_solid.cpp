#include "plots/tidegraph/tg_solid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "plots/tidegraph/tg_buffer.h"
#include "toolkit/platform/gp_palette.h"

namespace {

// Working maps of cols x rows, one block from the allocation hook: heights first, then levels.
struct Work {
  int32_t* block = nullptr;
  int cols = 0, rows = 0;
  int32_t* height(int r) const { return block + int64_t(r) * cols; }
  int32_t* level(int r) const { return block + (int64_t(rows) + r) * cols; }
  int alloc(int c, int r) {
    cols = c, rows = r;
    const uint64_t bytes = uint64_t(c) * uint64_t(r) * 2 * sizeof(int32_t);
    block = bytes ? static_cast<int32_t*>(dm_alloc(size_t(bytes))) : nullptr;
    return block ? 0 : ERR_NO_MEM;
  }
  ~Work() {
    if (block) dm_free(block);
  }
};

// The map's values into the first columns of the height rows; the rest without data.
void copy_map(const datamat* m, Work& w) {
  std::vector<int32_t*> src(size_t(m->window.height));
  mt_get_data_rows(m, &m->window, src.data());
  for (int r = 0; r < w.rows; ++r) {
    int32_t* h = w.height(r);
    std::memcpy(h, src[size_t(r)], size_t(m->window.width) * sizeof(int32_t));
    for (int c = m->window.width; c < w.cols; ++c) h[c] = kTgNone;
  }
}

// Heights with data to 0..1024 (in 64 bits: no overflow over the whole 32-bit range); answers
// false when no value has data.
bool normalise(Work& w, int cols) {
  int32_t lo = 0, hi = 0;
  bool any = false;
  for (int r = 0; r < w.rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int32_t v = w.height(r)[c];
      if (!tg_has_data(v)) continue;
      if (!any || v < lo) lo = v;
      if (!any || v > hi) hi = v;
      any = true;
    }
  if (!any) return false;
  int64_t half = (int64_t(hi) - lo) / 2;
  if (half == 0) half = 1;
  for (int r = 0; r < w.rows; ++r)
    for (int c = 0; c < cols; ++c) {
      int32_t& v = w.height(r)[c];
      if (tg_has_data(v)) v = int32_t((int64_t(v) - lo) * 512 / half);
    }
  return true;
}

// Slope levels of the interior points whose four neighbours and themselves have data, counted
// into the histogram; every other point gets no level.
void slope_levels(Work& w, int cols, int64_t* histogram) {
  for (int r = 0; r < w.rows; ++r) {
    int32_t* lv = w.level(r);
    for (int c = 0; c < w.cols; ++c) lv[c] = kTgNone;
    if (r == 0 || r == w.rows - 1) continue;
    const int32_t *up = w.height(r - 1), *mid = w.height(r), *down = w.height(r + 1);
    for (int c = 1; c + 1 < cols; ++c) {
      if (!tg_has_data(mid[c]) || !tg_has_data(mid[c - 1]) || !tg_has_data(mid[c + 1]) || !tg_has_data(up[c]) ||
          !tg_has_data(down[c]))
        continue;
      const double dx = double(mid[c - 1]) - mid[c + 1], dy = double(up[c]) - down[c];
      long level = std::lround(std::sqrt(16 * (dx * dx + dy * dy)));
      if (level > kTgSlopeLevels - 1) level = kTgSlopeLevels - 1;
      lv[c] = int32_t(level);
      ++histogram[level];
    }
  }
}

int check_abort() { return tb_check_abort(nullptr) ? ERR_TIDEGRAPH_ABORTED : 0; }

// Core errors by their name, the library's own through its texts.
void print_failure(int err) {
  if (err > 0 && err < ERR_COUNT)
    tb_print_err(err);
  else
    tg_print_error(err);
}

}  // namespace

void tg_solid_shading(const int64_t histogram[kTgSlopeLevels], const tg_color_table* table,
                      int32_t shade[kTgSlopeLevels]) {
  const int n = table->count;
  const int32_t* e = table->entries;
  int64_t total = 0;
  for (int l = 0; l < kTgSlopeLevels; ++l) total += histogram[l];
  // j: the steepest 0.5 % of the points start at level j.
  const int64_t steep = int64_t(0.005 * double(total));
  int j = 0;
  for (int64_t above = 0, l = kTgSlopeLevels - 1; l >= 0; --l) {
    above += histogram[l];
    if (above > steep) {
      j = int(l);
      break;
    }
  }
  // k: the level below which lie more than c / n of the points.
  const int c = int(0.7071 * n + 1);
  const int64_t d = int64_t(c) * total / n;
  int k = 0;
  for (int64_t below = 0, l = 0; l < kTgSlopeLevels; ++l) {
    below += histogram[l];
    if (below > d) {
      k = int(l);
      break;
    }
  }
  for (int l = 0; l < kTgSlopeLevels; ++l) shade[l] = e[0];
  auto* breaks = static_cast<double*>(std::malloc(sizeof(double) * size_t(n)));
  if (!breaks) {
    // Without the breakpoints the relief cannot be shaded: every level shows as flat.
    for (int l = 0; l <= j; ++l) shade[l] = e[n - 1];
    return;
  }
  // Written as a ratio of tangents so that the breakpoint of entry c is exactly k.
  const double at_c = std::tan(std::asin(double(c) / n));
  for (int m = 0; m < n; ++m) breaks[m] = k * (std::tan(std::asin(double(m) / n)) / at_c);
  breaks[n - 1] = j;
  for (int l = 0, m = 0; l <= j; ++l) {
    while (m < n - 1 && l > breaks[m]) ++m;
    shade[l] = e[n - 1 - m];
  }
  std::free(breaks);
}

void tg_plot_solid(const datamat* map, tg_smd_buffer* buffer, int zoom, int x_off, int y_off, uint8_t origin,
                   const tg_color_table* table, int32_t no_data_color) {
  if (!map || !map->matrix || map->window.width <= 0 || map->window.height <= 0 || !buffer || !buffer->data ||
      !tg_table_usable(table)) {
    print_failure(ERR_BAD_PARAM);
    return;
  }
  Work w;
  if (int err = w.alloc(map->window.width, map->window.height)) {
    print_failure(err);
    return;
  }
  copy_map(map, w);
  std::vector<int64_t> histogram(kTgSlopeLevels, 0);
  normalise(w, w.cols);
  slope_levels(w, w.cols, histogram.data());
  std::vector<int32_t> shade(kTgSlopeLevels);
  tg_solid_shading(histogram.data(), table, shade.data());
  // The level map painted through a table whose entry v is the shade of level v.
  const tg_color_table by_level{kTgSlopeLevels - 1, 0, kTgNone, kTgNone, kTgSlopeLevels, 0, shade.data()};
  tg_colors colors{};
  colors.no_data_color = no_data_color;
  const datamat levels{int32_t(w.cols) * w.rows, map->window, w.level(0), nullptr};
  tg_map_to_buffer(&levels, &map->window, zoom, &colors, &by_level, buffer, x_off, y_off, origin);
}

namespace {

// Oblique screen row of a point of map row r with normalised height h, upward from the bottom.
int screen_row(int rows, int32_t h, int r) { return (rows + h / 8 - r - 1) / 2; }

// Pixel bytes of a colour index on the buffer.
void pen_of(int32_t color, int bpp, uint8_t* out) {
  if (bpp == 1) {
    out[0] = uint8_t(color);
    return;
  }
  uint8_t r = 0, g = 0, b = 0;
  (void)gp_getRGB(color, &r, &g, &b);
  out[0] = b, out[1] = g, out[2] = r;
}

int plot_oblique(const datamat* map, tg_smd_buffer* b, const tg_color_table* table, int32_t background) {
  const int C = map->window.width, R = map->window.height;
  const int W = int(1.3 * C);
  Work w;
  if (int err = w.alloc(W, R)) return err;
  copy_map(map, w);
  if (int err = check_abort()) return err;
  if (!normalise(w, C)) return 0;
  if (int err = check_abort()) return err;

  // The drawing spans screen rows first..last; it covers e + 1 rows of the buffer.
  int first = 0, last = 0;
  bool any = false;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      const int32_t h = w.height(r)[c];
      if (!tg_has_data(h)) continue;
      const int y = screen_row(R, h, r);
      if (!any || y < first) first = y;
      if (!any || y > last) last = y;
      any = true;
    }
  const int e = last - first;
  if (b->height <= e || b->width < W) return ERR_CANT_CALCULATE;
  const int v_off = (b->height - e) / 2 - first, h_off = (b->width - W) / 2;

  std::vector<int64_t> histogram(kTgSlopeLevels, 0);
  slope_levels(w, C, histogram.data());
  if (int err = check_abort()) return err;
  std::vector<int32_t> shade(kTgSlopeLevels);
  tg_solid_shading(histogram.data(), table, shade.data());
  if (int err = check_abort()) return err;

  // Shear: row r moves right by (W - C)(R - 1 - r)/(R - 1), so the first row moves exactly W - C.
  for (int r = R - 1; r >= 0; --r) {
    const int shift = R > 1 ? int(int64_t(W - C) * (R - 1 - r) / (R - 1)) : 0;
    int32_t *h = w.height(r), *lv = w.level(r);
    for (int c = W - 1; c >= 0; --c) {
      h[c] = c >= shift ? h[c - shift] : kTgNone;
      lv[c] = c >= shift ? lv[c - shift] : kTgNone;
    }
    for (int c = 0; c < W; ++c)
      if (!tg_has_data(lv[c])) h[c] = kTgNone;
  }

  const int bpp = tg_smd_pixel_bytes(b), stride = tg_smd_row_bytes(b);
  std::vector<uint8_t> pens(size_t(kTgSlopeLevels) * size_t(bpp));
  for (int l = 0; l < kTgSlopeLevels; ++l) pen_of(shade[size_t(l)], bpp, &pens[size_t(l) * size_t(bpp)]);
  uint8_t bg[3] = {0, 0, 0};
  pen_of(background, bpp, bg);
  // Front rows first: a pixel already painted by a nearer row stays. Each column is filled on its
  // own; walking the rows across all columns keeps the working maps in row order.
  std::vector<int> prev_y(size_t(W), 0);
  std::vector<uint8_t> prev(size_t(W), 0);
  for (int r = R - 1; r >= 0; --r) {
    const int32_t *h = w.height(r), *lv = w.level(r);
    for (int x = 0; x < W; ++x) {
      if (!tg_has_data(h[x])) {
        prev[size_t(x)] = 0;
        continue;
      }
      const int y = screen_row(R, h[x], r) + v_off, col = x + h_off;
      if (prev[size_t(x)] && col >= 0 && col < b->width) {
        const uint8_t* pen = &pens[size_t(lv[x]) * size_t(bpp)];
        const int py = prev_y[size_t(x)];
        const int y0 = std::max(std::min(y, py), 0), y1 = std::min(std::max(y, py), b->height - 1);
        uint8_t* p = y0 <= y1 ? b->data + int64_t(y0) * stride + int64_t(col) * bpp : nullptr;
        if (p && bpp == 1) {
          for (int row = y0; row <= y1; ++row, p += stride)
            if (*p == bg[0]) *p = pen[0];
        } else if (p) {
          for (int row = y0; row <= y1; ++row, p += stride)
            if (p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2]) p[0] = pen[0], p[1] = pen[1], p[2] = pen[2];
        }
      }
      prev[size_t(x)] = 1;
      prev_y[size_t(x)] = y;
    }
  }
  return 0;
}

}  // namespace

void tg_plot_solid_oblique(const datamat* map, tg_smd_buffer* buffer, const tg_color_table* table,
                           int32_t background) {
  int err = ERR_BAD_PARAM;
  if (map && map->matrix && map->window.width > 0 && map->window.height > 0 && buffer && buffer->data &&
      tg_smd_pixel_bytes(buffer) > 0 && tg_table_usable(table))
    err = plot_oblique(map, buffer, table, background);
  if (err) print_failure(err);
}
