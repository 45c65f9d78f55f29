/*
 * Draws a height map as filled quadrilaterals in painter's order, so that near ones cover far ones
 * through drawing order alone. The state shared between the steps is the device's model matrix:
 * tg_view_octant replaces it with the rotation and picks a box corner, then tg_do_plot_3d puts
 * centring and height scaling in front. That corner, the octant, steers the walk over the mesh,
 * the faces that get the grid and the edges redrawn on top. tg_init_plot_3d prepares the device
 * and the colour table beforehand. The wire house of the rotation echo has its own setup and draw
 * pair, with a perspective matrix.
 */
#include "plots/tidegraph/tg_plot3d.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"

namespace {


float radians(float degrees) { return float(degrees * std::numbers::pi / 180); }

// The matrix added last acts on a point first, so callers build their chain backwards, from the
// view towards the map's own coordinates.
void put_in_front(int dev, const float m[16]) { concat_matrix(dev, m, kConcatBefore); }

// The view rotation: x about the kernel's X, the map's z (height, the kernel's Y) about Y, the
// map's y about Z.
void set_rotation(int dev, float x_rot, float y_rot, float z_rot) {
  float m[16];
  tg_matrix_rotate('X', radians(x_rot), m);
  // Replacing drops whatever an earlier plot left in the model matrix; the two later turns are put
  // in front, so a point turns about Z, then Y, then X.
  concat_matrix(dev, m, kConcatReplace);
  tg_matrix_rotate('Y', radians(z_rot), m);
  put_in_front(dev, m);
  tg_matrix_rotate('Z', radians(y_rot), m);
  put_in_front(dev, m);
}

void line3(int dev, float x0, float y0, float z0, float x1, float y1, float z1) {
  move3d(dev, x0, y0, z0);
  draw3d(dev, x1, y1, z1);
}

// The plot's box in map units: x runs over 0..C, z over 0..R and height over lo..hi, unscaled
// because the model matrix does the scaling. The octant numbering must match the corners table in
// tg_view_octant.
struct PlotBox {
  float C, R, lo, hi;
  int octant;
  // The octant's corner: x, height and z of the box corner nearest the back.
  float cx() const { return octant == 2 || octant == 3 || octant == 6 || octant == 7 ? C : 0; }
  float cy() const { return octant == 3 || octant == 4 || octant == 7 || octant == 8 ? hi : lo; }
  float cz() const { return octant >= 5 ? R : 0; }
};

// The grid lies on the three faces that do not touch the octant's corner, so xp, yp and zp are the
// opposites of cx, cy and cz. For octant 1, whose corner is (0, lo, 0), they are C, hi and R.
void back_grid(int dev, const PlotBox& b, int color) {
  line_color_index(dev, color);
  const float xp = (b.octant == 1 || b.octant == 4 || b.octant == 5 || b.octant == 8) ? b.C : 0;
  const float yp = (b.octant == 1 || b.octant == 2 || b.octant == 5 || b.octant == 6) ? b.hi : b.lo;
  const float zp = b.octant <= 4 ? b.R : 0;
  // Nine lines cut the height into tenths: with lo 0 and hi 100 they lie at 10 to 90. The ends are
  // left out because box_edges draws them.
  for (int i = 1; i <= 9; ++i) {
    const float h = b.lo + float(i) * (b.hi - b.lo) / 10;
    line3(dev, xp, h, 0, xp, h, b.R);
    line3(dev, 0, h, zp, b.C, h, zp);
  }
  for (int i = 1; i <= 4; ++i) {
    const float z = float(i) * b.R / 5, x = float(i) * b.C / 5;
    line3(dev, xp, b.lo, z, xp, b.hi, z);
    line3(dev, x, yp, 0, x, yp, b.R);
    line3(dev, 0, yp, z, b.C, yp, z);
    line3(dev, x, b.lo, zp, x, b.hi, zp);
  }
}

void box_edges(int dev, const PlotBox& b, int color) {
  line_color_index(dev, color);
  for (float h : {b.lo, b.hi}) {
    move3d(dev, 0, h, 0);
    draw3d(dev, b.C, h, 0);
    draw3d(dev, b.C, h, b.R);
    draw3d(dev, 0, h, b.R);
    draw3d(dev, 0, h, 0);
  }
  for (float x : {0.f, b.C})
    for (float z : {0.f, b.R}) line3(dev, x, b.lo, z, x, b.hi, z);
  flush_buffer(dev);
}

// The three box edges that meet in the octant's corner, one along each axis.
void front_edges(int dev, const PlotBox& b, int color) {
  line_color_index(dev, color);
  const float x = b.cx(), y = b.cy(), z = b.cz();
  line3(dev, x, b.lo, z, x, b.hi, z);
  line3(dev, 0, y, z, b.C, y, z);
  line3(dev, x, y, 0, x, y, b.R);
}

// Walks the quadrilaterals (rows x cols of them) from the side opposite the octant's corner to the
// corner itself; after every outer step whose index is not a multiple of 4, `outer_done` may stop
// the walk (true = stop).
template <class Quad, class OuterDone>
bool walk(int octant, int rows, int cols, Quad quad, OuterDone outer_done) {
  // The choice of outer loop and both directions depend on the corner's x and z only, so octants
  // that differ just in height (1 and 4, 2 and 3, 5 and 8, 6 and 7) share an order.
  const bool rows_outer = octant == 1 || octant == 4 || octant == 6 || octant == 7;
  bool outer_up, inner_up;
  switch (octant) {
    case 2:
    case 3: outer_up = true, inner_up = false; break;  // columns up, rows down
    case 5:
    case 8: outer_up = false, inner_up = true; break;  // columns down, rows up
    case 6:
    case 7: outer_up = true, inner_up = true; break;  // rows up, columns up
    default: outer_up = false, inner_up = false; break;  // rows down, columns down
  }
  const int n_outer = rows_outer ? rows : cols, n_inner = rows_outer ? cols : rows;
  for (int i = 0; i < n_outer; ++i) {
    const int o = outer_up ? i : n_outer - 1 - i;
    for (int j = 0; j < n_inner; ++j) {
      const int in = inner_up ? j : n_inner - 1 - j;
      if (rows_outer)
        quad(o, in);
      else
        quad(in, o);
    }
    if (i % 4 != 0 && outer_done()) return false;
  }
  return true;
}

// The table is checked before the type is looked at, so even a type 0 mesh, which takes no colour
// from it, needs a valid one. A map with a single row or column passes but yields no
// quadrilaterals.
int mesh(int dev, const datamat* map, int octant, int type, const tg_color_table* t) {
  if (!t || !t->entries || t->count <= 0 || t->max_value <= t->min_value) return ERR_BAD_PARAMETER;
  const windowInfo w = map->window;
  const int C = w.width, R = w.height;
  if (R <= 0 || C <= 0) return 0;
  auto** rows = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(R)));
  if (!rows) return ERR_NO_MEM;
  mt_get_data_rows(map, &w, rows);
  // Row 0 of the mesh is the last row that mt_get_data_rows delivers; reversing the pointers flips
  // the map without touching its data.
  for (int i = 0, j = R - 1; i < j; ++i, --j) std::swap(rows[i], rows[j]);
  int last_entry = -1;
  // The 1 keeps max_value inside the last entry, and 64 bits keep a wide range from overflowing.
  // With min 0, max 99 and 10 entries the span is 100: a mean of 55 gives entry 5, and 99 gives
  // entry 9.
  const int64_t span = int64_t(t->max_value) - t->min_value + 1;
  auto quad = [&](int r, int c) {
    const int32_t a = rows[r][c], b = rows[r][c + 1], cc = rows[r + 1][c + 1], d = rows[r + 1][c];
    // One corner without data drops the whole quadrilateral and leaves a hole, since its mean and
    // shape would be meaningless.
    if (a >= kTgNone || b >= kTgNone || cc >= kTgNone || d >= kTgNone) return;
    if (type != 0) {
      const int64_t m = (int64_t(a) + b + cc + d) / 4;
      int64_t e = (m - t->min_value) * t->count / span;
      // Heights outside the table's range take the first or last entry, as the table need not
      // cover the whole map.
      e = e < 0 ? 0 : e >= t->count ? t->count - 1 : e;
      // The device is told only when the entry changes; last_entry starts at -1, so the first
      // coloured quadrilateral sets it too.
      if (e != last_entry) perimeter_color_index(dev, t->entries[e]);
      last_entry = int(e);
    }
    const float fc = float(c), fr = float(r);
    const float q[12] = {fc, float(a), fr, fc + 1, float(b), fr, fc + 1, float(cc), fr + 1, fc, float(d), fr + 1};
    polygon3d(dev, q, 4, 0);
  };
  const bool done = walk(octant, R - 1, C - 1, quad, [] { return tb_check_abort(nullptr) != 0; });
  dm_free(rows);
  return done ? 0 : ERR_TIDEGRAPH_ABORTED;
}

}  // namespace

void tg_matrix_identity(float m[16]) {
  std::memset(m, 0, sizeof(float) * 16);
  m[0] = m[5] = m[10] = m[15] = 1;
}

void tg_matrix_scale(float sx, float sy, float sz, float m[16]) {
  tg_matrix_identity(m);
  m[0] = sx, m[5] = sy, m[10] = sz;
}

void tg_matrix_translate(float tx, float ty, float tz, float m[16]) {
  tg_matrix_identity(m);
  m[12] = tx, m[13] = ty, m[14] = tz;
}

// The angle is in radians. With row vectors a positive quarter turn about Z takes +x to -y; an
// unknown axis letter leaves the identity.
void tg_matrix_rotate(char axis, float angle, float m[16]) {
  tg_matrix_identity(m);
  const float c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 'X':
    case 'x': m[5] = c, m[6] = -s, m[9] = s, m[10] = c; break;
    case 'Y':
    case 'y': m[0] = c, m[2] = s, m[8] = -s, m[10] = c; break;
    case 'Z':
    case 'z': m[0] = c, m[1] = -s, m[4] = s, m[5] = c; break;
    default: break;
  }
}

// Fills the fourth column, so a point's w becomes x/a + y/b + z/c + w; a, b and c must not be
// zero. Clearing m[10] flattens the resulting z to 0.
void tg_matrix_perspective(float a, float b, float c, float w, float m[16]) {
  tg_matrix_identity(m);
  m[3] = 1 / a, m[7] = 1 / b, m[11] = 1 / c, m[10] = 0, m[15] = w;
}

// Picks the first point of each n x n block without averaging, and drops an incomplete block at
// the end: width 10 with n 3 keeps columns 0, 3 and 6. dst is overwritten without freeing, so it
// must not own data on entry.
int tg_sample_data(const datamat* src, datamat* dst, int n) {
  if (!src || !dst || n < 1) return ERR_PARAM_OUT_OF_RANGE;
  const windowInfo sw = src->window;
  dst->size = 0;
  dst->window = windowInfo{sw.x, sw.y, int16_t(sw.width / n), int16_t(sw.height / n)};
  dst->matrix = nullptr;
  dst->rows = nullptr;
  // Fewer than two points in a direction cannot form a quadrilateral.
  if (dst->window.width < 2 || dst->window.height < 2) return ERR_PARAM_OUT_OF_RANGE;
  auto** srows = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(sw.height)));
  auto** drows = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(dst->window.height)));
  int err = srows && drows ? 0 : ERR_NO_MEM;
  if (!err) err = dm_alloc_data(dst);
  if (!err) {
    mt_get_data_rows(src, &sw, srows);
    mt_get_data_rows(dst, &dst->window, drows);
    for (int i = 0; i < dst->window.height; ++i)
      for (int j = 0; j < dst->window.width; ++j) drows[i][j] = srows[i * n][j * n];
  }
  if (srows) dm_free(srows);
  if (drows) dm_free(drows);
  return err;
}

int tg_init_plot_3d(int dev, int size, int set, const tg_colors* c, tg_color_table* t) {
  if (int err = tg_make_simple_color_table(set, c, t, 0)) return err;
  mapping_mode(dev, 1);
  // The extent depends on size alone, so turning the plot does not change its scale; size 240
  // gives about 173.2 on either side of the centre.
  const float e = float(std::sqrt(3.0 * double(size) * size) / 2.4);
  vdc_extent(dev, -e, -e, -e, e, e, e);
  clip_indicator(dev, 2);
  drawing_mode(dev, 3);
  background_color_index(dev, c->plot_background);
  line_color_index(dev, c->axis_color);
  line_type(dev, 0);
  marker_color_index(dev, c->axis_color);
  fill_color_index(dev, c->fill_color);
  perimeter_color_index(dev, c->data_color);
  clear_control(dev, 1);
  return 0;
}

int tg_view_octant(int dev, float x_rot, float y_rot, float z_rot) {
  static const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  set_rotation(dev, x_rot, y_rot, z_rot);
  // No corner of the turned cube can reach 2, as its distance from the centre is the root of 3,
  // about 1.73. On a tie the lower octant stays.
  float best = 2;
  int octant = 1;
  for (int k = 0; k < 8; ++k) {
    float z = 0;
    transform_point(dev, kTransformModel, corners[k][0], corners[k][1], corners[k][2], nullptr, nullptr, &z);
    if (z < best) best = z, octant = k + 1;
  }
  return octant;
}

// Here rows and cols count quadrilaterals, not map points, and out needs room for 2 * rows * cols
// numbers. Octant 1 with 2 x 2 gives (1,1), (1,0), (0,1), (0,0).
void tg_mesh_order(int octant, int rows, int cols, int32_t* out) {
  walk(
      octant, rows, cols, [&](int r, int c) { *out++ = r, *out++ = c; }, [] { return false; });
}

int tg_do_plot_3d(int dev, const datamat* map, float x_rot, float y_rot, float z_rot, int32_t max, int32_t min,
                  float mag, int type, uint8_t box, const tg_colors* c, const tg_color_table* t) {
  // Requiring min < max keeps the division by range below valid, and the negated test on mag also
  // rejects NaN.
  if (!map || !c || min >= max || !(mag >= 0 && mag <= 1) || type < 0 || type > 3) return ERR_BAD_PARAMETER;
  if (type == 0) perimeter_color_index(dev, c->data_color);
  interior_style(dev, 1, 1);
  const int C = map->window.width, R = map->window.height, T = C > R ? C : R;
  const double range = double(max) - min;
  // Scales heights so that the full range spans mag times the longer map side: 200 x 100 points,
  // range 1000 and mag 0.5 give u = 0.1, a box 100 units high.
  const float u = float(mag * T / range);
  const int octant = tg_view_octant(dev, x_rot, y_rot, z_rot);
  float m[16];
  // The height offset is multiplied by u because the scale, put in front next, acts on points
  // before this shift.
  tg_matrix_translate(-float(C) / 2, -u * float(min + range / 2), -float(R) / 2, m);
  put_in_front(dev, m);
  tg_matrix_scale(1, u, 1, m);
  put_in_front(dev, m);
  clear_view_surface(dev);
  const PlotBox b{float(C), float(R), float(min), float(max), octant};
  if (box) {
    back_grid(dev, b, c->grid_color);
    box_edges(dev, b, c->box_color);
    front_edges(dev, b, c->axis_color);
  }
  if (type == 0) perimeter_color_index(dev, c->data_color);
  const int err = mesh(dev, map, octant, type, t);
  if (err) {
    // The error path must drop the matrices too, or they would stay on the device after an aborted
    // plot.
    pop_matrix_all(dev);
    return err;
  }
  // The filled mesh may have covered these edges, so they are drawn again, while the model matrix
  // is still in place.
  if (box) front_edges(dev, b, c->axis_color);
  pop_matrix_all(dev);
  flush_buffer(dev);
  return 0;
}

void tg_echo_3d_setup(int dev, const tg_colors* c) {
  mapping_mode(dev, 1);
  vdc_extent(dev, -1.7f, -1.7f, -1.7f, 1.7f, 1.7f, 1.7f);
  clip_indicator(dev, 3);
  drawing_mode(dev, 3);
  line_type(dev, 0);
  background_color_index(dev, c->plot_background);
  line_color_index(dev, c->axis_color);
  fill_color_index(dev, c->grid_color);
  interior_style(dev, 1, 0);
  clear_control(dev, 1);
}

// Starts from a replaced matrix, so repeated calls do not add up their turns, and uses the
// rotation order of set_rotation so that the house turns as the plot does.
void tg_echo_3d_draw(int dev, float x_rot, float y_rot, float z_rot) {
  // Each point is x, y, z and a flag: 0 starts a new stroke and 1 draws on from the last point,
  // which lets walls hold four separate uprights.
  static const float floor_[] = {-1, -1, -1, 0, -1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1, 1, -1, -1, -1, 1};
  static const float walls[] = {1,  -1, -1, 0, 1,  0.4f, -1, 1, -1, -1, -1, 0, -1, 0.4f, -1, 1,
                                1,  -1, 1,  0, 1,  0.4f, 1,  1, -1, -1, 1,  0, -1, 0.4f, 1,  1};
  static const float window[] = {1, 0.2f, -0.2f, 0, 1, 0.2f, 0.2f, 1, 1, -0.2f, 0.2f, 1,
                                 1, -0.2f, -0.2f, 1, 1, 0.2f, -0.2f, 1};
  static const float door[] = {0.3f,  -1, -1, 0, 0.3f, -0.2f, -1, 1, -0.3f, -0.2f, -1, 1,
                               -0.3f, -1, -1, 1, 0.3f, -1,    -1, 1};
  static const float roof_l[] = {0, 1, -1, 0, -1, 0.4f, -1, 1, -1, 0.4f, 1, 1, 0, 1, 1, 1, 0, 1, -1, 1};
  static const float roof_r[] = {0, 1, -1, 0, 1, 0.4f, -1, 1, 1, 0.4f, 1, 1, 0, 1, 1, 1, 0, 1, -1, 1};
  float m[16];
  tg_matrix_perspective(1e9f, 1e9f, 5, 1, m);
  concat_matrix(dev, m, kConcatReplace);
  tg_matrix_scale(4, 4, 4, m);
  put_in_front(dev, m);
  // Moves the house away from the eye before the scaling by 4, which keeps w positive. For z = 0 w
  // is 4 * 5 / 5 + 1 = 5, so x = 1 lands at 0.8; for z = -1 w is 4.2 and it lands at about 0.95.
  tg_matrix_translate(0, 0, 5, m);
  put_in_front(dev, m);
  tg_matrix_rotate('X', radians(x_rot), m);
  put_in_front(dev, m);
  tg_matrix_rotate('Y', radians(z_rot), m);
  put_in_front(dev, m);
  tg_matrix_rotate('Z', radians(y_rot), m);
  put_in_front(dev, m);
  clear_view_surface(dev);
  polyline3d(dev, floor_, 5, 1);
  polyline3d(dev, walls, 8, 1);
  polyline3d(dev, window, 5, 1);
  polyline3d(dev, door, 5, 1);
  polyline3d(dev, roof_l, 5, 1);
  polyline3d(dev, roof_r, 5, 1);
  flush_buffer(dev);
}
