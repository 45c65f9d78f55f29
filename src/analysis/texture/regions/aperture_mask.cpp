#include "analysis/texture/regions/aperture_mask.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_rotate.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

constexpr uint8_t kInside = 2;
constexpr int32_t kPixels = 1;

// The mask takes the window, its storage cleared and its bits set to the aperture's.
int prepare(mask* mk, const windowInfo* w) {
  if (!mk || !w) return ERR_INVALID_PARAM;
  int err;
  if (!mk->matrix) {
    dm_init_mask(mk);
    mk->window = *w;
    err = dm_alloc_mask(mk);
  } else {
    err = dm_resize_mask(mk, w, 0);
  }
  if (err) return err;
  mt_fill_mask(mk, 0);
  mk->bits = kInside;
  return 0;
}

// Sizes and positions far beyond any window are held to a range where the conversions stay defined.
int clamped(double v) {
  if (!(v > -1e6)) return -1000000;
  return v < 1e6 ? int(v) : 1000000;
}

// The part of the rectangle inside the mask takes the value; a rectangle that misses is skipped.
void set_rect(mask* mk, int x, int y, int width, int height, uint8_t value) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return;
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return;
  const windowInfo r = {int16_t(x), int16_t(y), int16_t(width), int16_t(height)};
  windowInfo part;
  if (wn_intersect(&r, &mk->window, &part)) return;
  (void)mt_set_mask_window(mk, &part, value);  // part lies inside the mask by construction
}

}  // namespace

int mask_make_circle_aperture(mask* mk, const windowInfo* w, double cx, double cy, double inner_d, double outer_d,
                              int32_t units) {
  int err = prepare(mk, w);
  if (err) return err;
  const double side = w->width < w->height ? w->width : w->height;
  auto radius = [&](double d) { return d < 1 ? 0.0 : (units == kPixels ? d : side * d / 100) / 2; };
  if (inner_d < 1 && outer_d < 1) return 0;
  return mt_set_mask_ring(mk, nullptr, cx, cy, radius(inner_d), radius(outer_d), kInside);
}

int mask_make_rect_aperture(mask* mk, const windowInfo* w, double cx, double cy, double inner_w, double inner_h,
                            double outer_w, double outer_h, double angle, int32_t units) {
  int err = prepare(mk, w);
  if (err) return err;
  // A turned aperture is drawn upright into a square large enough to hold the window at any angle,
  // then turned and cut back to the window.
  mask square;
  dm_init_mask(&square);
  mask* target = mk;
  if (angle != 0) {
    const int side = int(1.42 * (w->width > w->height ? w->width : w->height));
    const int sx = w->x - (side - w->width) / 2, sy = w->y - (side - w->height) / 2;
    if (side > 32767 || sx < -32768 || sy < -32768) return ERR_PARAM_OUT_OF_RANGE;
    square.window = {int16_t(sx), int16_t(sy), int16_t(side), int16_t(side)};
    if ((err = dm_alloc_mask(&square))) return err;
    mt_fill_mask(&square, 0);
    square.bits = kInside;
    target = &square;
  }
  const bool percent = units != kPixels;
  if (outer_w >= 1 && outer_h >= 1) {
    if (percent) {
      outer_w = w->width * outer_w / 100;
      outer_h = w->height * outer_h / 100;
    }
    set_rect(target, clamped(std::floor(cx - outer_w / 2 + 0.5)), clamped(std::floor(cy - outer_h / 2 + 0.5)),
             clamped(outer_w), clamped(outer_h), kInside);
  }
  if (inner_w >= 1 && inner_h >= 1) {
    if (percent) {
      inner_w = w->width * inner_w / 100;
      inner_h = w->height * inner_h / 100;
    }
    set_rect(target, clamped(std::floor(cx - inner_w / 2)), clamped(std::floor(cy - inner_h / 2)), clamped(inner_w),
             clamped(inner_h), 0);
  }
  if (target == mk) return 0;

  // The drawn square as a map (1 inside, no data outside), turned about the centre.
  datamat turned;
  dm_init_data(&turned);
  turned.window = square.window;
  err = dm_alloc_data(&turned);
  if (!err) {
    const windowInfo& sw = square.window;
    for (int y = 0; y < sw.height; ++y)
      for (int x = 0; x < sw.width; ++x) {
        const uint8_t b = *mt_mask_elem(&square, int16_t(sw.x + x), int16_t(sw.y + y));
        turned.matrix[int64_t(y) * sw.width + x] = (b & kInside) ? 1 : kNoData;
      }
    double rx = cx, ry = cy;
    err = mt_rotate_by_angle(&turned, nullptr, &rx, &ry, angle, 0);
  }
  if (!err) err = mt_set_mask_window(mk, nullptr, kInside);
  if (!err) err = mt_clear_mask_where_invalid(&turned, mk);
  dm_free_data(&turned);
  dm_free_mask(&square);
  return err;
}
