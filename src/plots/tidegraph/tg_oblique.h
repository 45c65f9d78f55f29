// Oblique plots: a map drawn as a stack of height profiles (every third map row), each shifted up
// and to the right of the one in front of it, hidden parts removed with a floating horizon;
// optionally over a flat colour map of the data (the floor), in a box with ticks, a colour bar and
// value labels.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"

// Types: 0 profiles with undersides, 1 hidden undersides, 2 and 3 the same over the floor, 4 one
// colour only.
int tg_init_plot_oblique(int device, const tg_colors* colors, int set1, int set2, tg_color_table* table1,
                         tg_color_table* table2);
// Axis values equal to HUGE_VAL are not given (that axis gets no labels).
int tg_do_plot_oblique(int device, const datamat* map, int32_t low, int32_t high, double x_start, double x_end,
                       double y_start, double y_end, double z_start, double z_end, const char* x_format,
                       const char* y_format, const char* z_format, const char* x_units, const char* y_units,
                       const char* z_units, const tg_color_table* table1, const tg_color_table* table2,
                       const tg_colors* colors, int type, uint8_t unused, uint8_t axes);

// Entry of a value: rounded, within 0..count-1 (0 for a table without a range).
int tg_oblique_entry(const tg_color_table* table, int32_t value);

// One drawing step of the floor and the profiles: 'm' move and 'd' draw to (a, b), 'l' line and
// 'f' fill colour, 'r' rectangle (a, b)-(c, d), 'p' parallelogram with corner (a, b) and step c.
struct tg_oblique_op {
  char kind;
  int32_t color;
  double a, b, c, d;
};
// The floor and the profiles of a plot as drawing steps, without drawing (0 or an error).
int tg_oblique_trace(const datamat* map, int32_t low, int32_t high, const tg_color_table* table1,
                     const tg_color_table* table2, const tg_colors* colors, int type,
                     std::vector<tg_oblique_op>* steps);
