// The plot-library calls of the relief plots (oblique, mesh and solid), made through one table so
// that a test can put a recorder in the library's place and read what a drawing asked for.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"

struct PlotLibCalls {
  int (*init_plot_oblique)(int device, const tg_colors* colors, int set1, int set2, tg_color_table* table1,
                           tg_color_table* table2);
  int (*do_plot_oblique)(int device, const datamat* map, int32_t low, int32_t high, double x_start, double x_end,
                         double y_start, double y_end, double z_start, double z_end, const char* x_format,
                         const char* y_format, const char* z_format, const char* x_units, const char* y_units,
                         const char* z_units, const tg_color_table* table1, const tg_color_table* table2,
                         const tg_colors* colors, int type, uint8_t unused, uint8_t axes);
  int (*make_color_table)(int set, const tg_colors* colors, tg_color_table* t, int reverse, int32_t lower,
                          int32_t upper);
  int (*hist_percentile_range)(const datamat* m, double upper, int32_t* upper_level, double lower,
                               int32_t* lower_level, uint8_t hist_flag);
  void (*report_error)(const char* name, int err);
  int (*init_plot_3d)(int device, int size, int color_set, const tg_colors* colors, tg_color_table* table);
  int (*sample_data)(const datamat* src, datamat* dst, int step);
  int (*do_plot_3d)(int device, const datamat* map, float x_rot, float y_rot, float z_rot, int32_t max,
                    int32_t min, float magnification, int type, uint8_t box, const tg_colors* colors,
                    const tg_color_table* table);
  void (*plot_solid)(const datamat* map, tg_smd_buffer* buffer, int zoom, int x_off, int y_off, uint8_t origin,
                     const tg_color_table* table, int32_t no_data_color);
  void (*plot_solid_oblique)(const datamat* map, tg_smd_buffer* buffer, const tg_color_table* table,
                             int32_t background);
};

// The library itself.
const PlotLibCalls& plot_lib_real();
// The table in use: the library unless a test installed its own (nullptr puts the library back).
const PlotLibCalls& plot_lib();
void plot_lib_install(const PlotLibCalls* calls);
