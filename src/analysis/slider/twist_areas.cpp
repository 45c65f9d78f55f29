/*
 * Places two test areas on each of two rail regions and writes them as extra bits into the region
 * map. rw_four_pt_twist_areas measures a region, derives the area size and the two centres from
 * its mean width, and passes them through rw_twist_area to the box or the circle routine. Those
 * fill the shape first and, when asked, draw its outline, which erases heights in the data map.
 * Positions are therefore measured on a copy of the region before its areas are drawn.
 */
#include "analysis/slider/twist_areas.h"

#include <algorithm>
#include <vector>

#include "analysis/slider/slider_regions.h"
#include "analysis/kernels/work_map.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/region/region_ops.h"

namespace {

bool inside(const datamat* d, int32_t r, int32_t c) {
  return r >= 0 && c >= 0 && r < d->window.height && c < d->window.width;
}

// The middle column (relative to the data) of the region's data in the rows of part.
int area_column(const datamat* region, const windowInfo& part, const windowInfo& data, int32_t* column) {
  SliderWorkMap rows(part);
  if (int err = dm_alloc_data(&rows.m)) return err;
  if (int err = mt_copy_window(region, &part, &rows.m, &part)) return err;
  // Shrinking leaves the extent of the data in these rows, whose middle is wanted. Data in columns
  // 100 to 140 with data.x = 20 gives column 100.
  if (int err = mt_shrink_to_data(&rows.m)) return err;
  *column = rows.m.window.x + rows.m.window.width / 2 - data.x;
  return NO_ERROR;
}

}  // namespace

void rw_mark_outline_point(datamat* data, shortmat* regions, int32_t row, int32_t column) {
  // There is no bounds check here; both callers test the point first.
  data->matrix[int64_t(row) * data->window.width + column] = kNoData;
  slider_code::code_at(regions, row, column) = int16_t(0x8000);
}

// a and b are the centre's column and row, c the side and e the slope in columns per row.
void rw_twist_box_at(datamat* data, int32_t a, int32_t b, int32_t c, int32_t code, shortmat* regions, double e,
                     int32_t show) {
  const int32_t h = data->window.height, w = data->window.width;
  // An odd side has a middle pixel: 10 becomes 11, with half = 5.
  if (c % 2 == 0) ++c;
  const int32_t half = c / 2;
  const int32_t r0 = std::max(b - c, 0), r1 = std::min(b + c, h - 1);
  const int32_t q0 = std::max(a - c, 0), q1 = std::min(a + c, w - 1);
  // A centre too far outside the map leaves an empty range, which must not reach the vector sizes
  // below.
  if (r1 < r0 || q1 < q0) return;
  std::vector<int32_t> left(size_t(r1 - r0 + 1)), right(left.size()), top(size_t(q1 - q0 + 1)), bottom(top.size());
  for (int32_t r = r0; r <= r1; ++r) {
    // The centre line in row r: with a = 50, b = 40 and e = 0.5, row 50 gives X = 55, and with
    // half = 5 the columns 51 to 59 lie strictly between the sides.
    const int32_t X = int32_t(e * r + a - e * b);
    left[size_t(r - r0)] = X - half;
    right[size_t(r - r0)] = X + half;
  }
  for (int32_t q = q0; q <= q1; ++q) {
    const int32_t Y = int32_t(-e * q + b + e * a);
    top[size_t(q - q0)] = Y - half;
    bottom[size_t(q - q0)] = Y + half;
  }
  // Or'ing keeps the bits already there: 130 with 512 becomes 642.
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t q = q0; q <= q1; ++q)
      if (left[size_t(r - r0)] < q && q < right[size_t(r - r0)] && top[size_t(q - q0)] < r && r < bottom[size_t(q - q0)])
        slider_code::code_at(regions, r, q) = int16_t(slider_code::code_at(regions, r, q) | code);
  if (show != 1) return;
  // A border point of the square, within rows 0 .. h - 2 and columns 0 .. w - 2.
  auto border = [&](int32_t r, int32_t q) {
    // The range tests must come first, since r and q index the side arrays below.
    if (r < 0 || q < 0 || r > h - 2 || q > w - 2 || r < r0 || r > r1 || q < q0 || q > q1) return;
    if (left[size_t(r - r0)] <= q && q <= right[size_t(r - r0)] && top[size_t(q - q0)] <= r && r <= bottom[size_t(q - q0)])
      rw_mark_outline_point(data, regions, r, q);
  };
  // Walking the columns draws the top and bottom sides; an upright left or right side would get
  // only its ends, so the rows are walked as well.
  for (int32_t q = q0; q <= q1; ++q) {
    border(top[size_t(q - q0)], q);
    border(bottom[size_t(q - q0)], q);
  }
  for (int32_t r = r0; r <= r1; ++r) {
    border(r, left[size_t(r - r0)]);
    border(r, right[size_t(r - r0)]);
  }
}

void rw_twist_circle_at(datamat* data, int32_t a, int32_t b, int32_t c, int32_t code, shortmat* regions,
                        int32_t show) {
  const int32_t h = data->window.height, w = data->window.width;
  const double q = double(c) * c / 4;
  // The search range is rounded up while the test uses the exact radius: c = 11 gives e = 6 and q
  // = 30.25, so an offset of 5 along an axis is in and 6 is out.
  const int32_t e = int32_t(c / 2.0 + 0.5);
  for (int32_t r = std::max(b - e, 0); r <= std::min(b + e, h - 1); ++r)
    for (int32_t k = std::max(a - e, 0); k <= std::min(a + e, w - 1); ++k)
      if (double(r - b) * (r - b) + double(k - a) * (k - a) < q) slider_code::code_at(regions, r, k) = int16_t(slider_code::code_at(regions, r, k) | code);
  if (show != 1) return;
  for (int32_t u = 0; u <= e; ++u) {
    // v is the first offset that reaches the radius, for example 4 for u = 3 and e = 5. Mirroring
    // the pair gives eight outline points.
    int32_t v = 0;
    while (v <= e && u * u + v * v < e * e) ++v;
    if (v > e) continue;
    const int32_t pts[8][2] = {{b + u, a + v}, {b + u, a - v}, {b - u, a + v}, {b - u, a - v},
                               {b + v, a + u}, {b + v, a - u}, {b - v, a + u}, {b - v, a - u}};
    for (const auto& p : pts)
      if (inside(data, p[0], p[1])) rw_mark_outline_point(data, regions, p[0], p[1]);
  }
}

void rw_twist_area(int32_t column, int32_t row, int32_t size, int32_t mode, int32_t code, shortmat* regions,
                   double angle, int32_t show, datamat* data) {
  switch (mode) {
    case 0:
    case 3: return;
    case 1: return rw_twist_box_at(data, column, row, size, code, regions, angle, show);
    case 2: return rw_twist_circle_at(data, column, row, size, code, regions, show);
    default: tb_printf("Cannot establish Four Pt Twist selction\n");
  }
}

int rw_four_pt_twist_areas(datamat* data, shortmat* regions, double angle, int32_t mode, int32_t show) {
  const windowInfo& dw = data->window;
  for (const int16_t k : {int16_t(130), int16_t(144)}) {
    windowInfo R{};
    if (int err = mt_find_region_window(regions, nullptr, k, 1, &R)) return err;
    SliderWorkMap region(R);
    if (int err = dm_alloc_data(&region.m)) return err;
    mt_fill(&region.m, kNoData);
    if (int err = mt_copy_region_data(data, nullptr, regions, k, 1, &region.m)) return err;
    sizeInfo size{};
    if (int err = mt_size_info(&region.m, nullptr, &size)) return err;
    // A mean width of 51 gives areas of size 30, set in by 10 from the region's ends.
    const int32_t g = int32_t(0.6 * size.avg_width), i = int32_t(0.2 * size.avg_width);
    const int32_t top = R.y - dw.y;
    // The cap keeps both end bands inside a short region.
    const int16_t band = int16_t(std::min<int32_t>(2 * g, R.height));
    const windowInfo first{R.x, R.y, R.width, band}, last{R.x, int16_t(R.y + R.height - band), R.width, band};
    int32_t c_top = 0, c_bottom = 0;
    // Each end gets its own middle column, so the areas follow a region that runs at a slant.
    if (int err = area_column(&region.m, first, dw, &c_top)) return err;
    if (int err = area_column(&region.m, last, dw, &c_bottom)) return err;
    // Half the size is added because the row is the centre: with g = 30 and i = 10 it lies 25 rows
    // below the region's top.
    rw_twist_area(c_top, top + i + g / 2, g, mode, 512, regions, angle, show, data);
    rw_twist_area(c_bottom, top + R.height - i - g / 2, g, mode, k == 130 ? 512 : 1024, regions, angle, show, data);
  }
  return NO_ERROR;
}
