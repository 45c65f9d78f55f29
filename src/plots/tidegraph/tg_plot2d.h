// Two-dimensional plots: the window around the data with its margins, titles and labelled axes,
// and curves drawn as traces, bars or scatter points, plus two small hit tests.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"

// Factors that stretch margins and tick lengths for a window of aspect a (height over width).
void tg_aspect_factors(double aspect, double* fx, double* fy);
// The data window of a plot: the data range grown by the margins (left, bottom, right, top).
void tg_plot_window(double aspect, double xmin, double ymin, double xmax, double ymax, double out_ll[2],
                    double out_ur[2]);

void tg_set_distr_curve(int16_t flag);

// Axis modes: 0 range as given in (n - 1) intervals, 1 widened to nice numbers first, 2 nice ticks.
int tg_init_plot_2d(int device, double aspect, double xmin, double ymin, double xmax, double ymax, int x_mode,
                    int y_mode, int x_ticks, int y_ticks, const char* x_format, const char* y_format,
                    const char* title, char* x_label, const char* y_label, const tg_colors* colors, int draw,
                    float* lower_left, float* upper_right);

// Vertices of a trace as (x, y, flag) triples: flag 1 draws to the point, 0 moves; a point
// without data repeats the last drawn point so that the line breaks there. Writes count triples.
void tg_trace_vertices(const flt_pnt2_ary* curve, float* out);

int tg_do_plot_2d_trace(int device, const flt_pnt2_ary* curve, const tg_colors* colors, int line_type);
int tg_do_plot_2d_traces(int device, const flt_pnt2_ary* const* curves, int count, const int32_t* colors,
                         int line_type, int mode);
void tg_label_traces(int device, const flt_pnt2_ary* const* curves, int count, const int32_t* colors, int filled,
                     int mode);
int tg_do_plot_2d_bar(int device, const flt_pnt2_ary* curve, int style, double width_fraction, double base,
                      const tg_colors* colors);
int tg_do_plot_2d_bars(int device, const flt_pnt2_ary* const* curves, int count, int style, double width_fraction,
                       double base, const int32_t* colors);
int tg_do_plot_2d_scatter(int device, const flt_pnt2_ary* curve, const tg_colors* colors);
int tg_do_plot_2d_scatters(int device, const flt_pnt2_ary* const* curves, int count, const int32_t* colors);
void tg_draw_line(int device, const float from[2], const float to[2], int color, int line_type, int mode);

int tg_near_segment(double x1, double y1, double x2, double y2, double px, double py, double tolerance);
int tg_approx_distance(int x1, int y1, int x2, int y2);
