/*
 * Draws a framed x/y plot and the curves, bars or points inside it. tg_init_plot_2d comes first:
 * it settles the axis ranges, draws labels and axes, and leaves the device in data coordinates,
 * which the later drawing calls rely on when they pass data values straight through. The margins
 * come from tg_plot_window, which scales them by the aspect factors that also place the ticks. The
 * distribution flag is shared state that alters both the margins and the axes, so it has to be set
 * before the plot is started. Several curves are drawn from the last to the first, which puts the
 * first on top.
 */
#include "plots/tidegraph/tg_plot2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_nice.h"

namespace {

// Stays set until the next tg_set_distr_curve, so it also affects later plots.
int16_t g_distr_curve = 0;
// Compared exactly with a point's y to recognise a gap; its x is not looked at.
constexpr float kNoData = 3.4028235e38f;
// The smallest margin factor: the one an aspect of 3 (or 1/3) gives.
constexpr double kLeastAspectFactor = 0.4;

struct axis_range {
  double min, max;
  // True takes the ticks from tg_nice_ticks and ignores the requested count.
  bool nice;
};

void draw_tick(int dev, double x0, double y0, double x1, double y1) {
  move2d(dev, float(x0), float(y0));
  draw2d(dev, float(x1), float(y1));
}

void draw_number(int dev, double x, double y, const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format ? format : "%g", v);
  text2d(dev, float(x), float(y), text);
}

// One axis: positions along it come from the range; `at` places a tick of length `len` (0..1 of
// the major length) at a position, `label` places the number of a major tick.
template <typename Tick, typename Label>
int draw_axis(const axis_range& r, int n, Tick tick, Label label, bool* drawn_line) {
  *drawn_line = false;
  const double range[2] = {r.min, r.max};
  // In this branch the range keeps its limits and only the ticks are round, so the first and last
  // major ticks may lie inside the ends of the axis.
  if (r.nice) {
    double first_major, first_minor, major, minor;
    int count;
    if (int err = tg_nice_ticks(range, &first_major, &first_minor, &major, &minor, &count)) return err;
    *drawn_line = true;
    for (int i = 0; i < count; ++i) {
      const double v = first_major + i * major;
      tick(v, true);
      label(v);
    }
    for (double v = first_minor; v <= r.max; v += minor) tick(v, false);
    return 0;
  }
  // One tick or none means no axis: drawn_line stays false and the caller leaves out the base line
  // too.
  if (n <= 1) return 0;
  *drawn_line = true;
  const double step = (r.max - r.min) / (n - 1);
  for (int i = 0; i < n; ++i) {
    const double v = r.min + i * step;
    tick(v, true);
    label(v);
  }
  int m = 0;
  if (int err = tg_minor_ticks(range, n, &m)) return err;
  // m divisions for each of the n - 1 steps. With n = 3 and m = 5 that is i = 0..9, where 0 and 5
  // fall on major ticks and are covered by their longer marks.
  for (int i = 0; m > 0 && i < (n - 1) * m; ++i) tick(r.min + i * step / m, false);
  return 0;
}

int draw_axes(int dev, double aspect, const axis_range& x, const axis_range& y, int x_ticks, int y_ticks,
              const char* x_format, const char* y_format, const tg_colors* c) {
  drawing_mode(dev, 3);
  line_color_index(dev, c->axis_color);
  line_type(dev, 0);
  line_width(dev, 0, 0);
  clip_indicator(dev, 2);
  text_color_index(dev, c->text_color);
  double fx, fy;
  tg_aspect_factors(aspect, &fx, &fy);
  const double xs = x.max - x.min, ys = y.max - y.min;
  const double cf = aspect >= 1 ? 1 - 0.293 * (aspect - 1) : 1 + 0.414 * (1 / aspect - 1);
  double h = 0.05 * ys;
  if (g_distr_curve > 0) h = aspect < 0.9 ? 0.04 * ys : aspect >= 1 ? 0.035 * ys + 0.032 * xs : 0.03 * ys;
  character_height(dev, float(cf * h));
  text_path(dev, 0);

  // Y axis on the left.
  text_alignment(dev, 3, 2, 1.1f, 0);
  text_orientation2d(dev, 0, 1, 0);
  // Tick ends are fractions of the x span outside the plot area. For x from 0 to 100 at aspect 1
  // the axis line stands at -3, minor ticks reach -4.5 and major ticks -6.
  const double xa = x.min - 0.03 * fx * xs, xt = x.min - 0.06 * fx * xs, xm = x.min - 0.045 * fx * xs;
  bool line = false;
  int err = draw_axis(
      y, y_ticks, [&](double v, bool major) { draw_tick(dev, xa, v, major ? xt : xm, v); },
      [&](double v) { draw_number(dev, xt, v, y_format, v); }, &line);
  if (err) return err;
  if (line) draw_tick(dev, xa, y.min, xa, y.max);

  if (g_distr_curve > 0) {
    // A second axis on the right runs from 0% at y.min to 100% at y.max whatever the y values are,
    // with numbers at 0, 50 and 100 and short ticks every 10%.
    const double xp = x.max + 0.03 * fx * xs, xpt = x.max + 0.06 * fx * xs, xpl = x.max + 0.08 * fx * xs;
    draw_tick(dev, xp, y.min, xp, y.max);
    text_alignment(dev, 0, 2, 1.1f, 0);
    for (int i = 0; i < 3; ++i) {
      const double v = y.min + i * ys / 2;
      draw_tick(dev, xp, v, xpt, v);
      char text[16];
      std::snprintf(text, sizeof text, "%d%%", i * 50);
      text2d(dev, float(xpl), float(v), text);
    }
    for (int i = 0; i <= 10; ++i) draw_tick(dev, xp, y.min + i * ys / 10, x.max + 0.045 * fx * xs, y.min + i * ys / 10);
  }

  // X axis at the bottom.
  text_alignment(dev, 6, 5, 0, 1.3f);
  text_orientation2d(dev, 0, 1, 0);
  const double ya = y.min - 0.035 * fy * ys, yt = y.min - 0.075 * fy * ys, ym = y.min - 0.055 * fy * ys;
  err = draw_axis(
      x, x_ticks, [&](double v, bool major) { draw_tick(dev, v, ya, v, major ? yt : ym); },
      [&](double v) { draw_number(dev, v, yt, x_format, v); }, &line);
  if (line) draw_tick(dev, x.min, ya, x.max, ya);
  return err;
}

// Cuts the label at each '#' into at most four pieces of at most 31 characters.
int split_label(char* text, char pieces[4][32]) {
  // Writes a terminator over each '#' it meets, so the caller's text must be writable and is
  // shortened by the call. Text after a fourth '#' is dropped, and a null text gives no pieces.
  int n = 0;
  for (char* p = text; p && n < 4;) {
    char* hash = std::strchr(p, '#');
    if (hash) *hash = 0;
    std::snprintf(pieces[n++], 32, "%s", p);
    p = hash ? hash + 1 : nullptr;
  }
  return n;
}

void draw_labels(int dev, double aspect, const char* title, char* x_label, const char* y_label,
                 const tg_colors* c) {
  if (title && *title) {
    text_alignment(dev, 6, 0, 0, 0);
    text_orientation2d(dev, 0, 1, 0);
    text2d(dev, 0.5f, float(aspect), title);
  }
  if (x_label) {
    char pieces[4][32] = {};
    const int n = split_label(x_label, pieces);
    // The last piece is joined to the first, and those between become separate notes. "Time#A#B#
    // [s]" gives the axis label "Time [s]", with A and B drawn at the lower left. The joined label
    // is still cut at 31 characters.
    if (n >= 2) {
      const size_t used = std::strlen(pieces[0]);
      std::snprintf(pieces[0] + used, 32 - used, "%s", pieces[n - 1]);
    }
    text_alignment(dev, 6, 8, 0, 0);
    text_orientation2d(dev, 0, 1, 0);
    text2d(dev, 0.5f, 0, pieces[0]);
    text_alignment(dev, 0, 8, 0, 0);
    if (n >= 3) {
      text_color_index(dev, 4);
      text2d(dev, 0.01f, 0.04f, pieces[1]);
    }
    if (n >= 4) {
      text_color_index(dev, 3);
      text2d(dev, 0.01f, 0.01f, pieces[2]);
    }
    text_color_index(dev, c->text_color);
  }
  text_alignment(dev, 6, 0, 0, 0);
  text_orientation2d(dev, -1, 0, 0);
  if (y_label) text2d(dev, 0, float(aspect / 2), y_label);
  if (g_distr_curve) text2d(dev, 0.96f, float(aspect / 2), "% Within");
  // Puts the text upright again after the rotated y labels.
  text_orientation2d(dev, 0, 1, 0);
}

bool has_data(const flt_pnt2& p) { return p.y != kNoData; }

void draw_curve(int dev, const flt_pnt2_ary* c, float* buffer) {
  tg_trace_vertices(c, buffer);
  polyline2d(dev, buffer, c->count, 1);
}

}  // namespace

// The factors stretch the margins on one axis and shrink them on the other. Aspect 2 gives fx =
// 1.4 and fy = 0.7, and aspect 0.5 gives the reverse.
void tg_aspect_factors(double a, double* fx, double* fy) {
  if (a >= 1) {
    *fx = 1 + 0.4 * (a - 1);
    *fy = 1 - 0.3 * (a - 1);
  } else {
    *fx = 1 - 0.3 * (1 / a - 1);
    *fy = 1 + 0.4 * (1 / a - 1);
  }
  // The shrinking factor keeps what it has at an aspect of 3 (or 1/3) beyond it: past 1/0.23 the
  // formula turns negative, and a wide profile plot's y axis, its ticks and their values would
  // land inside the data, outside the window.
  *fx = std::max(*fx, kLeastAspectFactor);
  *fy = std::max(*fy, kLeastAspectFactor);
}

// Works out the corners of the whole window, margins included, in data units. For x 0..100 and y
// 0..10 at aspect 1 they are (-40, -2.3) and (114, 10.9). With the distribution flag the x limits
// become -32 and 126, which moves space to the right for the percent axis.
void tg_plot_window(double aspect, double xmin, double ymin, double xmax, double ymax, double ll[2],
                    double ur[2]) {
  double fx, fy;
  tg_aspect_factors(aspect, &fx, &fy);
  const double left = g_distr_curve ? 0.32 : 0.4, right = g_distr_curve ? 0.26 : 0.14;
  const double xs = xmax - xmin, ys = ymax - ymin;
  ll[0] = xmin - left * fx * xs;
  ll[1] = ymin - 0.23 * fy * ys;
  ur[0] = xmax + right * fx * xs;
  ur[1] = ymax + 0.09 * fy * ys;
}

void tg_set_distr_curve(int16_t flag) { g_distr_curve = flag; }

int tg_init_plot_2d(int dev, double aspect, double xmin, double ymin, double xmax, double ymax, int x_mode,
                    int y_mode, int x_ticks, int y_ticks, const char* x_format, const char* y_format,
                    const char* title, char* x_label, const char* y_label, const tg_colors* c, int draw,
                    float* lower_left, float* upper_right) {
  // A non-positive or non-finite aspect would put the window at infinity.
  if (!(xmin < xmax) || !(ymin < ymax) || !(aspect > 0) || !std::isfinite(aspect) || !c) return ERR_BAD_PARAM;
  text_option(dev, 1);
  mapping_mode(dev, 1);
  axis_range x{xmin, xmax, x_mode == 2}, y{ymin, ymax, y_mode == 2};
  // Mode 1 widens the range to round limits before the window is computed, so margins and clipping
  // follow the new limits. Mode 2 keeps the limits and only affects the ticks; with other values
  // the ticks are spaced evenly.
  if (x_mode == 1) {
    double r[2] = {xmin, xmax};
    if (int err = tg_nice_axis(r, x_ticks)) return err;
    x.min = r[0], x.max = r[1];
  }
  if (y_mode == 1) {
    double r[2] = {ymin, ymax};
    if (int err = tg_nice_axis(r, y_ticks)) return err;
    y.min = r[0], y.max = r[1];
  }
  double ll[2], ur[2];
  tg_plot_window(aspect, x.min, y.min, x.max, y.max, ll, ur);
  if (lower_left) lower_left[0] = float(ll[0]), lower_left[1] = float(ll[1]);
  if (upper_right) upper_right[0] = float(ur[0]), upper_right[1] = float(ur[1]);
  // Without drawing, only the coordinates and the clip rectangle are set up, using the same ranges
  // as a drawn plot would. Curves can then be added to an existing picture.
  if (draw != 1) {
    vdc_extent(dev, float(ll[0]), float(ll[1]), 0, float(ur[0]), float(ur[1]), 0);
    clip_rectangle(dev, float(x.min), float(y.min), float(x.max), float(y.max));
    return 0;
  }
  background_color_index(dev, c->window_background);
  clear_control(dev, 1);
  clear_view_surface(dev);
  // Title and axis labels are placed in a window 1 wide and aspect high, independent of the data.
  // The data extent must replace it before the axes are drawn.
  vdc_extent(dev, 0, 0, 0, 1, float(aspect), 1);
  character_height(dev, 0.025f);
  drawing_mode(dev, 3);
  text_color_index(dev, c->text_color);
  line_color_index(dev, c->axis_color);
  line_type(dev, 0);
  draw_labels(dev, aspect, title, x_label, y_label, c);
  vdc_extent(dev, float(ll[0]), float(ll[1]), 0, float(ur[0]), float(ur[1]), 0);
  clip_rectangle(dev, float(x.min), float(y.min), float(x.max), float(y.max));
  if (int err = draw_axes(dev, aspect, x, y, x_ticks, y_ticks, x_format, y_format, c)) return err;
  background_color_index(dev, c->plot_background);
  clear_control(dev, 17);
  clear_view_surface(dev);
  return 0;
}

// Writes three floats per point, so out needs room for 3 * count. The third is 1 when the vertex
// continues the line and 0 when it starts a new piece.
void tg_trace_vertices(const flt_pnt2_ary* c, float* out) {
  bool prev = false;
  float px = 0, py = 0;
  for (int k = 0; k < c->count; ++k, out += 3) {
    const flt_pnt2& p = c->items[k];
    if (has_data(p)) {
      out[0] = p.x, out[1] = p.y, out[2] = prev ? 1.f : 0.f;
      px = p.x, py = p.y;
      prev = true;
    } else {
      // The first gap after data repeats the last point as a continuation, so a lone point
      // followed by a gap still forms a zero-length line. Points (1, 5), gap, (3, 7) become (1, 5,
      // 0), (1, 5, 1), (3, 7, 0).
      out[0] = prev ? px : 0, out[1] = prev ? py : 0, out[2] = prev ? 1.f : 0.f;
      prev = false;
    }
  }
}

int tg_do_plot_2d_trace(int dev, const flt_pnt2_ary* curve, const tg_colors* c, int type) {
  // An empty curve counts as success and leaves the device settings alone.
  if (!curve || curve->count <= 0 || !curve->items) return 0;
  auto* buffer = static_cast<float*>(dm_alloc(sizeof(float) * 3 * (size_t(curve->count) + 1)));
  if (!buffer) return ERR_NO_MEM;
  drawing_mode(dev, 3);
  clip_indicator(dev, 4);
  line_color_index(dev, c->data_color);
  line_type(dev, type);
  line_width(dev, 0, 0);
  draw_curve(dev, curve, buffer);
  dm_free(buffer);
  return 0;
}

int tg_do_plot_2d_traces(int dev, const flt_pnt2_ary* const* curves, int count, const int32_t* colors, int type,
                         int mode) {
  if (!curves || count <= 0) return 0;
  // One buffer is sized for the longest usable curve and reused for the others, as draw_curve
  // fills it from the start each time.
  int32_t longest = 0;
  for (int i = 0; i < count; ++i)
    if (curves[i] && curves[i]->items) longest = std::max(longest, curves[i]->count);
  if (longest <= 0) return 0;
  auto* buffer = static_cast<float*>(dm_alloc(sizeof(float) * 3 * (size_t(longest) + 1)));
  if (!buffer) return ERR_NO_MEM;
  drawing_mode(dev, mode);
  clip_indicator(dev, 4);
  line_width(dev, 0, 0);
  line_type(dev, type);
  for (int i = count - 1; i >= 0; --i) {
    const flt_pnt2_ary* c = curves[i];
    if (!c || c->count <= 0 || !c->items) continue;
    // Without a colour list the curves are drawn in whatever line colour the device has at that
    // point.
    if (colors) line_color_index(dev, colors[i]);
    draw_curve(dev, c, buffer);
  }
  dm_free(buffer);
  return 0;
}

// Writes a curve's number, counted from 1, at its last point that has data. A curve consisting of
// gaps gets no number, and the colour list is not used.
void tg_label_traces(int dev, const flt_pnt2_ary* const* curves, int count, const int32_t*, int filled, int mode) {
  if (!curves) return;
  drawing_mode(dev, mode);
  text_alignment(dev, 0, 2, 0, 0);
  interior_style(dev, filled, 0);
  for (int i = count - 1; i >= 0; --i) {
    const flt_pnt2_ary* c = curves[i];
    if (!c || !c->items) continue;
    for (int k = c->count - 1; k >= 0; --k) {
      if (!has_data(c->items[k])) continue;
      char text[16];
      std::snprintf(text, sizeof text, "%u", unsigned(i + 1));
      text_color_index(dev, 1);
      text2d(dev, c->items[k].x, c->items[k].y, text);
      break;
    }
  }
}

namespace {

// The spacing of the first two points stands for the whole curve, so the points should be evenly
// spaced. With x = 10 and 12 and a fraction of 0.8 the width is 1.6; a single point gives 0.
double bar_width(const flt_pnt2_ary* c, double fraction) {
  return c->count >= 2 ? std::fabs(double(c->items[1].x) - c->items[0].x) * fraction : 0.0;
}

void draw_bars(int dev, const flt_pnt2_ary* c, int style, double width, double base, int color) {
  // Style 1 draws an outlined rectangle centred on x. Style 0 draws one thick line from the base
  // to the value, with the bar's width as its line width.
  if (style == 1) {
    perimeter_color_index(dev, color);
    interior_style(dev, 0, 1);
  } else {
    line_color_index(dev, color);
    line_type(dev, 0);
    line_width(dev, float(width), 0);
  }
  for (int k = 0; k < c->count; ++k) {
    const flt_pnt2& p = c->items[k];
    if (!has_data(p)) continue;
    if (style == 1)
      rectangle(dev, float(p.x - width / 2), float(base), float(p.x + width / 2), p.y);
    else
      draw_tick(dev, p.x, base, p.x, p.y);
  }
}

void draw_points(int dev, const flt_pnt2_ary* c) {
  // A point is a line whose two ends coincide; gaps are skipped.
  for (int k = 0; k < c->count; ++k)
    if (has_data(c->items[k])) draw_tick(dev, c->items[k].x, c->items[k].y, c->items[k].x, c->items[k].y);
}

}  // namespace

int tg_do_plot_2d_bar(int dev, const flt_pnt2_ary* c, int style, double fraction, double base,
                      const tg_colors* colors) {
  // The style is checked first, so a wrong one is an error even when there is nothing to draw.
  if (style != 0 && style != 1) return ERR_BAD_PARAM;
  if (!c || c->count <= 0 || !c->items) return 0;
  drawing_mode(dev, 3);
  clip_indicator(dev, 4);
  draw_bars(dev, c, style, bar_width(c, fraction), base, colors->data_color);
  return 0;
}

int tg_do_plot_2d_bars(int dev, const flt_pnt2_ary* const* curves, int count, int style, double fraction,
                       double base, const int32_t* colors) {
  // A colour list is required here, unlike for traces and scatters, because draw_bars takes a
  // colour for each curve.
  if (!curves || !colors || (style != 0 && style != 1)) return ERR_BAD_PARAM;
  if (count <= 0) return 0;
  drawing_mode(dev, 3);
  clip_indicator(dev, 4);
  for (int i = count - 1; i >= 0; --i) {
    const flt_pnt2_ary* c = curves[i];
    if (c && c->count > 0 && c->items) draw_bars(dev, c, style, bar_width(c, fraction), base, colors[i]);
  }
  return 0;
}

int tg_do_plot_2d_scatter(int dev, const flt_pnt2_ary* c, const tg_colors* colors) {
  drawing_mode(dev, 3);
  clip_indicator(dev, 4);
  line_color_index(dev, colors->data_color);
  line_type(dev, 0);
  line_width(dev, 0, 0);
  if (c && c->items) draw_points(dev, c);
  return 0;
}

int tg_do_plot_2d_scatters(int dev, const flt_pnt2_ary* const* curves, int count, const int32_t* colors) {
  drawing_mode(dev, 3);
  clip_indicator(dev, 4);
  line_type(dev, 0);
  line_width(dev, 0, 0);
  // The test of curves inside the loop condition makes a null list draw nothing and still return
  // 0.
  for (int i = count - 1; curves && i >= 0; --i) {
    if (!curves[i] || !curves[i]->items) continue;
    if (colors) line_color_index(dev, colors[i]);
    draw_points(dev, curves[i]);
  }
  return 0;
}

void tg_draw_line(int dev, const float from[2], const float to[2], int color, int type, int mode) {
  drawing_mode(dev, mode);
  line_color_index(dev, color);
  line_type(dev, type);
  line_width(dev, 0, 0);
  move2d(dev, from[0], from[1]);
  draw2d(dev, to[0], to[1]);
}

int tg_near_segment(double x1, double y1, double x2, double y2, double px, double py, double tolerance) {
  // The accepted area is an ellipse with the segment's ends as foci, not a band of even width. For
  // a segment of length 10 and tolerance 1 it reaches 0.5 past either end but about 2.29 sideways
  // at the middle.
  const double ab = std::hypot(x2 - x1, y2 - y1);
  return ab + tolerance > std::hypot(px - x1, py - y1) + std::hypot(px - x2, py - y2) ? 1 : 0;
}

int tg_approx_distance(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  // The larger difference plus half the smaller, without a square root. It is never below the true
  // distance: 30 and 40 give 55, where the exact value is 50.
  return dx + dy - (std::min(dx, dy) >> 1);
}
