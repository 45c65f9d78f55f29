/*
 * Turns a map window into lines and filled cells, sent to a device or collected in a list.
 * Geometry fixes where rows and heights land, Plot walks the reversed rows and decides what is
 * visible, and Pen passes on the resulting steps. The drawing and the tracing entry points share
 * Plot::run, so both go through the same visibility and colour decisions. Profiles are processed
 * from front to back, because the horizons that hide a row are built from the rows before it. The
 * colour tables have to be filled before either entry point is called; tg_init_plot_oblique does
 * that and prepares the device.
 */
#include "plots/tidegraph/tg_oblique.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"

namespace {

// A remembered colour that no index equals: the next colour is issued whatever it is.
constexpr int32_t kUnknownColor = INT32_MIN;
// For these types the pen only moves where a profile falls below the lower horizon, so no
// underside is drawn.
bool hides_underside(int type) { return type == 1 || type == 3 || type == 4; }

// The plot's geometry in the device's virtual coordinates.
struct Geometry {
  // C and R are the window's columns and rows, and t is the number of profiles: R = 10 gives 4,
  // from rows 0, 3, 6 and 9. The index 3 * i therefore stays below R for every i < t. The size s
  // is the larger of C and 3 * t, and the other lengths are scaled from it.
  int C, R, t, s;
  double f, ys, k, c0;
  Geometry(int cols, int rows, int32_t low, int32_t high, int type) : C(cols), R(rows) {
    t = (R - 1) / 3 + 1;
    s = C > 3 * t ? C : 3 * t;
    const bool floor = type == 2 || type == 3;
    f = floor ? 0.5 : 0.25;
    ys = floor ? 1 : 1.5;
    // Height of one data unit. The subtraction is done in 64 bits because high - low can exceed an
    // int32_t, and the + 1 keeps the divisor above zero when high equals low.
    k = s * f / (double(int64_t(high) - low) + 1);
    c0 = R == C ? 0 : R < C ? (s - 3.0 * t) / 6 : (s - double(C)) / 2;
  }
  double x0() const { return c0; }
  double x1() const { return c0 + C - 1; }
  double xb0() const { return c0 + t - 1; }
  double xb1() const { return x1() + t - 1; }
  double yb() const { return (t - 1) * ys; }
};

// Height above a row's base: values above the range at the top, below it at the base.
double rise(int32_t v, int32_t low, int32_t high) {
  // The same + 1 as in Geometry's k, so that k * span is exactly s * f, the box height. A value
  // above high thus ends one unit over a value equal to high.
  const double span = double(int64_t(high) - low) + 1;
  if (v > high) return span;
  if (v < low) return 0;
  return double(int64_t(v) - low);
}

// Drawing either through the device or into a list of steps; colours are issued only on change.
struct Pen {
  int dev;
  std::vector<tg_oblique_op>* log;
  int32_t line = 0, fill = 0;
  void op(char kind, int32_t color, double a, double b, double c = 0, double d = 0) {
    // With a list set, nothing reaches the device, which is why a trace can run with dev = -1.
    if (log) {
      log->push_back(tg_oblique_op{kind, color, a, b, c, d});
      return;
    }
    switch (kind) {
      case 'm': move2d(dev, float(a), float(b)); break;
      case 'd': draw2d(dev, float(a), float(b)); break;
      case 'l': line_color_index(dev, color); break;
      case 'f': fill_color_index(dev, color); break;
      case 'r': rectangle(dev, float(a), float(b), float(c), float(d)); break;
      default: {
        // The given corner is the upper right one. With c = 1 at (5, 2) the corners are (5, 2),
        // (4, 2), (3, 1) and (4, 1): one step left along the row, and one step back down the
        // slant.
        const float g = float(c), x = float(a), y = float(b);
        const float p[8] = {x, y, x - g, y, x - 2 * g, y - g, x - g, y - g};
        polygon2d(dev, p, 4, 0);
      }
    }
  }
  void move(double x, double y) { op('m', 0, x, y); }
  void draw(double x, double y) { op('d', 0, x, y); }
  void line_color(int32_t c) {
    if (c != line) op('l', c, 0, 0);
    line = c;
  }
  void fill_color(int32_t c) {
    if (c != fill) op('f', c, 0, 0);
    fill = c;
  }
};

struct Plot {
  const Geometry& g;
  int32_t low, high;
  const tg_color_table *t1, *t2;
  const tg_colors* c;
  int type;
  std::vector<int32_t*> rows;  // the last map row first

  int32_t top_color(int32_t v) const { return t1->entries[tg_oblique_entry(t1, v)]; }
  int32_t under_color(int32_t v) const {
    // The entry is chosen with the first table's range and only then looked up in the second
    // table, so it has to be cut to that table's count when the second one is shorter.
    int e = tg_oblique_entry(t1, v);
    if (e >= t2->count) e = t2->count - 1;
    return t2->entries[e];
  }

  // Large plots are drawn more coarsely. For type 3 with R = 100, t is 34: C = 100 gives 4522
  // cells and full detail, C = 200 gives 7922 and every second position, and C = 400 gives 14722
  // and rectangles in place of parallelograms.
  int floor(Pen& pen) const {
    const int n = type == 2 ? g.C + g.R : g.C + g.t - 1;
    const int64_t cells = int64_t(n) * g.t;
    const int step = cells >= 5000 ? 2 : 1;
    const bool rects = cells >= 10000;
    // Dividing by 3 * step keeps the row index 3 * b * step at or below R - 1.
    for (int b = 1; b <= (g.R - 1) / (3 * step); ++b) {
      pen.fill = kUnknownColor;
      const int32_t* row = rows[size_t(3 * b * step)];
      for (int q = 1; q <= (g.C - 1) / step; ++q) {
        const int32_t v = row[q * step];
        // Gaps and values outside low..high leave a hole in the floor. Forgetting the colour makes
        // the next drawn cell issue its own again.
        if (!tg_has_data(v) || v < low || v > high) {
          pen.fill = kUnknownColor;
          continue;
        }
        pen.fill_color(top_color(v));
        // This corner is the base point of profile b * step at column q * step, since the floor
        // types use ys = 1. The floor and the profiles only line up while both keep this formula.
        const double x = g.c0 + b * step + q * step, y = b * step;
        if (rects)
          pen.op('r', 0, x, y, x - step, y - step);
        else
          pen.op('p', 0, x, y, step);
      }
      if (b % 6 == 0 && tb_check_abort(nullptr)) return ERR_TIDEGRAPH_ABORTED;
    }
    return 0;
  }

  int profiles(Pen& pen) const {
    // U and L hold the highest and lowest heights drawn so far at horizontal position l = i + j.
    // The largest index is t - 1 + C - 1, which stays below n.
    const size_t n = size_t(g.C) + size_t(g.R);
    std::vector<double> U(n), L(n);
    const bool hide = hides_underside(type);
    if (hide) {
      // The front profile and the right edge start the horizon (no data counts as the base).
      auto top_only = [&](int32_t v) { return !tg_has_data(v) ? 0 : v > high ? rise(v, low, high) : double(v) - low; };
      // Values are seeded with the height the point itself will get, so within the range it later
      // equals both horizons and counts as visible. Position C - 1 + i is first reached by row i,
      // so no earlier row can have changed the right edge's seed before its own row is tested.
      for (int j = 0; j < g.C; ++j) U[size_t(j)] = L[size_t(j)] = g.k * top_only(rows[0][j]);
      for (int i = 1; i < g.t; ++i) {
        const size_t l = size_t(g.C - 1 + i);
        U[l] = L[l] = i * g.ys + g.k * top_only(rows[size_t(3 * i)][g.C - 1]);
      }
    } else {
      // L starts huge and U just above zero, so the first point with a positive height at a
      // position passes the first test below and sets both horizons.
      for (size_t l = 0; l < n; ++l) L[l] = 1.7976931348623157e308, U[l] = 2.2250738585072014e-308;
    }
    for (int i = 0; i < g.t; ++i) {
      const int32_t* row = rows[size_t(3 * i)];
      const double base = i * g.ys;
      int prev = 0;
      bool prev_marked = false;
      double px = 0, x = 0, y = 0;
      for (int j = 0; j < g.C; ++j) {
        const size_t l = size_t(i + j);
        const int32_t v = row[j];
        const bool marked = !tg_has_data(v) && hide;
        x = g.c0 + i + j;
        // States: 0 for a gap, 1 for a point on or above the upper horizon, 2 for one hidden
        // between the horizons, 3 for one below the lower horizon. The horizons are updated here,
        // before the segment is drawn, so the cases below see U[l] and L[l] with this point
        // already included.
        int state = 0;
        if (tg_has_data(v) || marked) {
          y = tg_has_data(v) ? base + g.k * rise(v, low, high) : base;
          if (L[l] >= y && y >= U[l]) {
            U[l] = L[l] = y;
            state = 1;
          } else if (y >= U[l]) {
            U[l] = y;
            state = 1;
          } else if (y < L[l]) {
            L[l] = y;
            state = 3;
          } else {
            state = 2;
          }
        }
        // A segment with a no-data point at either end is drawn in the grid colour, which sets the
        // filled-in base line apart from real data. Type 4 issues no colours at all.
        const bool grid = marked || prev_marked;
        auto top = [&] {
          if (type != 4) pen.line_color(grid ? c->grid_color : top_color(v));
        };
        auto under = [&] {
          if (type != 4) pen.line_color(grid ? c->grid_color : under_color(v));
        };
        // The tens digit is the previous point's state and the units digit this one's: 21 is a
        // line coming out of hiding at the top. The cases that read index l - 1 need a nonzero
        // previous state, so they cannot occur at j = 0. Codes without a case, such as 22 or those
        // ending in 0, draw nothing.
        switch (prev * 10 + state) {
          case 1:
          case 3: pen.move(x, y); break;
          case 11:
            top();
            pen.draw(x, y);
            break;
          // A line going into hiding ends on the horizon at the new x, not at the exact crossing
          // between the two columns.
          case 12:
            top();
            pen.draw(x, U[l]);
            break;
          case 13:
            top();
            pen.draw(x, U[l]);
            [[fallthrough]];
          // Reached from hiding or from the top side. The underside starts at the previous
          // position's lower horizon, so the pen has to be moved there before drawing.
          case 23:
            if (hide) {
              pen.move(px, L[l - 1]);
            } else {
              under();
              pen.move(px, L[l - 1]);
              pen.draw(x, y);
            }
            break;
          // Starts from the upper horizon at the previous x, because the hidden previous point
          // itself must not be joined to the line.
          case 21:
            top();
            pen.move(px, U[l - 1]);
            pen.draw(x, y);
            break;
          case 31:
            if (!hide) {
              under();
              pen.draw(x, L[l]);
            }
            // The upper part starts where the previous point's upper horizon was: the horizon
            // here has just become this point's own height.
            top();
            pen.move(px, U[l - 1]);
            pen.draw(x, y);
            break;
          case 32:
            if (!hide) {
              under();
              pen.draw(x, L[l]);
            }
            break;
          case 33:
            if (hide) {
              pen.move(x, y);
            } else {
              under();
              pen.draw(x, y);
            }
            break;
          default: break;
        }
        prev = state;
        prev_marked = marked;
        px = x;
      }
      // Here x still holds the last column's position. The move repeats that point's height
      // because the pen may have stopped elsewhere if the point was hidden.
      if (hide) {
        // The row's end drops to its base.
        if (type != 4) pen.line_color(c->grid_color);
        const int32_t last = row[g.C - 1];
        pen.move(x, tg_has_data(last) ? base + g.k * rise(last, low, high) : base);
        pen.draw(x, base);
      }
      if (i % 6 == 0 && tb_check_abort(nullptr)) return ERR_TIDEGRAPH_ABORTED;
    }
    return 0;
  }

  int run(Pen& pen) const {
    // The floor goes first so that the profiles are drawn over it.
    if (type == 2 || type == 3)
      if (int err = floor(pen)) return err;
    // Matches the colour the drawing caller has just issued. If the two differed, a first segment
    // in data_color would be drawn without its colour step.
    pen.line = c->data_color;
    return profiles(pen);
  }
};

bool arguments_usable(const datamat* map, int32_t low, int32_t high, const tg_color_table* t1,
                      const tg_color_table* t2, const tg_colors* c, int type) {
  // high >= low is what keeps the divisor of Geometry's k at 1 or more.
  return map && map->matrix && map->window.width > 0 && map->window.height > 0 && tg_table_usable(t1) &&
         tg_table_usable(t2) && c && high >= low && type >= 0 && type <= 4;
}

// The rows of the map's window, the last row first.
int reversed_rows(const datamat* map, std::vector<int32_t*>* rows) {
  auto** table = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(map->window.height)));
  if (!table) return ERR_NO_MEM;
  mt_get_data_rows(map, &map->window, table);
  // Copying the row pointers lets the allocated table be freed at once; the vector is then turned
  // round so that index 0 is the front profile.
  rows->assign(table, table + map->window.height);
  dm_free(table);
  std::vector<int32_t*>(rows->rbegin(), rows->rend()).swap(*rows);
  return 0;
}

void segment(int dev, double xa, double ya, double xb, double yb) {
  move2d(dev, float(xa), float(ya));
  draw2d(dev, float(xb), float(yb));
}

// Runs before the plot and again after it. Kind 2 adds the back edges in the grid colour, and kind
// 3 has the front edges only, so the second pass restores the outline without drawing the back
// edges over the profiles.
void box(int dev, const Geometry& g, const tg_colors* c, int kind, int type) {
  drawing_mode(dev, 3);
  line_type(dev, 0);
  interior_style(dev, 0, 1);
  const double x0 = g.x0(), x1 = g.x1(), xb0 = g.xb0(), xb1 = g.xb1(), yb = g.yb();
  const double H = double(g.s) * g.f, Hb = H + yb;  // (high - low + 1) k
  line_color_index(dev, c->axis_color);
  if (kind == 1) {
    move2d(dev, float(x0), 0);
    draw2d(dev, float(x1), 0);
    draw2d(dev, float(xb1), float(yb));
    draw2d(dev, float(xb1), float(Hb));
  } else if (kind == 2 || kind == 3) {
    perimeter_color_index(dev, c->axis_color);
    rectangle(dev, float(x0), 0, float(x1), float(H));
    move2d(dev, float(x0), float(H));
    draw2d(dev, float(xb0), float(Hb));
    draw2d(dev, float(xb1), float(Hb));
    draw2d(dev, float(xb1), float(yb));
    draw2d(dev, float(x1), 0);
    segment(dev, x1, H, xb1, Hb);
    if (kind == 2) {
      line_color_index(dev, c->grid_color);
      move2d(dev, float(x0), 0);
      draw2d(dev, float(xb0), float(yb));
      draw2d(dev, float(xb1), float(yb));
      segment(dev, xb0, yb, xb0, Hb);
      line_color_index(dev, c->axis_color);
    }
  }
  if (kind == 0) return;
  // The floor types have twice the height factor, so they get ten height intervals instead of six.
  const int nz = type == 2 || type == 3 ? 11 : 7;
  const double tick = (x1 - x0) / 30;
  for (int m = 0; m <= 10; ++m) {
    const double x = x0 + m * (x1 - x0) / 10;
    segment(dev, x, 0, x, -H / 13);
    if (kind == 2) segment(dev, xb0 + m * (x1 - x0) / 10, yb, xb0 + m * (x1 - x0) / 10, yb);
  }
  for (int m = 0; m <= 6; ++m) {
    const double x = x1 + m * (xb1 - x1) / 6, y = m * yb / 6;
    segment(dev, x, y, x + tick, y);
    if (kind == 2) segment(dev, x0 + m * (xb1 - x1) / 6, y, x0 + m * (xb1 - x1) / 6, y);
  }
  for (int m = 0; m < nz; ++m) {
    const double y = yb + m * (Hb - yb) / (nz - 1);
    segment(dev, xb1, y, xb1 + tick, y);
    if (kind == 2) segment(dev, xb0, y, xb0, y);
  }
}

void colour_bar(int dev, const Geometry& g, const tg_color_table* t1) {
  drawing_mode(dev, 3);
  interior_style(dev, 1, 0);
  // Uses the same yb to Hb span as the height ticks, so a colour can be read off against them.
  // Entry 0 lies at the bottom, and the entries share the height equally.
  const double xb1 = g.xb1(), yb = g.yb(), Hb = double(g.s) * g.f + yb;
  const double right = xb1 + (xb1 - g.xb0()) / 45;
  for (int m = 0; m < t1->count; ++m) {
    fill_color_index(dev, t1->entries[m]);
    rectangle(dev, float(xb1), float(yb + m * (Hb - yb) / t1->count), float(right),
              float(yb + (m + 1) * (Hb - yb) / t1->count));
  }
}

// A label formatted into a fixed buffer: cut when longer, never written past.
void label(int dev, double x, double y, const char* format, double value) {
  char text[80];
  // The format has to take one double, as the value is passed as such.
  std::snprintf(text, sizeof text, format ? format : "%g", value);
  text2d(dev, float(x), float(y), text);
}

void unit_label(int dev, double x, double y, const char* format, const char* units) {
  char text[80];
  std::snprintf(text, sizeof text, format, units ? units : "");
  text2d(dev, float(x), float(y), text);
}

bool given(double a, double b) { return a != HUGE_VAL && b != HUGE_VAL; }

void labels(int dev, const Geometry& g, double xs, double xe, double ys, double ye, double zs, double ze,
            const char* xf, const char* yf, const char* zf, const char* xu, const char* yu, const char* zu) {
  const double x0 = g.x0(), x1 = g.x1(), xb0 = g.xb0(), xb1 = g.xb1(), yb = g.yb();
  const double Hb = double(g.s) * g.f + yb;
  // A side that is short against s gets no labels: with s = 90 and C = 20 the x axis stays bare,
  // as 20 is below 22.5.
  if (given(xs, xe) && g.C > g.s / 4.0) {
    text_alignment(dev, 6, 2, 0, 0);
    const double y = -0.075 * g.s;
    label(dev, x0, y, xf, xs);
    unit_label(dev, (x0 + x1) / 2, y, " %s", xu);
    label(dev, x1, y, xf, xe);
  }
  if (given(ys, ye) && 3 * g.t > g.s / 6.0) {
    text_alignment(dev, 0, 2, 0, 0);
    label(dev, x1 + (x1 - x0) / 10, 0, yf, ys);
    unit_label(dev, x1 + (xb1 - x1) / 2 + (xb1 - xb0) / 10, yb / 2, " %s", yu);
    text_alignment(dev, 0, 0, 0, 0);
    label(dev, xb1 + (x1 - x0) / 10, yb, yf, ye);
  }
  if (given(zs, ze)) {
    text_alignment(dev, 0, 8, 0, 0);
    label(dev, xb1 + (x1 - x0) / 10, yb, zf, zs);
    text_alignment(dev, 0, 2, 0, 0);
    unit_label(dev, xb1 + (xb1 - xb0) / 10, (yb + Hb) / 2, "%s", zu);
    text_alignment(dev, 0, 2, 0, 0);
    label(dev, xb1 + (x1 - x0) / 10, Hb, zf, ze);
  }
}

}  // namespace

int tg_oblique_entry(const tg_color_table* t, int32_t v) {
  if (!t || t->count <= 0 || t->max_value <= t->min_value) return 0;
  // For a table of 10 entries over 0..100, 37 gives 3.7 and entry 4, while 100 gives 10 and is cut
  // to 9.
  const double e = std::round((double(int64_t(v) - t->min_value) * t->count) /
                              double(int64_t(t->max_value) - t->min_value));
  if (e < 0) return 0;
  return e > t->count - 1 ? t->count - 1 : int(e);
}

int tg_init_plot_oblique(int device, const tg_colors* colors, int set1, int set2, tg_color_table* table1,
                         tg_color_table* table2) {
  // Both tables are made before the device is touched, so an error here leaves its state
  // unchanged.
  if (int err = tg_make_simple_color_table(set1, colors, table1, 0)) return err;
  if (int err = tg_make_simple_color_table(set2, colors, table2, 0)) return err;
  line_type(device, 0);
  clip_indicator(device, 2);
  mapping_mode(device, 1);
  background_color_index(device, colors->plot_background);
  clear_control(device, 1);
  return 0;
}

int tg_oblique_trace(const datamat* map, int32_t low, int32_t high, const tg_color_table* table1,
                     const tg_color_table* table2, const tg_colors* colors, int type,
                     std::vector<tg_oblique_op>* steps) {
  if (!steps || !arguments_usable(map, low, high, table1, table2, colors, type)) return ERR_BAD_PARAMETER;
  const Geometry g(map->window.width, map->window.height, low, high, type);
  Plot plot{g, low, high, table1, table2, colors, type, {}};
  if (int err = reversed_rows(map, &plot.rows)) return err;
  // Steps are appended to what the list already holds, and after an abort the ones recorded so far
  // remain in it.
  Pen pen{-1, steps, colors->data_color, kUnknownColor};
  return plot.run(pen);
}

int tg_do_plot_oblique(int device, const datamat* map, int32_t low, int32_t high, double x_start, double x_end,
                       double y_start, double y_end, double z_start, double z_end, const char* x_format,
                       const char* y_format, const char* z_format, const char* x_units, const char* y_units,
                       const char* z_units, const tg_color_table* table1, const tg_color_table* table2,
                       const tg_colors* colors, int type, uint8_t, uint8_t axes) {
  if (!arguments_usable(map, low, high, table1, table2, colors, type)) return ERR_BAD_PARAMETER;
  const Geometry g(map->window.width, map->window.height, low, high, type);
  const double s = g.s;
  character_height(device, float(0.05 * s));
  // The margins grow with axes to hold ticks and labels. For s = 120 they are 10 on these sides
  // without axes, and 15 left, 40 right and 20 below with them. The 4 * s / 3 leaves room for the
  // rows' shift to the right, which is at most s / 3.
  const double left = axes ? s / 8 : s / 12, right = axes ? s / 3 : s / 12, bottom = axes ? s / 6 : s / 12;
  vdc_extent(device, float(-left), float(-bottom), 0, float(4 * s / 3 + right),
             float(s * g.f + g.t * g.ys + s / 12), 0);
  Plot plot{g, low, high, table1, table2, colors, type, {}};
  if (int err = reversed_rows(map, &plot.rows)) return err;
  if (axes) {
    if (type != 4) colour_bar(device, g, table1);
    box(device, g, colors, axes, type);
  }
  // The colour bar and the box change the fill style and line colour, so these are set again to
  // agree with what the new Pen takes as current.
  interior_style(device, 1, 0);
  line_type(device, 0);
  line_color_index(device, colors->data_color);
  Pen pen{device, nullptr, colors->data_color, kUnknownColor};
  int err = plot.run(pen);
  if (!err && axes) {
    box(device, g, colors, axes == 2 ? 3 : axes, type);
    text_option(device, 1);
    text_color_index(device, colors->text_color);
    labels(device, g, x_start, x_end, y_start, y_end, z_start, z_end, x_format, y_format, z_format, x_units,
           y_units, z_units);
  }
  // Also reached after an abort, so the part drawn so far is flushed before the error is returned.
  flush_buffer(device);
  return err;
}
